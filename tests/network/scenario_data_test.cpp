// The two-player set-up over two net managers in one process, each with an
// installation folder of its own: the host's scenario data and what each
// machine makes of it, the client's call for missing files and the files
// that answer it (and those refused), the task-force exchange in both
// orders and the forces refused, and the host's step back.
#include "network/scenario_data.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "battle/battle_file_fixtures.h"
#include "battle/campaign.h"
#include "battle/group_types_fixture.h"
#include "battle/options.h"
#include "core/counted_ref.h"
#include "core/temp_folder.h"
#include "network/file_xfer.h"
#include "network/link_seam.h"
#include "network/net_manager.h"
#include "network/packet_bytes.h"
#include "network/wire_round_trip.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {

using net_test::ByteQueue;
using net_test::LinkSeam;
using packet_bytes::Bytes;
using QV_Net::Event;
using QV_Net::FileXfer;
using QV_Net::NetManager;
using QV_Net::ScenarioData;
using QV_Net::ScenarioSetUp;
using QV_Net::TaskForceData;
using QV_Util::Ref;
using QV_Util::String;
namespace fs = std::filesystem;
namespace fx = battle_fixtures;

// The tests compare shown messages as whole strings, so a change of wording, even of the two
// spaces before "Please", fails them. The battle path keeps the backslashes it has on the wire; it
// is 18 characters long, a figure the size check in the first test relies on.
const std::string kLost = "Connection lost. Press OK to abort.";
const std::string kHostMovedOn = "The host has entered the game scenario screen.  Please wait.";
const std::string kBattle = "game\\battles\\x.btl";

// Turns a wire path into one the real file system can join to an installation folder. Letter case
// is kept, so a file put under a capitalised name really lies there in capitals on a
// case-sensitive disk.
std::string Real(const std::string& windowsPath) {
    std::string real = windowsPath;
    for (char& c : real) c = c == '\\' ? '/' : c;
    return real;
}

// The search resumes one character after the last hit, not after the whole word, so overlapping
// matches would count too. The words looked for in these tests cannot overlap themselves.
size_t Occurrences(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// The one-byte checksum that travels with the set-up. XOR takes no account of order, so two files
// with the same bytes rearranged give the same value, and an empty text gives 0.
uint8_t XorOf(const std::string& text) {
    uint8_t x = 0;
    for (char c : text) x ^= static_cast<uint8_t>(c);
    return x;
}

// XXH3 (64 bits) of one scenario file as the two machines compare it: its
// name in lower case, the name's length, its bytes, their length, the
// lengths 8 bytes little-endian.
uint64_t HashOf(const std::string& name, const std::string& text) {
    std::string bytes;
    // Appends a length as eight bytes, lowest first: 18 becomes 0x12 followed by seven zeros. The
    // shift makes the result the same whatever the byte order of the machine running the test.
    const auto length = [&bytes](uint64_t n) {
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>(n >> (8 * k)));
    };
    // The cast to unsigned char comes first because tolower is undefined for negative values,
    // which a plain char above 127 can be. Lowering the name makes the hash the same for two
    // spellings of one path that differ in case.
    for (char c : name) bytes.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    length(name.size());
    bytes += text;
    length(text.size());
    return XXH3_64bits(bytes.data(), bytes.size());
}

// A seam that also records the set-up's calls.
class SetUpSeam : public LinkSeam {
public:
    using LinkSeam::LinkSeam;
    // Keeps the latest value and also logs the call, repeats included. That is how a test can tell
    // a transfer that set the flag from the load that set it again: "received", "received".
    void SetScenarioReceived(bool value) override {
        received = value;
        calls.push_back(value ? "received" : "not received");
    }
    void ClearGroupLists() override { calls.emplace_back("ClearGroupLists"); }
    // The record reads reserve total, force total, points: a reserve of one group, a force of two
    // and 15 points give "SetRemoteTaskForce 1 2 15". The totals count groups, not kinds of group,
    // since two groups of one type count as 2.
    void SetRemoteTaskForce(const QAI::GroupList& r, const QAI::GroupList& f, int32_t points) override {
        calls.push_back("SetRemoteTaskForce " + std::to_string(r.GetTotalCount()) + " " +
                        std::to_string(f.GetTotalCount()) + " " + std::to_string(points));
    }
    void SetTaskForcesExchanged() override { calls.emplace_back("SetTaskForcesExchanged"); }
    // The turn goes into the record so that comparing the two seams' call lists also compares the
    // turns at which the machines completed. Without a manager it reads -1.
    void OnContinueReady() override {
        calls.push_back("OnContinueReady at turn " + std::to_string(manager ? manager->GetCurrentTurn() : -1));
    }
    // Counts whole records, so a call logged with arguments has to be asked for with the same
    // arguments, as in "SetRemoteTaskForce 0 20 0".
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
    bool received = false;
    // Not owned, and set by Link once both objects exist: the manager takes the seam's address
    // when it is built, so the seam cannot be given the manager in its own constructor.
    NetManager* manager = nullptr;
};

// What one machine's options and manager held right after each scenario
// data executed there, and every class it executed.
struct Snapshot {
    // Ran fills this by position, not by name, and neighbouring fields share a type. Moving a
    // field here without moving its value there would still compile and put values under the wrong
    // names.
    int32_t side, speed, timeLimit, handicap0, handicap1, fire, interval;
    uint32_t air, artillery, naval;
    int32_t turnMs, limitMs, mode;
    uint8_t noMorale, fixed, visible, allWin, saved, autoPause, camera;
};

// Both machines run in one process and share TheOptions and TheCampaign, so whichever executes an
// event last leaves its values there. Copying them as soon as an event has run is what lets a test
// see the host's side and the client's side apart.
class Ran : public QV_Net::NetObserver {
public:
    explicit Ran(NetManager& m) : manager_(m) {}
    void OnEventExecuted(const Event& event) override {
        const std::string name = event.GetClassInfo()->GetClassName().GetNarrow();
        classes.push_back(name);
        // Guarded because the options pointer may be null. A set-up executed without options is
        // still listed in classes but adds no snapshot or campaign, so those two lists can be
        // shorter than the count of ScenarioData.
        if (name == "ScenarioData" && TheOptions) {
            const QV_AI::AIOptionsC& o = *TheOptions;
            snapshots.push_back({o.side, o.game_speed, o.time_limit, o.handicap[0], o.handicap[1],
                                 o.fire_modifier_level, o.auto_pause_interval, o.air_delay, o.artillery_delay,
                                 o.naval_delay, manager_.GetMsPerTurn(), manager_.GetBattleTimeLimit(), o.game_mode,
                                 o.no_morale, o.fixed_qualities, o.enemy_always_visible, o.all_locations_win,
                                 o.saved_games, o.auto_pause, o.update_while_paused});
            // Records the campaign current after the set-up ran, for example "game\battles\x.btl
            // mode 0". It is the process-wide campaign, so on a set-up that failed to load, the
            // entry can show what the other machine left there.
            const QV_GameSystem::Campaign* c = QV_GameSystem::TheCampaign;
            campaigns.push_back(c ? std::string(c->GetFileName().GetNarrow()) + " mode " + std::to_string(c->GetGameMode())
                                  : "none");
        }
    }
    void OnFrameExecuted(int64_t) override {}
    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : classes) n += c == name;
        return n;
    }
    std::vector<std::string> classes;
    std::vector<Snapshot> snapshots;
    std::vector<std::string> campaigns;

private:
    // Needed for the turn length and the battle time limit, which are held by each manager rather
    // than in the shared options.
    NetManager& manager_;
};

// A host and a client in the lobby phase with a session up, each machine
// updating inside its own installation folder.
class Link {
public:
    // The observers hold references to the managers, which are declared before them and so are
    // already built here. The observers and the seams' manager pointers are hooked up before the
    // first update, so nothing that runs in those updates is missed.
    Link() : hostRan(host), clientRan(client) {
        for (NetManager* m : {&host, &client}) {
            m->SetSessionActive(true);
            m->SetFrameReady(true);
            m->StartTurnClock();
            m->SetPhase(1);
        }
        host.SetObserver(&hostRan);
        client.SetObserver(&clientRan);
        hostSeam.manager = &host;
        clientSeam.manager = &client;
        // Lets both managers run for a while on an otherwise idle link before a test sends its
        // first event.
        Step(25);
    }
    // The cache is process-wide and may hold paths inside the two temporary folders. This body
    // runs before the members are destroyed, so the cached paths are dropped while the folders
    // still exist.
    ~Link() { win::ClearPathCache(); }

