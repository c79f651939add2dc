// The player record: its bytes, a round trip through the class factory,
// hostile streams, buying reinforcements, the army, the force limit, the
// teardown, idle groups and the archive tool's dump.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/player.h"
#include "battle/group_types_fixture.h"
#include "core/archive.h"
#include "core/command_run.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "network/packet.h"
#include "network/seed_and_ping.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"

namespace {

using QAI::CPlayer;
using QAI::GroupList;
using QAI::GroupListEntry;
using Bytes = std::vector<uint8_t>;

// Stream pieces written out by hand.
void Int(Bytes& b, int32_t v) {
    // The lowest byte goes first. The value is made unsigned before the shift so that negative
    // numbers are split by their bits: 250 gives FA 00 00 00 and -1 gives four bytes of FF.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void Text(Bytes& b, const std::string& s) {
    // The length stands in front and no zero byte follows the text, so "CPlayer" takes 4 + 7 = 11
    // bytes and an empty text takes 4.
    Int(b, static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// A list: its class and object name, the count, then the entries as given
// (n may differ from the entries that follow).
void List(Bytes& b, int32_t n, const std::vector<GroupListEntry>& entries) {
    Text(b, "GroupList");
    Text(b, "");
    Int(b, n);
    for (const GroupListEntry& e : entries) {
        Int(b, e.type);
        Int(b, e.count);
        Int(b, e.second_count);
    }
}
// A player up to its lists.
Bytes PlayerHead(int32_t index, const std::string& name, int32_t side, int32_t army) {
    // The order of the fields is the order of the stream. The caller has to add the force list,
    // the reserve list and the points, in that order, to make a whole player.
    Bytes b;
    Text(b, "CPlayer");
    Text(b, "");
    Int(b, index);
    Text(b, name);
    Int(b, side);
    Int(b, army);
    return b;
}

// Copies the entries into a vector so that a test can compare a whole list at once. Their order
// counts as well as their values.
std::vector<GroupListEntry> Entries(const GroupList& list) {
    std::vector<GroupListEntry> out;
    for (int32_t i = 0; i < list.GetNumEntries(); ++i) out.push_back(list.GetEntry(i));
    return out;
}

// The archive takes over a reference to the player and drops it when this function returns. A test
// that goes on using the player must therefore call AddRef first; otherwise the pointer is dead
// after the call.
Bytes Written(CPlayer* player) {
    QV_Util::Archive archive;
    archive.Add(player);
    Bytes bytes;
    // An ASSERT cannot be used here because the function returns a value. On failure the caller
    // gets whatever bytes there are, and its own checks go on from there.
    EXPECT_TRUE(archive.ToBytes(bytes));
    return bytes;
}

// Gives the tests the fixture's table of group types, whose ids, costs and armies a test can
// change through SetId, SetCost and SetArmy.
class Player : public GroupTypes {};

TEST_F(Player, BytesOfAPlayerWithEmptyAndFilledLists) {
    auto* player = new CPlayer();
    player->Init(1);
    player->SetName(QV_Util::String("Ivan"));
    player->SetSide(0);
    player->SetPoints(250);
    // The army is -1 because ComputeArmy has not been called; setting the side does not work it
    // out.
    Bytes expected = PlayerHead(1, "Ivan", 0, -1);
    // An empty list: 09 00 00 00 "GroupList" and eight zero bytes.
    const Bytes emptyList = {9, 0, 0, 0, 'G', 'r', 'o', 'u', 'p', 'L', 'i', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0};
    // Two empty lists follow each other, the force first and then the reserve, and the points
    // close the record.
    expected.insert(expected.end(), emptyList.begin(), emptyList.end());
    expected.insert(expected.end(), emptyList.begin(), emptyList.end());
    Int(expected, 250);
    // Keeps the player alive beyond the archive inside Written, since its sizes are checked
    // afterwards. The Release at the end gives this reference back.
    player->AddRef();
    EXPECT_EQ(Written(player), expected);
    EXPECT_EQ(player->GetStreamSize(), static_cast<int32_t>(expected.size()));
    // The parts are the class name, the empty object name, the index, the name with its length,
    // the side, the army, the two lists and the points. Together they make 81 bytes.
    EXPECT_EQ(expected.size(), 11u + 4 + 4 + 8 + 4 + 4 + 21 + 21 + 4);

    // Each entry adds 12 bytes.
    GroupList force;
    // The two groups are of different types and so make two entries, which adds 24 bytes. Two
    // groups of one type would share an entry and add only 12.
    force.Add(2);
    force.Add(6);
    player->SetForceList(force);
    EXPECT_EQ(player->GetStreamSize(), static_cast<int32_t>(expected.size()) + 24);
    EXPECT_EQ(player->GetMemorySize(), 44 + 4 + 376);
    player->Release();
}

TEST_F(Player, RoundTripThroughTheClassFactory) {
    auto* player = new CPlayer();
    player->Init(1);
    player->SetName(QV_Util::String("Hans"));
    player->SetSide(1);
    GroupList force, reserve;
    force.Add(3);
    force.Add(3);
    force.Add(5);
    reserve.Add(1);
    reserve.AddSecond(1);  // a second count travels too
    reserve.Add(7);
    player->SetForceList(force);
    player->MergeReserveList(reserve);
    // Points below zero must come back with their sign.
    player->SetPoints(-40);
    // The army is stored in the stream and not worked out again on reading, so it has to be
    // computed before the player is written.
    player->ComputeArmy();
    // The player belongs to the archive inside Written from here on and is not touched again. The
    // rest of the test uses only the bytes.
    const Bytes first = Written(player);
    ASSERT_FALSE(first.empty());

    QV_Util::Archive archive;
    ASSERT_TRUE(archive.FromBytes(first.data(), static_cast<int32_t>(first.size()), 0));
    ASSERT_EQ(archive.GetCount(), 1);
    // The cast checks that the factory built a real CPlayer from the class name in the stream, and
    // not some other archive object.
    auto* read = dynamic_cast<CPlayer*>(archive.GetObject(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetIndex(), 1);
    EXPECT_EQ(read->GetPlayerName(), QV_Util::String("Hans"));
    EXPECT_EQ(read->GetSide(), 1);
    EXPECT_EQ(read->GetArmy(), 3);  // type 3's army code in the fixture
    // Adding type 3 twice gave one entry with a count of 2. The entries come back in the order in
    // which their types were first added.
    EXPECT_EQ(Entries(read->GetForceList()), (std::vector<GroupListEntry>{{3, 2, 0}, {5, 1, 0}}));
    EXPECT_EQ(Entries(read->GetReserveList()), (std::vector<GroupListEntry>{{1, 1, 1}, {7, 1, 0}}));
    EXPECT_EQ(read->GetPoints(), -40);
    // The machine's state is not part of the stream. A player that was read starts idle with the
    // planned input pending, just like one started by Init.
    EXPECT_EQ(read->GetCurrentState(), CPlayer::StateIdle);
    EXPECT_EQ(read->GetPendingInput(), CPlayer::InputPlanned);
    EXPECT_TRUE(read->IsActive());
    read->Update();  // the planned input leaves an idle player idle
    EXPECT_EQ(read->GetCurrentState(), 4);

    // Writing the player that was read must give the very same bytes, which also covers any field
    // the checks above do not name.
    std::vector<uint8_t> again;
    ASSERT_TRUE(archive.ToBytes(again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(read->GetStreamSize(), static_cast<int32_t>(first.size()));
}

TEST_F(Player, TheMachineFollowsThePlayerTable) {
    // Without Init the player has no machine, so it is not active, and an update leaves its state
    // at 0.
    CPlayer player;
    EXPECT_FALSE(player.IsActive());
    player.Update();  // no machine yet
    EXPECT_EQ(player.GetCurrentState(), 0);
    player.Init(0);
    EXPECT_EQ(player.GetPlayerName(), QV_Util::String("PLAYER"));
    EXPECT_EQ(player.GetSide(), -1);
    EXPECT_EQ(player.GetArmy(), -1);
    // Each input is fed twice: a state reacts only to its own inputs, so
    // the second feed changes nothing (it is set again, as the planning
    // action leaves its own input pending).
    struct Step {
        int input, state;
    };
    // The rows are one continuous walk, and each starts in the state the row before it left, so
    // they cannot be reordered. Input 10 takes idle 4 to planning 5 and 9 leads back; then 6, 7
    // and 8 step through states 1, 2 and 3, and 6 starts over at 1. Rows whose state does not
    // change show inputs that the current state ignores, such as 8 in state 1.
    const Step steps[] = {{9, 4}, {7, 4}, {10, 5}, {10, 5}, {9, 4}, {6, 1}, {8, 1}, {7, 2},
                          {6, 2}, {8, 3}, {7, 3}, {6, 1}, {10, 1}, {9, 1}};
    for (const Step& s : steps) {
        player.SetPendingInput(s.input);
        player.Update();
        EXPECT_EQ(player.GetCurrentState(), s.state) << "input " << s.input;
        player.SetPendingInput(s.input);
        player.Update();
        EXPECT_EQ(player.GetCurrentState(), s.state) << "input " << s.input << " again";
    }
    // The walk above left planning by input 9 and was idle again before 6 came. A second player is
    // needed to see 6 arrive while planning is still on.
    CPlayer planner;
    planner.Init(1);
    for (int input : {10, 6}) {
        planner.SetPendingInput(input);
        planner.Update();
    }
    EXPECT_EQ(planner.GetCurrentState(), 1);  // planning goes straight to starting on 6
}

TEST_F(Player, HostileStreamsFailOrGiveEmptyLists) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool readable;
    };
    // Builds a whole player around the given lists. The points of 5 come last, so reading them
    // back as 5 shows that the reader took exactly the bytes of the lists and did not lose its
    // place.
    auto player = [](int32_t index, auto lists) {
        Bytes b = PlayerHead(index, "X", 0, 0);
        lists(b);
        Int(b, 5);
        return b;
    };
    // The rows fix where reading stops. A type must be 0 or more and below the table's count,
    // counts of 280 pass while 300 and -1 fail, and the second count has the same upper limit. A
    // list length of -1 is taken as empty, but a huge one that the stream cannot fill fails,
    // whether one entry follows or nothing at all.
    const Case cases[] = {
        {"count -1 gives an empty list", player(0, [](Bytes& b) { List(b, -1, {}); List(b, 0, {}); }), true},
        {"count 10^9 in a short stream", player(0, [](Bytes& b) { List(b, 1000000000, {{1, 1, 0}}); List(b, 0, {}); }),
         false},
        {"count 10^9 at the end", [] { Bytes b = PlayerHead(0, "X", 0, 0); List(b, 1000000000, {}); return b; }(), false},
        {"type 9999", player(0, [](Bytes& b) { List(b, 1, {{9999, 1, 0}}); List(b, 0, {}); }), false},
        {"type -1", player(0, [](Bytes& b) { List(b, 0, {}); List(b, 1, {{-1, 1, 0}}); }), false},
        {"type of the table's count", player(0, [](Bytes& b) { List(b, 1, {{GroupTypes::kTypes, 1, 0}}); List(b, 0, {}); }),
         false},
        {"a count of 300", player(0, [](Bytes& b) { List(b, 1, {{2, 300, 0}}); List(b, 0, {}); }), false},
        {"a second count of 300", player(0, [](Bytes& b) { List(b, 0, {}); List(b, 1, {{2, 1, 300}}); }), false},
        {"a negative count", player(0, [](Bytes& b) { List(b, 1, {{2, -1, 0}}); List(b, 0, {}); }), false},
        {"counts of 280 are kept", player(0, [](Bytes& b) { List(b, 1, {{2, 280, 280}}); List(b, 0, {}); }), true},
        {"player index 7", player(7, [](Bytes& b) { List(b, 0, {}); List(b, 0, {}); }), false},
        {"player index -1", player(-1, [](Bytes& b) { List(b, 0, {}); List(b, 0, {}); }), false},
    };
    for (const Case& c : cases) {
        QV_Util::Archive archive;
        const bool read = archive.FromBytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), 0);
        EXPECT_EQ(read, c.readable) << c.what;
        if (!read) {
            // A failed read must leave nothing behind, not even a player that was only partly
            // filled.
            EXPECT_EQ(archive.GetCount(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(archive.GetCount(), 1) << c.what;
        auto* p = static_cast<CPlayer*>(archive.GetObject(0));
        EXPECT_EQ(p->GetPoints(), 5) << c.what;
    }

    // A bad entry after a good one: the whole player is dropped.
    Bytes whole = PlayerHead(0, "X", 0, 0);
    // The first entry is valid on its own, so this would show a reader that kept the part of the
    // list before the bad entry.
    List(whole, 2, {{1, 1, 0}, {9999, 1, 0}});
    List(whole, 0, {});
    Int(whole, 5);
    QV_Util::Archive again;
    EXPECT_FALSE(again.FromBytes(whole.data(), static_cast<int32_t>(whole.size()), 0));
    EXPECT_EQ(again.GetCount(), 0);
}

TEST_F(Player, LongNamesAreCutAndNoPacketBuildsAPlayer) {
    // The name in the stream really is 300 bytes long. The reader has to pass over all of them and
    // keep 255, or the side and the lists after it would be read from the wrong place.
    Bytes b = PlayerHead(0, std::string(300, 'n'), 1, 4);
    List(b, 0, {});
    List(b, 0, {});
    Int(b, 0);
    QV_Util::Archive archive;
    ASSERT_TRUE(archive.FromBytes(b.data(), static_cast<int32_t>(b.size()), 0));
    auto* p = static_cast<CPlayer*>(archive.GetObject(0));
    EXPECT_EQ(p->GetPlayerName().Length(), 255);

    // A save-game class: a packet from the other machine never builds one.
    QV_Net::Packet packet(b.data(), static_cast<int32_t>(b.size()));
    // The archive has just built a player from these same bytes, so it is the class that the
    // packet turns down and not a fault in the data.
    EXPECT_EQ(packet.GetObject(), nullptr);
}

TEST_F(Player, BuyingSpendsPointsPassByPass) {
    const int a = 2, b = 5;
    SetCost(a, 60);
    SetCost(b, 30);
    CPlayer player;
    player.Init(0);
    player.SetSide(1);
    GroupList reserve;
    // Of 100 points the first a takes 60 and leaves 40, and b takes 30 and leaves 10. The second a
    // costs 60 again, more than is left, so it stays in the reserve.
    reserve.Add(a);
    reserve.Add(a);
    reserve.Add(b);
    player.SetReserveList(reserve);
    player.SetPoints(100);
    player.BuyReinforcements();
    EXPECT_EQ(Entries(player.GetForceList()), (std::vector<GroupListEntry>{{a, 1, 0}, {b, 1, 0}}));
    EXPECT_EQ(Entries(player.GetReserveList()), (std::vector<GroupListEntry>{{a, 1, 0}}));
    EXPECT_EQ(player.GetPoints(), 10);

    // Never past 20 groups in the force.
    SetCost(1, 1);
    CPlayer rich;
    rich.Init(0);
    GroupList many;
    for (int i = 0; i < 30; ++i) many.Add(1);
    rich.SetReserveList(many);
    GroupList force;
    for (int i = 0; i < 18; ++i) force.Add(3);
    rich.SetForceList(force);
    // 1000 points would pay for all thirty groups at a cost of 1, so only the force limit can end
    // the buying. From 18 groups there is room for two: the reserve falls to 28 and the points to
    // 998.
    rich.SetPoints(1000);
    rich.BuyReinforcements();
    EXPECT_EQ(rich.GetForceList().GetTotalCount(), 20);
    EXPECT_EQ(rich.GetReserveList().GetCount(1), 28);
    EXPECT_EQ(rich.GetPoints(), 998);
}

TEST_F(Player, AnEmptyForceAsksForTheSidesFallbackTypeById) {
    struct Case {
        int side;
        int id;  // id given to type 4
        std::vector<GroupListEntry> force;
    };
    const Case cases[] = {
        {0, 1001, {{4, 1, 0}}},
        {1, 12001, {{4, 1, 0}}},
        {1, 1001, {}},   // side 1 asks for 12001
        {0, 12001, {}},  // side 0 asks for 1001
    };
    for (const Case& c : cases) {
        // Only type 4 gets the id of the case, so the fallback is found when the side asks for
        // that id and the force stays empty when it asks for the other.
        SetId(4, c.id);
        CPlayer player;
        player.Init(0);
        player.SetSide(c.side);
        // With nothing to spend and nothing in reserve, any group in the force afterwards must be
        // the fallback. It is given without being paid for.
        player.BuyReinforcements();  // no points, no reserve
        EXPECT_EQ(Entries(player.GetForceList()), c.force) << c.side << " " << c.id;
    }
}

TEST_F(Player, ArmyFromTheCheapestTypeOrTheSide) {
    struct Case {
        int side;
        int forceType, reserveType;  // -1 none
        int army;
    };
    // The two types get armies 1 and 3, which differ from the 0 and 4 that sides 0 and 1 fall back
    // to. The result therefore shows whether it came from a group or from the side.
    SetArmy(2, 1);
    SetArmy(6, 3);
    // With both lists empty the side decides, and a side other than 0 or 1 gives -1. The last row
    // has an empty force, so the type in the reserve settles the army before the side is asked.
    const Case cases[] = {
        {0, -1, -1, 0}, {1, -1, -1, 4}, {-1, -1, -1, -1}, {5, -1, -1, -1},
        {1, 2, 6, 1},   {0, -1, 6, 3},
    };
    for (const Case& c : cases) {
        CPlayer player;
        player.Init(0);
        player.SetSide(c.side);
        GroupList force, reserve;
        if (c.forceType >= 0) force.Add(c.forceType);
        if (c.reserveType >= 0) reserve.Add(c.reserveType);
        player.SetForceList(force);
        player.SetReserveList(reserve);
        // The call returns the army and also stores it, and the next line reads the stored value.
        EXPECT_EQ(player.ComputeArmy(), c.army) << c.side << " " << c.forceType << " " << c.reserveType;
        EXPECT_EQ(player.GetArmy(), c.army);
    }
}

TEST_F(Player, ForceMergesUpToTwentyGroups) {
    CPlayer player;
    player.Init(0);
    GroupList fifteen;
    for (int i = 0; i < 15; ++i) fifteen.Add(1);
    player.SetForceList(fifteen);
    GroupList five, six;
    for (int i = 0; i < 5; ++i) five.Add(2);
    for (int i = 0; i < 6; ++i) six.Add(3);
    // 15 and 6 would make 21, so the whole list is refused. The single entry left shows that not
    // even a part of type 3 got in.
    player.MergeForceList(six);
    EXPECT_EQ(player.GetForceList().GetTotalCount(), 15);
    EXPECT_EQ(player.GetForceList().GetNumEntries(), 1);
    // 15 and 5 make exactly 20, which is still allowed.
    player.MergeForceList(five);
    EXPECT_EQ(player.GetForceList().GetTotalCount(), 20);
    player.MergeReserveList(six);
    player.MergeReserveList(six);
    EXPECT_EQ(player.GetReserveList().GetCount(3), 12);  // no limit on the reserve
    player.ClearGroupLists();
    EXPECT_TRUE(player.GetForceList().IsEmpty());
    EXPECT_TRUE(player.GetReserveList().IsEmpty());
}

TEST_F(Player, GroupArmyFromTheFirstGroupOfTheSide) {
    full_group* saved[MaxGroups];
    // The table is shared by the whole program. Its pointers are set aside and the slots emptied,
    // so that the search sees only the three groups placed here.
    std::memcpy(saved, group_table, sizeof saved);
    std::memset(group_table, 0, sizeof group_table);
    auto group = [](int side, int army) {
        auto g = std::make_unique<full_group>();
        g->side = side;
        g->army_code = army;
        return g;
    };
    auto german = group(1, 4), british = group(0, 1), french = group(0, 3);
    // Side 0 has two groups, and the one in slot 2 is entered first. Slot 0 must still win and
    // give army 1 instead of 3, since the search goes by slot and not by the order of entry.
    group_table[2] = french.get();
    group_table[0] = british.get();
    group_table[5] = german.get();
    CPlayer player;
    player.Init(0);
    // Indexed by side + 1, so the first value is for side -1, which no group has.
    const int expected[] = {-1, 1, 4};
    for (int side = -1; side <= 1; ++side) {
        player.SetSide(side);
        // An EXPECT and not an ASSERT, because a failure must not leave the function before the
        // table is put back below.
        EXPECT_EQ(player.GetGroupArmy(), expected[side + 1]) << side;
    }
    std::memcpy(group_table, saved, sizeof saved);
}

// Counts its readiness checks instead of carrying them out. The counter lives in the test because
// the player owns the task force and destroys it before the counts are read.
class CountingTaskForce : public QAI::CTaskForce {
public:
    CountingTaskForce(int id, int& checks) : CTaskForce(id), checks_(checks) {}
    void CheckReady() override { ++checks_; }

private:
    int& checks_;
};

TEST_F(Player, IdleGroupsAndTheTeardown) {
    // Declared outside the block so that the counters and the order are still there once the
    // player has been torn down at its end.
    int checks[3] = {};
    auto* ping = new QV_Net::Ping();
    // The test's own reference. It keeps the order alive after the player drops its own, so that
    // the count can still be read.
    ping->AddRef();
    {
        CPlayer player;
        player.Init(0);
        auto four = std::make_unique<full_group>(), nine = std::make_unique<full_group>();
        four->strength = 7;
        nine->strength = 12;
        full_group* saved[MaxGroups];
        std::memcpy(saved, group_table, sizeof saved);
        std::memset(group_table, 0, sizeof group_table);
        group_table[4] = four.get();
        group_table[9] = nine.get();
        player.AddOwnGroup(4);
        player.AddOwnGroup(9);
        player.AddOwnGroup(9);  // an index already held keeps one entry
        // The table was emptied above, so slot 11 holds no group. It adds nothing to the strength
        // of 7 + 12 = 19 and makes no entry of its own.
        player.AddOwnGroup(11);  // an empty slot counts for nothing
        EXPECT_EQ(player.GetStrength(), 19);
        EXPECT_EQ(player.GetGroups().size(), 2u);
        EXPECT_EQ(player.GetGroups().at(9), nine.get());
        // Put back while both groups still exist, so the shared table never keeps a pointer to
        // them. The idle checks that follow need only the indices.
        std::memcpy(group_table, saved, sizeof saved);
        for (int id = 1; id <= 3; ++id) {
            auto taskForce = std::make_unique<CountingTaskForce>(id, checks[id - 1]);
            // Task forces 2 and 3 hold group 9 and task force 1 does not. The group has to be
            // added here, because the next line hands the object over to the player.
            if (id >= 2) taskForce->AddGroup(9);
            player.AddTaskForce(std::move(taskForce));
        }
        // The flag has three values: -1 for a group that is held and not idle, 1 once it has been
        // marked, and 0 for an index the player never collected.
        EXPECT_EQ(player.GetIdleFlag(9), -1);
        player.MarkGroupIdle(9);
        EXPECT_EQ(player.GetIdleFlag(9), 1);
        EXPECT_EQ(player.GetIdleFlag(4), -1);
        player.MarkGroupIdle(12);  // never collected
        EXPECT_EQ(player.GetIdleFlag(12), 0);
        EXPECT_EQ(player.FindTaskForce(3)->GetId(), 3);
        EXPECT_EQ(player.FindTaskForce(4), nullptr);

        // The result is the number of orders waiting. A null order is not queued, so the second
        // call still gives 1.
        EXPECT_EQ(player.QueueOrder(ping), 1);
        EXPECT_EQ(player.QueueOrder(nullptr), 1);
        // One reference is the test's and one is the queue's. The queue's goes when the block
        // ends.
        EXPECT_EQ(ping->GetRefCount(), 2);
    }
    // Only the first task force holding the group checks; the teardown
    // dropped the unsent order.
    EXPECT_EQ(checks[0], 0);
    EXPECT_EQ(checks[1], 1);
    EXPECT_EQ(checks[2], 0);
    EXPECT_EQ(ping->GetRefCount(), 1);
    ping->Release();
}

TEST_F(Player, ArchiveToolPrintsAPlayer) {
    TempFolder folder;
    auto* player = new CPlayer();
    player->Init(1);
    player->SetName(QV_Util::String("Ivan"));
    player->SetSide(1);
    GroupList force, reserve;
    force.Add(0);
    force.Add(0);
    // Only the second count is raised, so the entry exists with a first count of 0, and the dump
    // has to show it all the same.
    reserve.AddSecond(4);
    player->SetForceList(force);
    player->MergeReserveList(reserve);
    // The tool prints the stored army, so it must be worked out before the player is written.
    player->ComputeArmy();
    player->SetPoints(75);
    QV_Util::Archive archive;
    archive.Add(player);
    ASSERT_TRUE(archive.WriteFile(folder.File("player.sav").c_str()));

    const std::filesystem::path tool = DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive";
    // The tool runs as a process of its own and sees only the file, so the archive has to be
    // written by now and the folder must still exist.
    const CommandRun run = RunCommand(tool.string() + " dump " + folder.File("player.sav"));
    // The tool's output is added to the failure message, since it would name the cause. In the
    // dump the number after "force" counts entries and not groups: two groups of type 0 make
    // "force 1" with a count of 2.
    EXPECT_EQ(run.status, 0) << run.output;
    // Types 0 and 4 of the demo installation's table.
    EXPECT_EQ(run.output,
              "CPlayer \"\"\n"
              "  index 1\n"
              "  name \"Ivan\"\n"
              "  side 1\n"
              "  army 0\n"
              "  force 1\n"
              "    type 0 \"Rifle Squad\" count 2 second_count 0\n"
              "  reserve 1\n"
              "    type 4 \"Sherman Tank\" count 0 second_count 1\n"
              "  points 75\n");
}

}  // namespace
