// The replay log: recording, replay files written and read (hand-made
// files included), filling the queues, and running a replay through the
// lock-step frames.
#include "network/replay_log.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/command_run.h"
#include "core/counted_ref.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "network/seed_and_ping.h"

namespace {

using packet_bytes::Bytes;
using QV_AI::SelectList;
using QV_Net::Event;
using QV_Net::Order;
using QV_Net::ReplayLog;
using QV_Util::Ref;

// Checks how recorded orders get into a ReplayLog, out to a file and back, and how a replay feeds
// them to the lock-step frames again. MoveBytes and ReplayFile compose files by hand, so loading
// is tested apart from saving. For the replay itself, RecordOrder notes in g_ran what the
// dispatcher is handed, and FrameCounter notes how long that list is at the end of a frame;
// together they tell which frame ran which order. The ReplayRun fixture sets up the dispatcher,
// the manager and the observer, and takes them down after the test.
const Bytes kHeader = {1, 0, 0, 0, 0, 0, 0, 0};

void WriteBytes(const std::string& path, const Bytes& bytes) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. Opening also
    // empties an existing file, so a loop can reuse one name.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
    // A file that can't be opened reads as no bytes, which makes the comparison with an expected
    // file fail.
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A move with no groups, as the wire carries it.
Bytes MoveBytes(int32_t phase, int64_t turn, int32_t player, int32_t kind, float x, float z) {
    return packet_bytes::PointOrder("OrderMove", phase, turn, player, {}, -1, -1, 0, kind, x, 0.0f, z);
}

Bytes ReplayFile(const std::vector<Bytes>& objects) {
    // Eight header bytes, then the objects back to back, with no count, lengths or separators
    // between them.
    Bytes file = kHeader;
    for (const Bytes& o : objects) packet_bytes::Append(file, o);
    return file;
}

// The cast is unchecked: use it on logs that hold orders, with an index below GetCount. The
// reference lasts as long as something keeps the order alive.
const Order& OrderAt(const ReplayLog& log, int32_t i) { return *static_cast<const Order*>(log.Get(i)); }

Ref<Order> Move(int32_t player, int32_t kind, int64_t turn) {
    Ref<Order> order(new QV_Net::OrderMove(player, SelectList(), kind, 0, Vec3{1.0f, 0.0f, 2.0f}));
    // Replaces the turn the constructor stamped. The phase is left alone and follows the kind: 3
    // gives phase 3, while 0, 1 and 2 give phase 4.
    order->SetTurn(turn);
    return order;
}

class ReplayFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Ok()); }
    std::string File(const std::string& name) const { return folder.File(name); }
    // gtest builds a new fixture for each test, so file names can repeat from one test to another
    // without clashing.
    TempFolder folder;
};

TEST_F(ReplayFiles, AnEmptyLogSavesAsTheHeaderAloneAndLoadsBackEmpty) {
    ReplayLog empty;
    ASSERT_TRUE(empty.Save(File("empty.rpl").c_str()));
    EXPECT_EQ(ReadBytes(File("empty.rpl")), kHeader);

    ReplayLog log;
    // The Ref made here ends with the statement, and the log keeps the order by a reference of its
    // own. Having one order in the log shows that loading an empty file replaces what was there.
    log.Add(Move(0, 1, 30).Get());
    EXPECT_TRUE(log.Load(File("empty.rpl").c_str()));
    EXPECT_EQ(log.GetCount(), 0);
}