    // One round updates the host and then the client, each with the installation path switched to
    // its own folder. Updating a manager outside Inside would make it look for files in whichever
    // folder was set last.
    void Step(int updates) {
        for (int i = 0; i < updates; ++i) {
            Inside(hostInstall, [this] { host.Update(); });
            Inside(clientInstall, [this] { client.Update(); });
        }
    }
    // The Ref keeps the event alive through the updates, so a test can pass a freshly made object
    // straight in. An object already held by another Ref may be passed as well, as the count lives
    // in the object. The 60 rounds leave time for a request, its answer and the second set-up to
    // go through.
    void Send(NetManager& from, Event* made) {
        Ref<Event> event(made);
        from.Enqueue(event.Get());
        Step(60);
    }
    // Makes one folder the installation for the length of the call. The cache is cleared after the
    // variable is set, as paths resolved for the other machine would otherwise still be used. The
    // variable is not put back: the next call of Inside, or the fixture's TearDown, deals with it.
    static void Inside(const TempFolder& install, const std::function<void()>& run) {
        ::setenv("QOVA_INSTALL_PATH", install.Path().c_str(), 1);
        win::ClearPathCache();
        run();
    }
    // Makes the missing folders first, as opening a stream does not create them. Binary mode keeps
    // CR LF and high bytes as given, and the temporary stream is closed at the end of the
    // statement, so the file is complete on return.
    static void Put(const TempFolder& install, const std::string& path, const std::string& bytes) {
        const fs::path real = install.Path() / Real(path);
        fs::create_directories(real.parent_path());
        std::ofstream(real, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file. A test
    // that cares about the difference has to ask the file system too.
    static std::string Get(const TempFolder& install, const std::string& path) {
        std::ifstream in(install.Path() / Real(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The order of declaration matters. The queues come before the seams that refer to them, the
    // seams before the managers that point to them and the managers before their observers;
    // destruction runs the other way, with the folders last.
    TempFolder hostInstall, clientInstall;
    ByteQueue toClient, toHost;
    // The queues are given to the two seams crosswise, so what one machine sends is what the other
    // receives.
    SetUpSeam hostSeam{true, toClient, toHost};
    SetUpSeam clientSeam{false, toHost, toClient};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
    Ran hostRan;
    Ran clientRan;
};

// The fixture battle's group ids in the small table, and the options.
class SetUpEvents : public GroupTypes {
protected:
    // Points the process-wide options at the fixture's own object, so a test can set values
    // directly and each test starts with a new one. Whatever was there before is kept for
    // TearDown.
    void SetUp() override {
        GroupTypes::SetUp();
        UseBattleFixtureTypes();
        saved_ = TheOptions;
        TheOptions = &options;
    }
    // The campaign is dropped while the options and group types set up for the test are still in
    // place. The options pointer has to be restored because the object it points to dies with the
    // fixture.
    void TearDown() override {
        QV_GameSystem::SetCurrentCampaign(nullptr);
        TheOptions = saved_;
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        GroupTypes::TearDown();
    }

    // The fixture battle on Carentan.
    static std::string BattleText() { return fx::Changed({}); }

    // A set-up block with every field set apart from the defaults.
    static ScenarioSetUp Block(int32_t side = 1, int32_t speed = 2, int32_t limit = 1, int32_t mode = 0) {
        ScenarioSetUp b;
        b.game_mode = mode;
        b.time_limit = limit;
        b.game_speed = speed;
        b.handicap[0] = 2;
        b.handicap[1] = 0;
        b.no_morale = 1;
        b.fixed_qualities = 0;
        b.enemy_always_visible = 1;
        b.all_locations_win = 1;
        b.side = side;
        b.fire_level = 7;
        b.saved_games = 0;
        b.auto_pause = 1;
        b.auto_pause_interval = 45;
        b.camera_while_paused = 1;
        b.air_delay = 10000;
        b.artillery_delay = 60000;
        b.naval_delay = 120000;
        return b;
    }

    QV_AI::AIOptionsC options;

private:
    QV_AI::AIOptionsC* saved_ = nullptr;
};

// The hand-written scenario data: "game\battles\x.btl", checksum 0x5A.
Bytes ScenarioBytes(int32_t mode, const std::string& name, uint8_t checksum, uint64_t hash) {
    // Builds the event without using the class under test, so the writer and the reader are each
    // measured against fixed bytes. Comparing them only with each other would miss an error made
    // the same way in both.
    Bytes b;
    packet_bytes::EventPart(b, "ScenarioData", 1, -1, -1);
    packet_bytes::Int32(b, mode);    // 0 game mode
    packet_bytes::Int32(b, 1);       // 4 time limit
    packet_bytes::Int32(b, 2);       // 8 speed
    packet_bytes::Int32(b, 2);       // 12 handicap 0
    packet_bytes::Int32(b, 0);       // 16 handicap 1
    // Four flags of one byte each, in the order no morale, fixed qualities, enemy visible, all
    // locations win. Together they fill offsets 20 to 23, so the side starts at 24.
    b.insert(b.end(), {1, 0, 1, 1});  // 20 aids
    packet_bytes::Int32(b, 1);       // 24 side
    packet_bytes::Int32(b, 7);       // 28 fire level
    // The two flags are followed by two filler bytes, which bring the interval to offset 36.
    // Leaving them out would shift each later field by two bytes.
    b.insert(b.end(), {0, 1, 0, 0});  // 32 saved, auto pause, unused
    packet_bytes::Int32(b, 45);      // 36 interval
    // One flag and three filler bytes, again so that the next 32-bit value starts on a multiple of
    // four.
    b.insert(b.end(), {1, 0, 0, 0});  // 40 camera, unused
    packet_bytes::Int32(b, 10000);   // 44 air
    packet_bytes::Int32(b, 60000);   // 48 artillery
    packet_bytes::Int32(b, 120000);  // 52 naval
    // The block ends at 52 + 4 = 56 bytes. The name follows as a 32-bit length and its characters,
    // then one byte of checksum and the hash.
    packet_bytes::Text(b, name);
    b.push_back(checksum);
    // Lowest byte first: 0x1122334455667788 goes out as 88 77 66 and so on up to 11.
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<uint8_t>(hash >> (8 * k)));
    return b;
}

Bytes FileBytes(const std::string& path, const std::string& data) {
    // Lays a transfer out by hand: the path as counted text, the number of data bytes, then the
    // data as it is. Reading this back gives a test a transfer with a path and content of its own
    // choosing, with no file on disk behind it.
    Bytes b;
    packet_bytes::EventPart(b, "FileXfer", 0, -1, -1);
    packet_bytes::Text(b, path);
    packet_bytes::Int32(b, static_cast<int32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A group list as a task force carries it: class name, no object name,
// then (type, count, second count) per entry.
void ListBytes(Bytes& b, const std::vector<std::array<int32_t, 3>>& entries) {
    packet_bytes::Text(b, "GroupList");
    // A length of 0 stands for the absent object name. The reader still expects these four bytes
    // before the number of entries.
    packet_bytes::Int32(b, 0);
    packet_bytes::Int32(b, static_cast<int32_t>(entries.size()));
    for (const auto& e : entries)
        for (int32_t v : e) packet_bytes::Int32(b, v);
}

}  // namespace

// The written event must equal the hand-made bytes, and the same bytes must read back into the
// same values. The byte comparison catches a field written at the wrong offset; the field checks
// catch one read from the wrong place.
TEST_F(SetUpEvents, TheScenarioDataCarriesTheBlockAtItsOffsetsTheNameAndTheChecksum) {
    const Bytes hand = ScenarioBytes(0, kBattle, 0x5A, 0x1122334455667788ull);
    // The event part, 56 bytes of block, 4 + 18 of name, 1 checksum, 8 hash.
    Ref<ScenarioData> made(new ScenarioData(Block(), String(kBattle.c_str()), 0x5A, 0x1122334455667788ull));
    EXPECT_EQ(net_test::WireBytes(made.Get()), hand);
    EXPECT_EQ(made->GetStreamSize(), static_cast<int32_t>(hand.size()));
    Bytes eventPart;
    packet_bytes::EventPart(eventPart, "ScenarioData", 1, -1, -1);
    // The fixed part is 56 bytes of block + 4 of name length + 1 of checksum + 8 of hash = 69; the
    // 18 is the length of the battle's path.
    EXPECT_EQ(made->GetStreamSize(), static_cast<int32_t>(eventPart.size()) + 69 + 18);

    Ref<ScenarioData> back = net_test::ReadBack<ScenarioData>(hand);
    ASSERT_TRUE(back);
    const ScenarioSetUp& b = back->GetSetUp();
    EXPECT_EQ(b.game_mode, 0);
    EXPECT_EQ(b.time_limit, 1);
    EXPECT_EQ(b.game_speed, 2);
    EXPECT_EQ(b.handicap[0], 2);
    EXPECT_EQ(b.handicap[1], 0);
    EXPECT_EQ(b.no_morale, 1);
    EXPECT_EQ(b.fixed_qualities, 0);
    EXPECT_EQ(b.enemy_always_visible, 1);
    EXPECT_EQ(b.all_locations_win, 1);
    EXPECT_EQ(b.side, 1);
    EXPECT_EQ(b.fire_level, 7);
    EXPECT_EQ(b.saved_games, 0);
    EXPECT_EQ(b.auto_pause, 1);
    EXPECT_EQ(b.auto_pause_interval, 45);
    EXPECT_EQ(b.camera_while_paused, 1);
    EXPECT_EQ(b.air_delay, 10000u);
    EXPECT_EQ(b.artillery_delay, 60000u);
    EXPECT_EQ(b.naval_delay, 120000u);
    EXPECT_EQ(back->GetName().GetNarrow(), kBattle);
    EXPECT_EQ(back->GetFileChecksum(), 0x5A);
    EXPECT_EQ(back->GetFileHash(), 0x1122334455667788ull);
    EXPECT_EQ(back->GetPhase(), 1);
    EXPECT_EQ(back->GetTurn(), -1);
    EXPECT_EQ(back->GetPlayer(), -1);
    // The host alone sets up the game: the client may not send this event, while the request for
    // files and the task force further down may come from it.
    EXPECT_FALSE(back->IsClientSendable());
    // One byte short, the hash is incomplete, and the reader must give no event at all rather than
    // one with a partly filled hash.
    EXPECT_FALSE(net_test::ReadBack<ScenarioData>(Bytes(hand.begin(), hand.end() - 1)));

    // An event made without arguments carries three different values for phase, turn and player,
    // so a mix-up between them would show.
    Ref<ScenarioData> unset(new ScenarioData());
    EXPECT_EQ(unset->GetPhase(), -1);
    EXPECT_EQ(unset->GetTurn(), -2);
    EXPECT_EQ(unset->GetPlayer(), -3);
    EXPECT_TRUE(unset->GetName().Empty());

    // From the options and the current campaign.
    options.side = 1;
    options.game_speed = 0;
    options.fire_modifier_level = 3;
    options.naval_delay = 999000;
    Ref<ScenarioData> fromOptions(new ScenarioData(options));
    EXPECT_EQ(fromOptions->GetSetUp().side, 1);
    EXPECT_EQ(fromOptions->GetSetUp().game_speed, 0);
    EXPECT_EQ(fromOptions->GetSetUp().fire_level, 3);
    EXPECT_EQ(fromOptions->GetSetUp().naval_delay, 999000u);
    // No campaign is current in this test, so there is no file to name and the name stays empty,
    // while the values still come from the options.
    EXPECT_TRUE(fromOptions->GetName().Empty());
}

// One options object serves all four rows, and it is not reset between them. Where a row sends a
// value that is not taken, the expected one is what the row before left, so the rows cannot be
// reordered or run singly without changing the table.
TEST_F(SetUpEvents, EachMachineTakesTheSetUpTheClientTheOtherSideOutOfRangeValuesKeptOrClamped) {
    // The second row's speed 5 is not taken, so the options keep speed 2 from the first row. The
    // third row's limit index 9 is not taken either, so index 3 remains from the second, while
    // that row's new manager keeps its own 1,800,000. The client's side is 1 minus the side sent.
    struct Case {
        const char* name;
        int32_t side, speed, limit;
        // Host's options side, client's; options speed; turn ms (67 before);
        // options limit index; manager limit (1,800,000 before).
        int32_t hostSide, clientSide, optionsSpeed, turnMs, optionsLimit, limitMs;
    } cases[] = {
        {"side 0, speed 2, 15 minutes", 0, 2, 0, 0, 1, 2, 100, 0, 900000},
        {"side 1, speed 5, no limit", 1, 5, 3, 1, 0, 2, 67, 3, -1},
        {"speed 1, limit index 9", 0, 1, 9, 0, 1, 1, 67, 3, 1800000},
        {"speed 0, 45 minutes", 1, 0, 2, 1, 0, 0, 67, 2, 2700000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        // A new pair of managers is made for each row, so the turn length and the limit are given
        // known starting values here, unlike the options, which carry over.
        for (NetManager* m : {&link.host, &link.client}) {
            m->SetTurnLength(67);
            m->SetTimeLimit(1800000);
        }
        if (c.speed == 5) {
            // Unchanged means as it was: not 67 by chance.
            link.host.SetTurnLength(80);
            link.client.SetTurnLength(80);
        }
        // Both handicaps start at 1, so the two outcomes can be told apart: the 3 sent for the
        // first is ignored and leaves 1, the 2 sent for the second is taken.
        options.handicap[0] = options.handicap[1] = 1;
        ScenarioSetUp b = Block(c.side, c.speed, c.limit);
        b.handicap[0] = 3;  // not taken
        b.handicap[1] = 2;
        // These four are out of range and get the nearest limit instead of being ignored: fire
        // level 12 becomes 9, interval 5 becomes 10, air delay 0 becomes 1000 and artillery delay
        // 2,000,000 becomes 999,000.
        b.fire_level = 12;
        b.auto_pause_interval = 5;
        b.air_delay = 0;
        b.artillery_delay = 2000000;
        // Both machines hold the same file, so the client has nothing to ask for and no second
        // set-up follows. The checks for exactly one snapshot on each side depend on that.
        Link::Put(link.hostInstall, kBattle, BattleText());
        Link::Put(link.clientInstall, kBattle, BattleText());
        link.Send(link.host, new ScenarioData(b, String(kBattle.c_str()), XorOf(BattleText()), HashOf(kBattle, BattleText())));
        ASSERT_EQ(link.hostRan.snapshots.size(), 1u);
        ASSERT_EQ(link.clientRan.snapshots.size(), 1u);
        const Snapshot& h = link.hostRan.snapshots[0];
        const Snapshot& k = link.clientRan.snapshots[0];
        EXPECT_EQ(h.side, c.hostSide);
        EXPECT_EQ(k.side, c.clientSide);
        for (const Snapshot* s : {&h, &k}) {
            EXPECT_EQ(s->speed, c.optionsSpeed);
            // The row with speed 5 has 67 in its table entry but started from 80, so 80 is the
            // value that shows the turn length was left alone.
            EXPECT_EQ(s->turnMs, c.speed == 5 ? 80 : c.turnMs);
            EXPECT_EQ(s->timeLimit, c.optionsLimit);
            EXPECT_EQ(s->limitMs, c.limitMs);
            EXPECT_EQ(s->handicap0, 1);
            EXPECT_EQ(s->handicap1, 2);
            EXPECT_EQ(s->fire, 9);
            EXPECT_EQ(s->interval, 10);
            EXPECT_EQ(s->air, 1000u);
            EXPECT_EQ(s->artillery, 999000u);
            EXPECT_EQ(s->naval, 120000u);
            EXPECT_EQ(s->noMorale, 1);
            EXPECT_EQ(s->fixed, 0);
            EXPECT_EQ(s->visible, 1);
            EXPECT_EQ(s->allWin, 1);
            EXPECT_EQ(s->autoPause, 1);
            EXPECT_EQ(s->camera, 1);
            EXPECT_EQ(s->mode, 0);
        }
    }
}

// With the same file on both sides one set-up is enough: each machine loads the battle for mode 0,
// each flag is raised and no request goes out.
TEST_F(SetUpEvents, AFilePresentWithTheSameChecksumLoadsByModeOnBothAndAsksForNothing) {
    const std::string text = BattleText();
    // A file whose bytes XOR to 0 loads as well when both agree on it.
    std::string zero = text + "# ";
    // Appending a text's own XOR brings the total to 0, since x ^ x is 0. If the total is 0
    // already, nothing needs adding.
    if (XorOf(zero) != 0) zero += static_cast<char>(XorOf(zero));
    ASSERT_EQ(XorOf(zero), 0);
    const struct {
        const char* name;
        std::string file;
        uint8_t checksum;
    } cases[] = {{"checksum of the file", text, XorOf(text)}, {"checksum 0", zero, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Link::Put(link.hostInstall, kBattle, c.file);
        Link::Put(link.clientInstall, kBattle, c.file);
        link.Send(link.host, new ScenarioData(Block(), String(kBattle.c_str()), c.checksum, HashOf(kBattle, c.file)));
        EXPECT_EQ(link.hostRan.campaigns, std::vector<std::string>{kBattle + " mode 0"});
        EXPECT_EQ(link.clientRan.campaigns, std::vector<std::string>{kBattle + " mode 0"});
        EXPECT_TRUE(link.hostSeam.received);
        EXPECT_TRUE(link.clientSeam.received);
        EXPECT_EQ(link.hostRan.Count("EventFileMissing"), 0);
        EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 0);
        // Without this the next round would start with this round's campaign still current, and a
        // set-up that loaded nothing would be recorded as if it had loaded the battle.
        QV_GameSystem::SetCurrentCampaign(nullptr);
    }
}

// Goes through the whole exchange: the set-up misses on the client, the client asks, the host
// sends the files of its current campaign and a second set-up, and that one loads.
TEST_F(SetUpEvents, AMissingFileIsAskedForOnceByTheClientArrivesWholeAndThenLoads) {
    Link link;
    // Bytes of every printable value and a CR LF: the file as it lies.
    std::string file = BattleText() + "# ";
    // Adds each byte value from 32 to 255 after "# ", so a step that changed or cut off high bytes
    // on the way would show in the comparison below. Values under 32 are left out, apart from the
    // CR LF added at the end.
    for (int i = 32; i < 256; ++i) file += static_cast<char>(i);
    // A copy made in text mode could alter this pair, so it checks that the file is carried byte
    // for byte.
    file += "\r\n";
    Link::Put(link.hostInstall, kBattle, file);
    // The host's campaign, whose file list the answer sends.
    Link::Inside(link.hostInstall, [] {
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(kBattle.c_str()), 0));
    });
    // Without a campaign the event made from the options would carry no name, and the test would
    // go on to check nothing of use.
    ASSERT_TRUE(QV_GameSystem::TheCampaign);
    // Made from the options and the current campaign, so the name, the checksum and the hash are
    // those of the file just loaded and need not be given by hand.
    link.Send(link.host, new ScenarioData(options));

    // The client's first set-up missed, its request went out once, the
    // host answered with the file and a fresh set-up, which loaded.
    EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 1);
    EXPECT_EQ(link.hostRan.Count("EventFileMissing"), 1);
    EXPECT_EQ(link.hostRan.Count("ScenarioData"), 2);
    // Two set-ups ran on the client. Only the last entry is compared, as the first was taken after
    // the miss, when the shared campaign was still the one loaded for the host.
    EXPECT_EQ(link.clientRan.campaigns.size(), 2u);
    EXPECT_EQ(link.clientRan.campaigns.back(), kBattle + " mode 0");
    // Not received; the file once for each time the host's list names it
    // (the battle as campaign, operation and battle), the client taking
    // the first; then the load.
    EXPECT_EQ(link.hostRan.Count("FileXfer"), 3);
    EXPECT_EQ(link.clientSeam.calls, (std::vector<std::string>{"not received", "received", "received"}));
    EXPECT_TRUE(fs::is_directory(link.clientInstall.Path() / "game"));
    EXPECT_TRUE(fs::is_directory(link.clientInstall.Path() / "game" / "battles"));
    EXPECT_EQ(Link::Get(link.clientInstall, kBattle), file);
    // The host never asks, and its copy of the transfer writes nothing.
    EXPECT_TRUE(link.hostSeam.received);
    EXPECT_EQ(Link::Get(link.hostInstall, kBattle), file);
    EXPECT_TRUE(link.clientSeam.shown.empty());
}

// The client's battle differs from the host's in a way the one-byte
// checksum does not see (two values swapped: the same bytes in another
// order): the hash does. The client asks for the host's file and plays it.
TEST_F(SetUpEvents, AFileWithTheSameChecksumButOtherBytesIsAskedForAndReplaced) {
    const std::string file = BattleText();
    std::string swapped = file;
    // Both strings are 16 characters long and differ just in the order of the last two digits. The
    // length of the file and its XOR therefore stay as they were, and the hash is left as the one
    // thing that differs.
    const size_t at = swapped.find("POINT_VALUE = 50");
    ASSERT_NE(at, std::string::npos);
    swapped.replace(at, 16, "POINT_VALUE = 05");
    // Guards the premise: if the checksums differed, the request would come from them and the test
    // would say nothing about the hash.
    ASSERT_EQ(XorOf(swapped), XorOf(file));
    Link link;
    Link::Put(link.hostInstall, kBattle, file);
    Link::Put(link.clientInstall, kBattle, swapped);
    Link::Inside(link.hostInstall, [] {
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(kBattle.c_str()), 0));
    });
    ASSERT_TRUE(QV_GameSystem::TheCampaign);
    link.Send(link.host, new ScenarioData(options));
    EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 1);
    EXPECT_EQ(link.hostRan.Count("FileXfer"), 3);
    // The client's own version is gone: a stock battle that differs is replaced, in contrast to a
    // battle in the player's custom folder, which is kept.
    EXPECT_EQ(Link::Get(link.clientInstall, kBattle), file);
    EXPECT_EQ(link.clientSeam.calls, (std::vector<std::string>{"not received", "received", "received"}));
    EXPECT_TRUE(link.clientSeam.shown.empty());
}