TEST_F(ReplayFiles, AFileRefusedByItsHeaderLeavesTheLogAsItWas) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
    };
    // The header is two four-byte words, major then minor, with the low byte first. A major up to
    // 9 and a minor up to 99 pass; 10 and 100 are the first values refused. Fewer than eight bytes
    // are refused too.
    const Case cases[] = {
        {"7 bytes", {1, 0, 0, 0, 0, 0, 0}, false},
        {"nothing", {}, false},
        {"major 10", {10, 0, 0, 0, 0, 0, 0, 0}, false},
        {"major 255", {255, 0, 0, 0, 0, 0, 0, 0}, false},
        {"minor 100", {1, 0, 0, 0, 100, 0, 0, 0}, false},
        {"major 9, minor 99", {9, 0, 0, 0, 99, 0, 0, 0}, true},
        // Only the low bytes of the version words are looked at.
        {"high bytes set", {1, 0xff, 0xff, 0xff, 0, 0xff, 0xff, 0xff}, true},
    };
    for (const Case& c : cases) {
        const std::string path = File("case.rpl");
        WriteBytes(path, c.bytes);
        ReplayLog log;
        Ref<Order> a = Move(0, 1, 30);
        Ref<Order> b = Move(1, 2, 40);
        log.Add(a.Get());
        log.Add(b.Get());
        EXPECT_EQ(log.Load(path.c_str()), c.accepted) << c.what;
        if (c.accepted) {
            // An accepted header with nothing after it is a valid empty log, so the two orders are
            // gone.
            EXPECT_EQ(log.GetCount(), 0) << c.what;
        } else {
            ASSERT_EQ(log.GetCount(), 2) << c.what;
            // Compares addresses: the log must still hold the very objects it had, which means the
            // header is judged before the log is emptied.
            EXPECT_EQ(log.Get(0), a.Get()) << c.what;
            EXPECT_EQ(log.Get(1), b.Get()) << c.what;
        }
    }
    ReplayLog log;
    Ref<Order> a = Move(0, 1, 30);
    log.Add(a.Get());
    // A file that can't be opened counts as refused as well and leaves the log alone.
    EXPECT_FALSE(log.Load(File("missing.rpl").c_str()));
    EXPECT_EQ(log.GetCount(), 1);
}

// An object that can't be read ends the loading, but what came before it is kept and Load returns
// true. A true result therefore doesn't say that the whole file was read.
TEST_F(ReplayFiles, ReadingStopsAtAnUnknownClassOrAnOrderWithANaNAndStillSucceeds) {
    Bytes unknown;
    packet_bytes::EventPart(unknown, "NoSuchEvent", 4, 10, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes third;
    };
    const Case cases[] = {{"unknown class", unknown}, {"NaN position", MoveBytes(4, 50, 0, 0, nan, 3.0f)}};
    for (const Case& c : cases) {
        // The fourth order is sound, yet it must not appear: objects carry no length in the file,
        // so there is no way to step over the bad third one.
        WriteBytes(File("cut.rpl"), ReplayFile({MoveBytes(4, 30, 0, 1, 10.0f, 20.0f), MoveBytes(3, 40, 1, 3, 5.0f, 6.0f),
                                                c.third, MoveBytes(4, 60, 0, 2, 7.0f, 8.0f)}));
        ReplayLog log;
        EXPECT_TRUE(log.Load(File("cut.rpl").c_str())) << c.what;
        ASSERT_EQ(log.GetCount(), 2) << c.what;
        EXPECT_EQ(OrderAt(log, 0).GetTurn(), 30) << c.what;
        EXPECT_EQ(OrderAt(log, 0).GetMode(), 1) << c.what;
        EXPECT_EQ(OrderAt(log, 1).GetPhase(), 3) << c.what;
        EXPECT_EQ(OrderAt(log, 1).GetTurn(), 40) << c.what;
        EXPECT_EQ(OrderAt(log, 1).GetPlayer(), 1) << c.what;
        EXPECT_EQ(static_cast<const QV_Net::PointOrder&>(OrderAt(log, 1)).GetPosition().z, 6.0f) << c.what;
    }
}