// A battle larger than a transfer holds (256 KB): the host cannot answer
// the client's request, so it sends nothing and both machines end their
// sessions saying the data files do not match.
TEST_F(SetUpEvents, AFileTooLargeToSendEndsBothSessionsAsAMismatch) {
    Link link;
    // The loop adds lines of 2 + 62 + 2 = 66 bytes until the size passes 262,144, so the file ends
    // up at most 66 bytes over. The host still loads it, which shows that the limit belongs to the
    // transfer and not to the loader.
    std::string file = BattleText();
    while (file.size() <= 262144) file += "# " + std::string(62, 'x') + "\r\n";
    Link::Put(link.hostInstall, kBattle, file);
    Link::Inside(link.hostInstall, [] {
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(kBattle.c_str()), 0));
    });
    ASSERT_TRUE(QV_GameSystem::TheCampaign);
    win::DebugOutputCapture log;
    link.Send(link.host, new ScenarioData(options));
    // The request did reach the host and was executed there, so the lack of transfers is the
    // host's answer and not a request that got lost.
    EXPECT_EQ(link.hostRan.Count("EventFileMissing"), 1);
    EXPECT_EQ(link.hostRan.Count("FileXfer"), 0);
    const std::vector<std::string> mismatch{"Data files do not match.  The game will abort."};
    EXPECT_EQ(link.hostSeam.shown, mismatch);
    EXPECT_EQ(link.clientSeam.shown, mismatch);
    EXPECT_FALSE(link.host.IsSessionActive());
    EXPECT_FALSE(link.client.IsSessionActive());
    // The refusal must not leave an empty or partial battle on the client, which a later game
    // could take for the real one.
    EXPECT_FALSE(fs::exists(link.clientInstall.Path() / Real(kBattle)));
}