TEST_F(ReplayFiles, ASavedLogIsItsOrdersBackToBackAndLoadsWithTheirStamps) {
    ReplayLog log;
    SelectList two;
    two.Add(3);
    two.Add(8);
    Ref<Order> move(new QV_Net::OrderMove(0, two, 3, 0, Vec3{4.0f, 5.0f, 6.0f}));
    Ref<Order> attack(new QV_Net::OrderAttackGroup(1, two, 1, 1, 12));
    Ref<Order> support(new QV_Net::OrderSupport(0, 2, 0, Vec3{-1.0f, 0.0f, 9.5f}));
    // Above 2^32, so that both words of the turn have to be saved and loaded.
    move->SetTurn(0x200000005LL);
    attack->SetTurn(70);
    // Kind 2 would stamp phase 4. Setting 3 shows that loading takes the phase from the file and
    // doesn't work it out from the kind again.
    support->SetPhase(3);
    for (Order* o : {move.Get(), attack.Get(), support.Get()}) ASSERT_TRUE(log.Add(o));
    ASSERT_TRUE(log.Save(File("three.rpl").c_str()));

    Bytes expected = kHeader;
    for (Order* o : {move.Get(), attack.Get(), support.Get()})
        packet_bytes::Append(expected, QV_Net::Packet(o).GetBytes());
    EXPECT_EQ(ReadBytes(File("three.rpl")), expected);

    ReplayLog back;
    ASSERT_TRUE(back.Load(File("three.rpl").c_str()));
    ASSERT_EQ(back.GetCount(), 3);
    const int32_t phases[] = {3, 4, 3};
    // The last turn is 0 because the support order was made with no manager to stamp it and was
    // not given a turn afterwards.
    const int64_t turns[] = {0x200000005LL, 70, 0};
    const int32_t players[] = {0, 1, 0};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(OrderAt(back, i).GetPhase(), phases[i]) << i;
        EXPECT_EQ(OrderAt(back, i).GetTurn(), turns[i]) << i;
        EXPECT_EQ(OrderAt(back, i).GetPlayer(), players[i]) << i;
    }
    EXPECT_EQ(static_cast<const QV_Net::OrderAttackGroup&>(OrderAt(back, 1)).GetTargetGroup(), 12);
    EXPECT_EQ(OrderAt(back, 1).GetSelection().GetCount(), 2);
}

TEST_F(ReplayFiles, TheArchiveToolPrintsAReplayFile) {
    Bytes attack;
    // The tool prints the turn as one decimal number: high word 1 and low word 2 give 4294967296 +
    // 2 = 4294967298.
    packet_bytes::EventPart(attack, "OrderAttackGroup", 4, 0x100000002LL, 1);
    packet_bytes::Selection(attack, {3, 8}, 8, -1);
    attack.push_back(1);
    packet_bytes::Int32(attack, 1);
    packet_bytes::Int32(attack, 12);
    WriteBytes(File("two.rpl"), ReplayFile({MoveBytes(3, 30, 0, 3, 2.5f, -4.0f), attack}));
    // The tool is run from the tools folder beside the demo game's, so it has to be built before
    // this test can pass.
    const std::filesystem::path tool = DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive";
    const CommandRun run = RunCommand(tool.string() + " dump " + File("two.rpl"));
    EXPECT_EQ(run.status, 0) << run.output;
    // The dump starts with the first order and prints nothing for the header. An empty selection
    // still gets its groups line, with no numbers after it.
    EXPECT_EQ(run.output,
              "OrderMove \"\"\n  phase 3\n  turn 30\n  player 0\n"
              "  SelectList \"\"\n    groups\n    primary_group -1\n    selected_soldier -1\n"
              "  append 0\n  kind 3\n  x 2.5\n  y 0\n  z -4\n"
              "OrderAttackGroup \"\"\n  phase 4\n  turn 4294967298\n  player 1\n"
              "  SelectList \"\"\n    groups 3 8\n    primary_group 8\n    selected_soldier -1\n"
              "  append 1\n  kind 1\n  target_group 12\n");
}

TEST(ReplayLogAdd, RecordsAnEventOnceAndRefusesNull) {
    ReplayLog log;
    Ref<Order> order = Move(0, 1, 10);
    EXPECT_TRUE(log.Add(order.Get()));
    // The same object is refused a second time, so an order can't be replayed twice from one
    // recording.
    EXPECT_FALSE(log.Add(order.Get()));
    EXPECT_FALSE(log.Add(nullptr));
    EXPECT_EQ(log.GetCount(), 1);
    // One reference is the local Ref and one is the log's; the refused second Add took none.
    EXPECT_EQ(order->GetRefCount(), 2);
}

TEST_F(ReplayFiles, FillingAQueueEmptiesItAndPushesTheOrdersAndAnythingElseRefusesTheFile) {
    WriteBytes(File("orders.rpl"),
               ReplayFile({MoveBytes(4, 30, 0, 1, 1.0f, 2.0f), MoveBytes(4, 40, 1, 2, 3.0f, 4.0f)}));
    ReplayLog log;
    QV_Net::EventQueue queue;
    // An order already waiting in the queue: the count of 2 below, and not 3, shows that the queue
    // is emptied before it is filled.
    queue.Push(Move(0, 0, 5).Get());
    ASSERT_TRUE(log.LoadAndFill(File("orders.rpl").c_str(), queue));
    EXPECT_EQ(log.GetCount(), 2);
    ASSERT_EQ(queue.Count(), 2);
    // The queue and the log share the same objects; filling makes no copies.
    EXPECT_EQ(queue.Get(0), log.Get(0));
    EXPECT_EQ(queue.Get(1), log.Get(1));

    // A log holds orders only: a seed, a ping or a frame refuses the file
    // unbuilt, and a failed load leaves the queue alone.
    Bytes frame = packet_bytes::FrameHead("HostFrame", 1);
    packet_bytes::Append(frame, MoveBytes(4, 20, 0, 1, 1.0f, 1.0f));
    // Another event class is treated differently from an unknown one: the unknown class ends the
    // reading with success, while a seed, a ping or a frame fails the load. The frame is refused
    // even though the one event inside it is an order.
    for (const Bytes& other : {packet_bytes::Seed(77), packet_bytes::Ping(1), frame}) {
        WriteBytes(File("mixed.rpl"), ReplayFile({MoveBytes(4, 30, 0, 1, 1.0f, 2.0f), other}));
        EXPECT_FALSE(log.LoadAndFill(File("mixed.rpl").c_str(), queue));
        // Here the log doesn't keep its former contents, as it does when the header is refused:
        // the good order ahead of the foreign event is dropped as well.
        EXPECT_EQ(log.GetCount(), 0);
        // These are the two orders from the successful load above.
        EXPECT_EQ(queue.Count(), 2);
    }
    EXPECT_FALSE(log.LoadAndFill(File("missing.rpl").c_str(), queue));
    EXPECT_EQ(queue.Count(), 2);
}

// The order events the dispatcher is handed, with the frame they ran in.
struct Ran {
    // Serves for comparing addresses; the stamps beside it are copied at the moment the order
    // runs.
    const Event* event;
    int32_t phase;
    int64_t turn;
    int32_t player;
};
// Shared by RecordOrder, which appends, and FrameCounter, which reads the length. It outlives a
// single test, so SetUp has to clear it.
std::vector<Ran> g_ran;

uint8_t RecordOrder(Order* order) {
    g_ran.push_back({order, order->GetPhase(), order->GetTurn(), order->GetPlayer()});
    return 1;
}

class FrameCounter : public QV_Net::NetObserver {
public:
    void OnEventExecuted(const Event&) override {}
    // The count is a running total since g_ran was last cleared: {10, 0} and then {20, 3} means
    // that the three orders ran in the second frame.
    void OnFrameExecuted(int64_t frameTurn) override { frames.push_back({frameTurn, g_ran.size()}); }
    // Each frame's turn and the orders run by its end.
    std::vector<std::pair<int64_t, size_t>> frames;
};