TEST_F(SetUpEvents, AHostWithoutTheFileClearsTheFlagAndAsksNobody) {
    Link link;
    Link::Put(link.clientInstall, kBattle, BattleText());
    // Raised beforehand because the seam starts with false; otherwise a host that never touched
    // the flag would pass as well.
    link.hostSeam.received = true;
    // The name, checksum and hash are given by hand, since the host has neither the file nor a
    // campaign to take them from. They match the client's file, so the client loads and the host
    // does not.
    link.Send(link.host, new ScenarioData(Block(), String(kBattle.c_str()), XorOf(BattleText()), HashOf(kBattle, BattleText())));
    EXPECT_FALSE(link.hostSeam.received);
    EXPECT_TRUE(link.clientSeam.received);
    EXPECT_EQ(link.hostRan.Count("EventFileMissing"), 0);
}

// These functions work on the text of the path alone, so the test needs no fixture, no folders and
// no group types.
TEST(ScenarioPaths, AKindIsAFolderWithItsExtensionInAnyCaseAroundAPlainPrintableName) {
    using K = QV_Net::ScenarioFileKind;
    // Where a hex escape is followed by the letter b, the literal is split in two: "\x01b" would
    // be read as the single character 0x1B. The row with the NUL gives its length, 20, as a string
    // built from the bare literal would stop at the NUL and test a different path.
    const struct {
        const char* name;
        std::string path;
        K kind;
    } cases[] = {
        {"a stock battle", "game\\battles\\x.btl", K::Battle},
        {"a battle in capitals", "GAME\\BATTLES\\X.BTL", K::Battle},
        {"a battle in mixed case", "Game\\Battles\\St Clair.Btl", K::Battle},
        {"the player's battle", "game\\save\\custombattles\\MyBattle.btl", K::CustomBattle},
        {"the player's folder in mixed case", "GAME\\Save\\CustomBattles\\c.BTL", K::CustomBattle},
        {"an operation", "game\\operations\\o.op", K::Operation},
        {"an operation in capitals", "GAME\\OPERATIONS\\O.OP", K::Operation},
        {"a campaign", "game\\campaigns\\normandy.cpn", K::Campaign},
        {"a campaign in mixed case", "Game\\Campaigns\\Normandy.CPN", K::Campaign},
        {"a name of one character", "game\\battles\\a.btl", K::Battle},
        // Where a path leads out of the folders or below them.
        {"climbing out", "..\\x.btl", K::None},
        {"climbing out of a folder", "game\\battles\\..\\..\\x.btl", K::None},
        {"the parent as the name", "game\\battles\\..", K::None},
        {"absolute", "/etc/x.btl", K::None},
        {"absolute with a backslash", "\\game\\battles\\x.btl", K::None},
        {"a drive", "C:\\game\\battles\\x.btl", K::None},
        {"a drive in the name", "game\\battles\\C:x.btl", K::None},
        {"a folder below", "game\\battles\\a\\b.btl", K::None},
        {"slashes", "game/battles/x.btl", K::None},
        {"a slash in the name", "game\\battles\\a/b.btl", K::None},
        {"a doubled separator", "game\\battles\\\\x.btl", K::None},
        {"the save folder", "game\\save\\x.btl", K::None},
        {"no folder", "x.btl", K::None},
        {"a folder that only starts the same", "game\\battlesx.btl", K::None},
        {"empty", "", K::None},
        {"the folder alone", "game\\battles\\", K::None},
        // Hidden, unprintable and badly formed names.
        {"hidden", "game\\battles\\.hidden.btl", K::None},
        {"the extension alone", "game\\battles\\.btl", K::None},
        {"a leading space", "game\\battles\\ x.btl", K::None},
        {"a trailing space", "game\\battles\\x.btl ", K::None},
        {"a trailing dot", "game\\battles\\x.btl.", K::None},
        {"a control character", std::string("game\\battles\\a\x01" "b.btl"), K::None},
        {"a tab", "game\\battles\\a\tb.btl", K::None},
        {"a line break", "game\\campaigns\\a\nb.cpn", K::None},
        {"a delete", "game\\battles\\a\x7F" "b.btl", K::None},
        {"a byte above 127", "game\\battles\\caf\xE9.btl", K::None},
        {"a NUL", std::string("game\\battles\\a\0b.btl", 20), K::None},
        {"a wildcard", "game\\battles\\*.btl", K::None},
        {"a pipe", "game\\battles\\a|b.btl", K::None},
        // Other extensions, and a folder with another kind's extension.
        {"a program", "game\\battles\\x.exe", K::None},
        {"a battle hiding a program", "game\\battles\\x.btl.exe", K::None},
        {"a save", "game\\save\\custombattles\\x.sav", K::None},
        {"a custom battle's forces", "game\\save\\custombattles\\x.scn", K::None},
        {"no extension", "game\\battles\\x", K::None},
        {"an operation among the battles", "game\\battles\\x.op", K::None},
        {"a campaign among the operations", "game\\operations\\x.cpn", K::None},
        {"a battle among the campaigns", "game\\campaigns\\x.btl", K::None},
        {"a campaign among the player's battles", "game\\save\\custombattles\\x.cpn", K::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QV_Net::ScenarioFileKindOf(c.path), c.kind);
    }
    // What each game mode loads.
    const struct {
        K kind;
        bool modes[4];
    } modes[] = {
        {K::Battle, {true, false, false, false}},     {K::CustomBattle, {true, false, false, false}},
        {K::Operation, {false, true, false, false}},  {K::Campaign, {false, false, true, false}},
        {K::None, {false, false, false, false}},
    };
    for (const auto& m : modes)
        for (int32_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(QV_Net::IsScenarioOfMode(m.kind, mode), m.modes[mode]);
            EXPECT_FALSE(QV_Net::IsScenarioOfMode(m.kind, -1));
        }
}

// Neither a bad path nor a good one of the wrong kind may lead to a request: the client gives its
// error and leaves the session straight away, although the host has a campaign loaded and could
// answer.
TEST_F(SetUpEvents, ANameOutsideTheScenarioFoldersOrNotOfTheModesKindEndsTheClientsSession) {
    const struct {
        const char* name;
        std::string path;
        int32_t mode;
        int requests;
    } cases[] = {
        {"a climbing path", "..\\x.btl", 0, 0},
        {"an absolute path", "/etc/passwd", 0, 0},
        {"another extension", "game\\battles\\x.exe", 0, 0},
        {"mode 3", kBattle, 3, 0},
        {"a battle as an operation", kBattle, 1, 0},
        {"a campaign as a battle", "game\\campaigns\\x.cpn", 0, 0},
        {"an operation as a campaign", "game\\operations\\x.op", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Link::Put(link.hostInstall, kBattle, BattleText());
        Link::Put(link.clientInstall, kBattle, BattleText());
        Link::Inside(link.hostInstall, [] {
            QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(kBattle.c_str()), 0));
        });
        // The event is read from bytes, as it would arrive from the wire, and the assertion after
        // it shows that the reader accepts these names. The refusal therefore has to happen when
        // the client executes the event.
        Ref<ScenarioData> data = net_test::ReadBack<ScenarioData>(ScenarioBytes(c.mode, c.path, XorOf(BattleText()), HashOf(kBattle, BattleText())));
        ASSERT_TRUE(data);
        win::DebugOutputCapture log;
        link.Send(link.host, data.Get());
        EXPECT_EQ(link.clientRan.Count("EventFileMissing"), c.requests);
        // The path is quoted as it was sent, not resolved or shortened. The message appears once,
        // and the host, which executes the same event, is shown nothing.
        EXPECT_EQ(link.clientSeam.shown, std::vector<std::string>{"Error! Unable to open or locate file: " + c.path});
        EXPECT_FALSE(link.clientSeam.received);
        EXPECT_FALSE(link.client.IsSessionActive());
        EXPECT_TRUE(link.hostSeam.shown.empty());
    }
}

// Skips the set-up and puts the client directly into the state of having asked, then sends one
// transfer per row. Each row shows either the one file written or a drop that leaves the client's
// folder as it was.
TEST_F(SetUpEvents, OnlyTransfersTheClientAskedForUnderTheScenarioFoldersAndUpTo256KAreWritten) {
    // 300,000 bytes is above the limit of 256 * 1024 = 262,144. The content is a plain repeated
    // letter, so size is the only reason to refuse it under a path that another row shows to be
    // accepted.
    const std::string big(300000, 'b');
    const std::string mine = "my own battle";
    TempFolder outside;
    const struct {
        const char* name;
        std::string path;
        std::string data;
        bool asked;
        const char* written;  // real path under the client installation, or null
        const char* held;     // a file the client holds beforehand (real path), or null
    } cases[] = {
        {"asked for", kBattle, "abc", true, "game/battles/x.btl", nullptr},
        {"a zero-length file", "game\\operations\\e.op", "", true, "game/operations/e.op", nullptr},
        {"a custom battle, extension in capitals", "game\\save\\custombattles\\c.BTL", "c", true,
         "game/save/custombattles/c.BTL", nullptr},
        {"a folder in capitals, none there", "GAME\\Save\\CustomBattles\\c.btl", "c", true,
         "GAME/Save/CustomBattles/c.btl", nullptr},
        // The name goes where the resolver finds the folders there.
        {"a stock battle in capitals", "GAME\\BATTLES\\X.BTL", "abc", true, "game/battles/x.btl",
         "game/battles/x.btl"},
        {"the player's battle in other bytes", "GAME\\SAVE\\CUSTOMBATTLES\\MYBATTLE.BTL", "abc", true, nullptr,
         "game/save/custombattles/MyBattle.btl"},
        {"not asked for", kBattle, "abc", false, nullptr, nullptr},
        {"climbing", "..\\x.btl", "abc", true, nullptr, nullptr},
        {"another extension", "game\\battles\\x.exe", "abc", true, nullptr, nullptr},
        {"another kind's extension", "game\\battles\\x.cpn", "abc", true, nullptr, nullptr},
        {"absolute", "/etc/x.btl", "abc", true, nullptr, nullptr},
        {"absolute into a folder", outside.File("x.btl"), "abc", true, nullptr, nullptr},
        {"a drive", "C:\\x.btl", "abc", true, nullptr, nullptr},
        {"a folder below", "game\\battles\\a\\b.btl", "abc", true, nullptr, nullptr},
        {"300,000 bytes", kBattle, big, true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        if (c.held) Link::Put(link.clientInstall, c.held, mine);
        // The key is entered for each row, even for the one not asked for. That row differs in the
        // request count alone, so it shows that a listed name is not enough while no request is
        // open.
        link.client.GetHandShakes().FilesRequested = c.asked ? 1 : 0;
        link.client.GetHandShakes().FilesAsked = {QV_Net::ScenarioPathKey(c.path)};
        Ref<FileXfer> transfer = net_test::ReadBack<FileXfer>(FileBytes(c.path, c.data));
        ASSERT_TRUE(transfer);
        // The reader hands over the full data, the 300,000 bytes included. The limit is therefore
        // applied when the transfer is executed, not while it is read.
        EXPECT_EQ(transfer->GetData().size(), c.data.size());
        win::DebugOutputCapture log;
        link.Send(link.host, transfer.Get());
        // A refused transfer still counts as executed, so this proves that it reached the client
        // and that an untouched folder is the client's decision.
        ASSERT_EQ(link.clientRan.Count("FileXfer"), 1);
        if (c.written) {
            // Needed beside the comparison of contents: for the file of zero length, Get returns
            // an empty string whether the file exists or not.
            EXPECT_TRUE(fs::is_regular_file(link.clientInstall.Path() / c.written));
            EXPECT_EQ(Link::Get(link.clientInstall, c.written), c.data);
            EXPECT_TRUE(link.clientSeam.received);
        } else {
            EXPECT_FALSE(link.clientSeam.received);
            // A drop also has to leave a line in the log, or a refusal could not be told from a
            // transfer that quietly failed.
            EXPECT_NE(log.Text().find("dropped"), std::string::npos);
            // With a file held beforehand the folder cannot be empty, so the held file's content
            // is checked in its place. In the row for the player's battle the names differ only in
            // case, and the player's version must survive.
            if (c.held) {
                EXPECT_EQ(Link::Get(link.clientInstall, c.held), mine);
            } else {
                // Nothing at all was made in the installation.
                EXPECT_TRUE(fs::is_empty(link.clientInstall.Path()));
            }
            // The absolute path of one row points into this folder, so a client that followed it
            // would leave a file here.
            EXPECT_TRUE(fs::is_empty(outside.Path()));
            EXPECT_FALSE(fs::exists("/etc/x.btl"));
        }
        // One file in the client's installation at most, and the host's
        // copy writes nothing.
        size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(link.clientInstall.Path()))
            files += entry.is_regular_file();
        EXPECT_LE(files, 1u);
        EXPECT_TRUE(fs::is_empty(link.hostInstall.Path()));
    }
}

// A host that answers the client's request with transfers of its own
// ahead of the set-up: of the player's files, hidden and control-character
// names, names in other cases and repeats of the one asked for.
class Answering : public QV_Net::NetObserver {
public:
    // The list is passed by value and moved in, so it belongs to this object. The host and the
    // inner observer are held by reference and have to outlive it.
    Answering(NetManager& host, Ran& ran, std::vector<std::pair<std::string, std::string>> extra)
        : host_(host), ran_(ran), extra_(std::move(extra)) {}
    // Takes the place of the host's usual observer and passes each event on first. That keeps the
    // counts right and makes the last entry in classes the event just executed, which the next
    // line relies on.
    void OnEventExecuted(const Event& event) override {
        ran_.OnEventExecuted(event);
        if (ran_.classes.back() != "EventFileMissing") return;
        for (const auto& [path, data] : extra_) {
            // Built from bytes, so a path that the host's own code might not send can still be put
            // on the wire.
            Ref<FileXfer> transfer = net_test::ReadBack<FileXfer>(FileBytes(path, data));
            host_.Enqueue(transfer.Get());
        }
    }
    void OnFrameExecuted(int64_t) override {}

private:
    NetManager& host_;
    Ran& ran_;
    std::vector<std::pair<std::string, std::string>> extra_;
};