class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        g_ran.clear();
        QV_Net::SetOrderDispatcherForTest(RecordOrder);
        // TheNetManager is used from the next line on, so Init has to come before the settings.
        QV_Net::Init();
        TheNetManager->SetPhase(4);
        TheNetManager->StartTurnClock();
        TheNetManager->SetBattleClockRunning(true);
        // The counter is a member of the fixture, which outlives TearDown, so the manager is shut
        // down before its observer goes away.
        TheNetManager->SetObserver(&counter);
    }
    void TearDown() override {
        QV_Net::Shutdown();
        QV_Net::SetOrderDispatcherForTest(nullptr);
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) TheNetManager->Update();
    }
    FrameCounter counter;
};

TEST_F(ReplayRun, TheRecordedOrdersRunInTheNextFrameFilledInRecordedOrderWithTheirStamps) {
    // Three orders issued at different moments of a battle, restamped as
    // their creators do, each run once as it was issued.
    std::vector<const Event*> issued;
    const int64_t stamps[] = {10, 25, 41};
    const int32_t players[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        // Twelve updates are more than one frame of ten turns, so the three orders go into
        // different frames the first time. The replay must bring them together in one.
        Run(12);
        // The kinds 0, 1 and 2 all stamp phase 4, the phase the manager is in, so the orders run
        // during this part too.
        Ref<Order> order = Move(players[i], i, stamps[i]);
        TheNetManager->EnqueueAndRecord(order.Get());
        issued.push_back(order.Get());
    }
    Run(25);
    ASSERT_EQ(g_ran.size(), 3u);
    ASSERT_EQ(TheNetManager->GetReplayLog().GetCount(), 3);

    // The command comes right after a frame ran (none filled yet), then
    // again one tick later, when the next frame is already filled.
    for (int frameFilled = 0; frameFilled < 2; ++frameFilled) {
        // Brings the turn to one ending in 1, just after a frame ran on a turn ending in 0, and
        // then goes one tick further in the second pass. From a turn ending in 5 that is (11 - 5)
        // % 10 = 6 updates; from one ending in 1 it is 0, and from one ending in 0 it is 1.
        Run(static_cast<int>((11 - TheNetManager->GetCurrentTurn() % 10) % 10) + frameFilled);
        ASSERT_EQ(TheNetManager->IsFrameReady(), frameFilled == 1);
        // The turn and the clock must have moved, or the checks for 0 after the command would
        // prove nothing.
        EXPECT_NE(TheNetManager->GetCurrentTurn(), 0);
        EXPECT_NE(TheNetManager->GetGameClock(), 0u);
        // Cleared just before the command, so that the totals noted by the counter start from 0 in
        // both passes.
        g_ran.clear();
        counter.frames.clear();
        ASSERT_TRUE(TheNetManager->RunReplay());
        EXPECT_EQ(TheNetManager->GetCurrentTurn(), 0);
        EXPECT_EQ(TheNetManager->GetNextFrameTurn(), 10);
        EXPECT_EQ(TheNetManager->GetGameClock(), 0u);
        for (int phase : {3, 4}) {
            // In the second pass the phase-3 queue still holds the three orders of the first. A
            // count of 3 instead of 6 shows that the command empties the queues before filling
            // them.
            ASSERT_EQ(TheNetManager->GetQueue(phase).Count(), 3) << phase;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(TheNetManager->GetQueue(phase).Get(i), issued[i]) << phase;
        }

        // Thirty updates from turn 0 reach past turn 20, which covers the frames at 10 and 20 that
        // the two passes need.
        Run(30);
        ASSERT_EQ(g_ran.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(g_ran[i].event, issued[i]);
            EXPECT_EQ(g_ran[i].phase, 4);
            // The orders keep their recorded turns, 10, 25 and 41, although they run together at
            // turn 10 or 20: the turn of the frame decides when they run, not their own.
            EXPECT_EQ(g_ran[i].turn, stamps[i]);
            EXPECT_EQ(g_ran[i].player, players[i]);
        }
        // All three in one frame: the first filled after the command.
        using FrameEnd = std::pair<int64_t, size_t>;
        if (frameFilled == 0) {
            ASSERT_GE(counter.frames.size(), 1u);
            EXPECT_EQ(counter.frames[0], FrameEnd(10, 3));
        } else {
            ASSERT_GE(counter.frames.size(), 2u);
            // This frame was filled, with no orders, before the command. It is kept and still runs
            // at turn 10, so the replayed orders have to wait for the next one.
            EXPECT_EQ(counter.frames[0], FrameEnd(10, 0));
            EXPECT_EQ(counter.frames[1], FrameEnd(20, 3));
        }
        // The phase-3 copies wait for the in-battle screen to empty them.
        EXPECT_EQ(TheNetManager->GetQueue(3).Count(), 3);
    }
}