// Fourteen unwanted transfers travel along with the answer to a proper request. Being in the
// middle of a request must not open the client to anything but the file it asked for.
TEST_F(SetUpEvents, TransfersTheClientDidNotAskForWriteNothingAndReplaceNothing) {
    const std::string asked = "game\\battles\\stclair.btl";
    const std::string mine = "game\\save\\custombattles\\MyBattle.btl";
    const std::string stock = "game\\campaigns\\normandy.cpn";
    const std::string junk = "twenty bytes of junk";
    const std::vector<std::pair<std::string, std::string>> extra = {
        {mine, junk},
        {stock, junk},
        {"game\\save\\custombattles\\mybattle.btl", junk},
        {asked, junk},
        {"GAME\\BATTLES\\STCLAIR.BTL", junk},
        {"game\\battles\\other.btl", junk},
        {"game\\battles\\.btl", junk},
        {"game\\battles\\.hidden.btl", junk},
        {"game\\battles\\ lead.btl", junk},
        {std::string("game\\battles\\a\x01" "b.btl"), junk},
        {"game\\battles\\tab\there.btl", junk},
        {"game\\battles\\line\nbreak.btl", junk},
        {std::string("game\\battles\\high\xE9.btl"), junk},
        {"GAME\\Battles\\new.btl", junk},
    };
    Link link;
    Answering answering(link.host, link.hostRan, extra);
    link.host.SetObserver(&answering);
    // The client gets no copy of this battle, which is what causes the request. Its two other
    // files are there as targets that the junk would overwrite.
    Link::Put(link.hostInstall, asked, BattleText());
    Link::Put(link.clientInstall, mine, "my own battle");
    Link::Put(link.clientInstall, stock, "the stock campaign");
    Link::Inside(link.hostInstall, [&asked] {
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(asked.c_str()), 0));
    });
    ASSERT_TRUE(QV_GameSystem::TheCampaign);
    win::DebugOutputCapture log;
    link.Send(link.host, new ScenarioData(options));

    // The one file asked for came once for each of its three entries in
    // the list, whole, and loaded.
    EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 1);
    // 3 + 14 = 17 transfers are executed on the client. One is written and sixteen are dropped,
    // the figure the log is checked for at the end.
    EXPECT_EQ(link.clientRan.Count("FileXfer"), static_cast<int>(3 + extra.size()));
    // Two of the extra transfers carry junk under the name asked for, one of them in capitals.
    // Finding the battle's own text here shows that a later transfer does not replace the one
    // already taken.
    EXPECT_EQ(Link::Get(link.clientInstall, asked), BattleText());
    EXPECT_EQ(link.clientRan.campaigns.back(), asked + " mode 0");
    EXPECT_TRUE(link.clientSeam.shown.empty());
    // Nothing else was written or replaced.
    EXPECT_EQ(Link::Get(link.clientInstall, mine), "my own battle");
    EXPECT_EQ(Link::Get(link.clientInstall, stock), "the stock campaign");
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(link.clientInstall.Path()))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), link.clientInstall.Path()).string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    // The full list also catches a file written under a name nobody thought to look for.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"game/battles/stclair.btl", "game/campaigns/normandy.cpn",
                                               "game/save/custombattles/MyBattle.btl"}));
    // One line in the log for each transfer dropped, the list's own two
    // repeats of the battle among them.
    EXPECT_EQ(Occurrences(log.Text(), "dropped"), extra.size() + 2);
}

// The files the host sends here are partly chosen by the scenario itself. What the client accepts
// has to follow from the kind of file that names another: a campaign brings operations, an
// operation brings battles and a single battle brings nothing further.
TEST_F(SetUpEvents, AHostileListingGetsNoFileOutsideACampaignsOperationsAndAnOperationsBattles) {
    const std::string mine = "game\\save\\custombattles\\MyBattle.btl";
    const std::string stock = "game\\campaigns\\normandy.cpn";
    const std::string other = "game\\save\\custombattles\\other.op";
    const std::string climbing = "..\\outside.btl";
    const std::string junk = "twenty bytes of junk";
    const std::string mineText = "my own battle";
    const std::string stockText = "the stock campaign";
    const std::string battle = "game\\battles\\stclair.btl";
    const std::string operation = "game\\operations\\o.op";
    const std::string campaign = "game\\campaigns\\c.cpn";
    const std::string first = "game\\battles\\a.btl";
    auto quoted = [](const std::string& path) { return "\"" + path + "\""; };
    // Writes an operation's text with one numbered section per battle, counted from 0: two battles
    // give [BATTLE_0] and [BATTLE_1] after a count of 2.
    auto operationOf = [&quoted](const std::vector<std::string>& battles) {
        std::string text = "[BATTLES]\nNUMBER_OF_BATTLES = " + std::to_string(battles.size()) + "\n";
        for (size_t i = 0; i < battles.size(); ++i)
            text += "[BATTLE_" + std::to_string(i) + "]\nFILENAME = " + quoted(battles[i]) + "\n";
        return text;
    };
    // The single battle names files as an operation and as a campaign would.
    const std::string namingBattle = BattleText() + operationOf({mine, stock}) +
                                     "[OPERATIONS]\nNUMBER_OF_OPERATIONS = 2\nOPERATION_0 = " + quoted(mine) +
                                     "\nOPERATION_1 = " + quoted(stock) + "\n";
    // One operation in its proper folder and two in the custom-battle folder. The second of those
    // has an operation's extension, so the extension alone must not be enough.
    const std::string namingCampaign = "[OPERATIONS]\nNUMBER_OF_OPERATIONS = 3\nOPERATION_0 = " + quoted(operation) +
                                       "\nOPERATION_1 = " + quoted(mine) + "\nOPERATION_2 = " + quoted(other) + "\n";
    const std::string goodOperation = operationOf({first});
    // Just the first battle lies in the battles folder. The other two are a custom battle and a
    // campaign, both of which the client also holds as files of its own.
    const std::string namingOperation = operationOf({first, mine, stock});
    using Files = std::vector<std::pair<std::string, std::string>>;
    // The host plays what it holds, so its campaign's list sends every file
    // named; it sends the extra files besides.
    const struct {
        const char* name;
        int32_t mode;
        std::string scenario;
        Files onHost;
        Files extra;
        Files written;  // what the client holds after, besides its own two files
        // The battle row drops its two extras. The campaign row drops the two operations in the
        // wrong folder and one extra, the operation row its two wrong battles and one extra, so 3
        // each. Repeats of a file already taken are not counted here.
        size_t dropped;
        // The battle loads because nothing it names is needed to play it. The other two need files
        // that the client refuses, so they end in an error instead.
        bool loads;
    } cases[] = {
        {"a battle naming files", 0, battle, {{battle, namingBattle}}, {{mine, junk}, {stock, junk}},
         {{battle, namingBattle}}, 2, true},
        {"a campaign naming the custom-battle folder", 2, campaign,
         {{campaign, namingCampaign}, {operation, goodOperation}, {first, BattleText()}, {mine, goodOperation},
          {other, goodOperation}},
         {{stock, junk}},
         {{campaign, namingCampaign}, {operation, goodOperation}, {first, BattleText()}}, 3, false},
        {"an operation naming battles outside the battles folder", 1, operation,
         {{operation, namingOperation}, {first, BattleText()}, {mine, BattleText()}, {stock, BattleText()}},
         {{climbing, junk}},
         {{operation, namingOperation}, {first, BattleText()}}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Answering answering(link.host, link.hostRan, c.extra);
        link.host.SetObserver(&answering);
        for (const auto& [path, text] : c.onHost) Link::Put(link.hostInstall, path, text);
        Link::Put(link.clientInstall, mine, mineText);
        Link::Put(link.clientInstall, stock, stockText);
        const int32_t mode = c.mode;
        const std::string scenario = c.scenario;
        Link::Inside(link.hostInstall, [mode, &scenario] {
            const String name(scenario.c_str());
            // The mode picks the loader, and it has to agree with the mode put into the options
            // below, which is the one the client receives.
            QV_GameSystem::SetCurrentCampaign(mode == 0   ? QV_GameSystem::Campaign::LoadBattle(name, 0)
                                              : mode == 1 ? QV_GameSystem::Campaign::LoadOperation(name, 1)
                                                          : QV_GameSystem::Campaign::LoadCampaign(name, 2));
        });
        ASSERT_TRUE(QV_GameSystem::TheCampaign);
        options.game_mode = c.mode;
        win::DebugOutputCapture log;
        link.Send(link.host, new ScenarioData(options));

        // Asked for once; each file not asked for dropped with a line.
        EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 1);
        // The line for a repeated file contains the word "dropped" as well, so those are taken off
        // to leave the files refused for what they are.
        EXPECT_EQ(Occurrences(log.Text(), "dropped") - Occurrences(log.Text(), "sent again, dropped"), c.dropped)
            << log.Text();
        // A scenario that needs the player's own file as another kind
        // cannot be had.
        EXPECT_EQ(link.clientSeam.received, c.loads);
        if (c.loads) {
            EXPECT_EQ(link.clientRan.campaigns.back(), c.scenario + " mode " + std::to_string(c.mode));
            EXPECT_TRUE(link.clientSeam.shown.empty());
        } else {
            EXPECT_EQ(link.clientSeam.shown,
                      std::vector<std::string>{"Error! Unable to open or locate file: " + c.scenario});
        }
        // The client holds its own files as they were, what the scenario
        // needs of the host's, and nothing else, inside its installation or
        // beside it.
        Files expected = c.written;
        expected.emplace_back(mine, mineText);
        expected.emplace_back(stock, stockText);
        // Comparing the complete sorted lists shows two things at once: that the wanted files have
        // arrived and that no others have.
        std::vector<std::string> want, held;
        for (const auto& [path, text] : expected) {
            want.push_back(Real(path));
            EXPECT_EQ(Link::Get(link.clientInstall, path), text) << path;
        }
        for (const auto& entry : fs::recursive_directory_iterator(link.clientInstall.Path()))
            if (entry.is_regular_file()) held.push_back(fs::relative(entry.path(), link.clientInstall.Path()).string());
        std::sort(want.begin(), want.end());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, want);
        // The extra path "..\outside.btl" would end up right beside the client's folder, where the
        // listing above does not look.
        EXPECT_FALSE(fs::exists(link.clientInstall.Path().parent_path() / "outside.btl"));
        QV_GameSystem::SetCurrentCampaign(nullptr);
    }
}

// Custom battles are the player's own work. If the host's battle has the name of one that the
// client holds with other content, the client neither asks for it nor overwrites its own, and the
// game cannot go on.
TEST_F(SetUpEvents, AHostsBattleThatWouldReplaceTheClientsOwnEndsTheSessionOnBothAsAMismatch) {
    const std::string mine = "game\\save\\custombattles\\MyBattle.btl";
    const std::string mismatch = "Data files do not match.  The game will abort.";
    const struct {
        const char* name;
        // The second name differs from the host's in case alone. On a case-sensitive disk it is
        // another file, but it still has to count as the same battle.
        const char* held;  // the client's own battle of that name (real path), or null
    } cases[] = {
        {"held in other bytes", "game/save/custombattles/MyBattle.btl"},
        {"held under the name in another case", "game/save/custombattles/mybattle.btl"},
        {"not held", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        Link::Put(link.hostInstall, mine, BattleText());
        if (c.held) Link::Put(link.clientInstall, c.held, "my own battle");
        Link::Inside(link.hostInstall, [&mine] {
            QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(mine.c_str()), 0));
        });
        ASSERT_TRUE(QV_GameSystem::TheCampaign);
        win::DebugOutputCapture log;
        link.Send(link.host, new ScenarioData(options));
        if (c.held) {
            // Nothing asked or sent; both machines told and out of the
            // session; the player's battle as it was.
            EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 0);
            EXPECT_EQ(link.hostRan.Count("FileXfer"), 0);
            EXPECT_EQ(link.hostSeam.shown, std::vector<std::string>{mismatch});
            EXPECT_EQ(link.clientSeam.shown, std::vector<std::string>{mismatch});
            EXPECT_FALSE(link.host.IsSessionActive());
            EXPECT_FALSE(link.client.IsSessionActive());
            EXPECT_FALSE(link.clientSeam.received);
            EXPECT_EQ(Link::Get(link.clientInstall, c.held), "my own battle");
            // The log line quotes the path in the host's spelling, even where the client's file is
            // spelled differently.
            EXPECT_NE(log.Text().find("would replace the player's own battle, refused: " + mine), std::string::npos);
        } else {
            // A battle the player lacks is made, as any scenario file.
            EXPECT_EQ(Link::Get(link.clientInstall, mine), BattleText());
            EXPECT_EQ(link.clientRan.campaigns.back(), mine + " mode 0");
            EXPECT_TRUE(link.clientSeam.shown.empty());
            EXPECT_TRUE(link.hostSeam.shown.empty());
        }
        QV_GameSystem::SetCurrentCampaign(nullptr);
    }
}

// The client asks once, for the campaign, and the answer brings the operation and the battles
// beneath it. The client is given one battle that matches, one operation that does not, and
// nothing for the rest, so each way of handling a transfer occurs.
TEST_F(SetUpEvents, ACampaignAskedForBringsTheFilesItNamesThatTheClientLacksOrHoldsOtherwise) {
    const std::string campaign = "game\\campaigns\\c.cpn";
    const std::string operation = "game\\operations\\o.op";
    const std::string held = "game\\battles\\a.btl";
    const std::string lacked = "game\\battles\\b.btl";
    const std::string campaignText = "[OPERATIONS]\nNUMBER_OF_OPERATIONS = 1\nOPERATION_0 = \"game\\operations\\o.op\"\n";
    std::string operationText = "[BATTLES]\nNUMBER_OF_BATTLES = 2\n";
    // Battle a becomes section 0 and battle b section 1, matching the count of 2 above. The five
    // links of each are set to -1.
    for (const char* battle : {"a", "b"})
        operationText += std::string("\n[BATTLE_") + (battle[0] == 'a' ? "0" : "1") + "]\nFILENAME = \"game\\battles\\" +
                         battle + ".btl\"\nLINK_0 = -1\nLINK_1 = -1\nLINK_2 = -1\nLINK_3 = -1\nLINK_4 = -1\n";
    // Differs from the first battle's text, so content that ended up under the other battle's name
    // would be noticed.
    const std::string lackedText = BattleText() + "# the second battle\n";
    Link link;
    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {campaign, campaignText}, {operation, operationText}, {held, BattleText()}, {lacked, lackedText}})
        Link::Put(link.hostInstall, path, text);
    // The first file equals the host's and can stay; the second has other content and has to be
    // replaced, although a file of that name is already there.
    Link::Put(link.clientInstall, held, BattleText());
    Link::Put(link.clientInstall, operation, "an older operation");
    Link::Inside(link.hostInstall, [&campaign] {
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadCampaign(String(campaign.c_str()), 2));
    });
    ASSERT_TRUE(QV_GameSystem::TheCampaign);
    options.game_mode = 2;
    win::DebugOutputCapture log;
    link.Send(link.host, new ScenarioData(options));

    // The campaign, its operation and two battles, one transfer each. The host sends the battle
    // that the client already has too, and it is the client that finds it need not be written.
    EXPECT_EQ(link.hostRan.Count("FileXfer"), 4);
    // The line break is part of the text searched for, so the path has to end there and a longer
    // path would not match.
    for (const std::string& path : {campaign, operation, lacked})
        EXPECT_NE(log.Text().find("File transfer written: " + path + "\n"), std::string::npos) << path;
    EXPECT_NE(log.Text().find("File transfer already held: " + held + "\n"), std::string::npos);
    // A file already held is not a refusal, so it must not be reported as one.
    EXPECT_EQ(log.Text().find("dropped"), std::string::npos) << log.Text();
    EXPECT_EQ(Link::Get(link.clientInstall, operation), operationText);
    EXPECT_EQ(Link::Get(link.clientInstall, lacked), lackedText);
    EXPECT_EQ(link.clientRan.campaigns.back(), campaign + " mode 2");
    EXPECT_TRUE(link.clientSeam.shown.empty());
}

// The request is answered but the file cannot be stored, so the second set-up misses as well. The
// client must then stop with the error; asking again would go round without end.
TEST_F(SetUpEvents, AClientThatCannotWriteTheFileGetsTheErrorOnceWithoutASecondRound) {
    Link link;
    Link::Put(link.hostInstall, kBattle, BattleText());
    // A folder stands where the file would go.
    fs::create_directories(link.clientInstall.Path() / "game" / "battles" / "x.btl");
    Link::Inside(link.hostInstall, [] {
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::Campaign::LoadBattle(String(kBattle.c_str()), 0));
    });
    ASSERT_TRUE(QV_GameSystem::TheCampaign);
    win::DebugOutputCapture log;
    link.Send(link.host, new ScenarioData(options));
    // Sixty more rounds give a second request or a repeated message time to appear, so the counts
    // below are final.
    link.Step(60);
    EXPECT_EQ(link.clientRan.Count("EventFileMissing"), 1);
    EXPECT_EQ(link.clientSeam.shown, std::vector<std::string>{"Error! Unable to open or locate file: " + kBattle});
    EXPECT_NE(log.Text().find("Can't create " + kBattle), std::string::npos);
    EXPECT_FALSE(link.clientSeam.received);
    EXPECT_TRUE(fs::is_directory(link.clientInstall.Path() / "game" / "battles" / "x.btl"));
}