// Reports a network game through the seam alone, with no active session needed.
class NetworkGameSeam : public QV_Net::SinglePlaySeam {
public:
    bool IsNetworkGame() override { return true; }
    bool IsMultiplayer() override { return true; }
};

TEST(ReplayRunRefused, InATwoPlayerGameNothingChanges) {
    // Two separate grounds for refusal: an active session with a single-player seam, and a seam
    // that reports a network game without a session. Either one has to be enough.
    for (bool session : {false, true}) {
        NetworkGameSeam networkSeam;
        QV_Net::SinglePlaySeam single;
        // The cast gives both branches the common base type. The seams are declared before the
        // manager and so are destroyed after it.
        QV_Net::NetManager manager(session ? static_cast<QV_Net::NetSeam*>(&single) : &networkSeam);
        manager.SetSessionActive(session);
        manager.SetPhase(4);
        manager.StartTurnClock();
        // Five turns on, so that a reset to 0 would be noticed.
        for (int i = 0; i < 5; ++i) manager.AdvanceTurn();
        Ref<Order> order = Move(0, 1, 30);
        // With an order in the log, the refusal can't be put down to having nothing to replay.
        manager.GetReplayLog().Add(order.Get());
        EXPECT_FALSE(manager.RunReplay()) << session;
        EXPECT_EQ(manager.GetQueue(3).Count(), 0) << session;
        EXPECT_EQ(manager.GetQueue(4).Count(), 0) << session;
        EXPECT_EQ(manager.GetCurrentTurn(), 5) << session;
    }
}

TEST(ReplayRecording, AnIssuedOrderIsOneObjectInItsQueueAndTheLog) {
    QV_Net::NetManager manager;
    Ref<Order> deploy = Move(0, QV_Net::OrderMove::kDeploy, 0);
    Ref<Order> march = Move(0, 1, 0);
    // The queue is chosen by the phase stamped on the order: the deployment move goes to queue 3
    // and the march to queue 4, while both go into the one log in the order they were issued.
    manager.EnqueueAndRecord(deploy.Get());
    manager.EnqueueAndRecord(march.Get());
    ASSERT_EQ(manager.GetQueue(3).Count(), 1);
    ASSERT_EQ(manager.GetQueue(4).Count(), 1);
    // Queue and log point to the same object, so restamping an order after it was issued changes
    // what the log saves and replays.
    EXPECT_EQ(manager.GetQueue(3).Get(0), deploy.Get());
    EXPECT_EQ(manager.GetQueue(4).Get(0), march.Get());
    ASSERT_EQ(manager.GetReplayLog().GetCount(), 2);
    EXPECT_EQ(manager.GetReplayLog().Get(0), deploy.Get());
    EXPECT_EQ(manager.GetReplayLog().Get(1), march.Get());
}

}  // namespace