// These two events have no fields of their own. Equal bytes show that nothing is written after the
// event part, and the class name in it is enough to get the right type back when reading through
// the base class.
TEST_F(SetUpEvents, TheFileRequestAndTheStepBackCarryTheEventPartAlone) {
    const struct {
        const char* name;
        // Holding both through the base class lets one loop check them; the Ref in each row owns
        // the event made there.
        Ref<Event> made;
        bool clientSendable;
    } cases[] = {
        {"EventFileMissing", new QV_Net::EventFileMissing(1, 12, 1), true},
        {"EventScenarioChange", new QV_Net::EventScenarioChange(0, -1, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected;
        packet_bytes::EventPart(expected, c.name, c.made->GetPhase(), c.made->GetTurn(), c.made->GetPlayer());
        EXPECT_EQ(net_test::WireBytes(c.made.Get()), expected);
        EXPECT_EQ(c.made->IsClientSendable(), c.clientSendable);
        Ref<Event> back = net_test::ReadBack<Event>(expected);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetClassInfo(), c.made->GetClassInfo());
        EXPECT_EQ(back->GetPlayer(), c.made->GetPlayer());
    }
}

// With no campaign there is no list of files to send, but the client is still waiting for an
// answer, so the set-up goes out by itself.
TEST_F(SetUpEvents, AFileRequestWithoutACampaignIsAnsweredByTheSetUpAlone) {
    Link link;
    link.Send(link.client, new QV_Net::EventFileMissing(1, -1, 1));
    EXPECT_EQ(link.hostRan.Count("FileXfer"), 0);
    EXPECT_EQ(link.hostRan.Count("ScenarioData"), 1);
}

TEST_F(SetUpEvents, TheHostsStepBackEmptiesTheListsOnBothAndTakesTheClientToItsLobby) {
    Link link;
    link.Send(link.host, new QV_Net::EventScenarioChange(0, -1, 0));
    EXPECT_EQ(link.hostSeam.calls, std::vector<std::string>{"ClearGroupLists"});
    // The order is part of the check: the lists are emptied first, then the client goes back to
    // its lobby, and the wait message comes last, on top of that screen. The host just empties its
    // lists.
    EXPECT_EQ(link.clientSeam.calls, (std::vector<std::string>{"ClearGroupLists", "ReturnToJoinLobby",
                                                               "ShowWaitWithCancel " + kHostMovedOn}));
    // A client's is dropped at the host.
    Link other;
    other.Send(other.client, new QV_Net::EventScenarioChange(0, -1, 1));
    EXPECT_TRUE(other.hostSeam.calls.empty());
    EXPECT_TRUE(other.clientSeam.calls.empty());
}

// The constructor takes the reserve before the force, but the wire has them the other way round.
// The two lists differ here, so swapping them in either place fails.
TEST_F(SetUpEvents, TheTaskForceCarriesForceThenReserveThenPointsAndOwner) {
    QAI::GroupList reserve, force;
    force.Add(0);
    force.Add(0);
    force.Add(2);
    reserve.Add(1);
    Bytes hand;
    packet_bytes::EventPart(hand, "TaskForceData", 1, -1, 1);
    // The two groups of type 0 were added separately but go out as a single entry with a count of
    // 2, followed by type 2 with a count of 1.
    ListBytes(hand, {{{0, 2, 0}}, {{2, 1, 0}}});
    ListBytes(hand, {{{1, 1, 0}}});
    packet_bytes::Int32(hand, 35);
    packet_bytes::Int32(hand, 1);
    Ref<TaskForceData> made(new TaskForceData(1, reserve, force, 35, 1));
    EXPECT_EQ(net_test::WireBytes(made.Get()), hand);
    EXPECT_EQ(made->GetStreamSize(), static_cast<int32_t>(hand.size()));
    EXPECT_TRUE(made->IsClientSendable());
    Ref<TaskForceData> back = net_test::ReadBack<TaskForceData>(hand);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetForce().GetCount(0), 2);
    EXPECT_EQ(back->GetForce().GetCount(2), 1);
    EXPECT_EQ(back->GetReserve().GetCount(1), 1);
    EXPECT_EQ(back->GetPoints(), 35);
    EXPECT_EQ(back->GetOwner(), 1);
    EXPECT_FALSE(net_test::ReadBack<TaskForceData>(Bytes(hand.begin(), hand.end() - 1)));

    // A list naming type 600 does not read.
    Bytes bad;
    packet_bytes::EventPart(bad, "TaskForceData", 1, -1, 1);
    ListBytes(bad, {{{600, 1, 0}}});
    ListBytes(bad, {});
    packet_bytes::Int32(bad, 35);
    packet_bytes::Int32(bad, 1);
    EXPECT_FALSE(net_test::ReadBack<TaskForceData>(bad));
}

// Neither machine may report the exchange as complete while it has one force only. Each records
// the force of the other player, never its own, and the result must not depend on who was quicker.
TEST_F(SetUpEvents, TheExchangeCompletesOnTheSecondForceInEitherOrder) {
    QAI::GroupList hostForce, clientForce, reserve;
    hostForce.Add(0);
    clientForce.Add(2);
    clientForce.Add(2);
    reserve.Add(1);
    for (bool hostFirst : {true, false}) {
        SCOPED_TRACE(hostFirst ? "host first" : "client first");
        Link link;
        auto sendHost = [&] { link.Send(link.host, new TaskForceData(0, reserve, hostForce, 40, 0)); };
        auto sendClient = [&] { link.Send(link.client, new TaskForceData(1, reserve, clientForce, 15, 1)); };
        if (hostFirst) sendHost();
        else sendClient();
        EXPECT_EQ(link.hostSeam.Count("SetTaskForcesExchanged"), 0);
        EXPECT_EQ(link.clientSeam.Count("SetTaskForcesExchanged"), 0);
        if (hostFirst) sendClient();
        else sendHost();
        // The host receives the client's reserve of 1, force of 2 and 15 points; the client
        // receives 1, 1 and 40. The different numbers show that neither was handed its own force.
        EXPECT_EQ(link.hostSeam.calls,
                  (std::vector<std::string>{"SetRemoteTaskForce 1 2 15", "SetTaskForcesExchanged"}));
        EXPECT_EQ(link.clientSeam.calls,
                  (std::vector<std::string>{"SetRemoteTaskForce 1 1 40", "SetTaskForcesExchanged"}));
        EXPECT_TRUE(link.hostSeam.shown.empty());
        EXPECT_TRUE(link.clientSeam.shown.empty());
    }
}

// Each refused row changes one thing against the accepted first row, so it shows that this one
// value is enough to end the session.
TEST_F(SetUpEvents, AForceNoPlayerCouldChooseEndsTheSessionOnBothMachines) {
    QAI::GroupList reserve, twenty, twentyOne, none;
    for (int i = 0; i < 20; ++i) twenty.Add(0);
    // The copy is taken before the extra group is added, so the other list stays at 20, the
    // largest force accepted.
    twentyOne = twenty;
    twentyOne.Add(1);
    const struct {
        const char* name;
        QAI::GroupList force;
        int32_t points, owner;
        bool refused;
    } cases[] = {
        {"20 groups", twenty, 0, 1, false},
        {"21 groups", twentyOne, 0, 1, true},
        {"no group", none, 0, 1, true},
        {"points -1", twenty, -1, 1, true},
        {"owner 0", twenty, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        win::DebugOutputCapture log;
        link.Send(link.client, new TaskForceData(1, reserve, c.force, c.points, c.owner));
        const std::vector<std::string> lost = c.refused ? std::vector<std::string>{kLost} : std::vector<std::string>{};
        EXPECT_EQ(link.hostSeam.shown, lost);
        EXPECT_EQ(link.clientSeam.shown, lost);
        EXPECT_EQ(link.host.IsSessionActive(), !c.refused);
        EXPECT_EQ(link.client.IsSessionActive(), !c.refused);
        // The accepted force reaches the host with an empty reserve and 0 points, so those two are
        // allowed. A refused one must not be passed on before the session ends.
        EXPECT_EQ(link.hostSeam.Count("SetRemoteTaskForce 0 20 0"), c.refused ? 0 : 1);
    }
}

// One player's wish to go on is not enough: after the first event neither machine has done
// anything, and after the second both act, at the same turn.
TEST_F(SetUpEvents, TheContinueHandShakeCompletesOnBothMachinesAtTheSameTurn) {
    for (bool hostFirst : {true, false}) {
        SCOPED_TRACE(hostFirst ? "host first" : "client first");
        Link link;
        for (NetManager* m : {&link.host, &link.client}) m->SetPhase(5);
        NetManager& first = hostFirst ? link.host : link.client;
        NetManager& second = hostFirst ? link.client : link.host;
        const int32_t firstPlayer = hostFirst ? 0 : 1;
        // The turn is asked of the sending manager at the moment of sending. By the second call
        // the session has moved on by the 60 rounds of the first, so a turn stored earlier would
        // be out of date.
        link.Send(first, new QV_Net::EventContinueOp(5, first.GetNextFrameTurn(), firstPlayer));
        EXPECT_TRUE(link.hostSeam.calls.empty());
        EXPECT_TRUE(link.clientSeam.calls.empty());
        link.Send(second, new QV_Net::EventContinueOp(5, second.GetNextFrameTurn(), 1 - firstPlayer));
        ASSERT_EQ(link.hostSeam.calls.size(), 1u);
        // The records contain the turn, so equal lists mean equal turns. The turn itself is not
        // fixed by the test.
        EXPECT_EQ(link.hostSeam.calls, link.clientSeam.calls);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // beginning of the record whatever turn follows.
        EXPECT_EQ(link.hostSeam.calls[0].rfind("OnContinueReady at turn ", 0), 0u);
    }
}
