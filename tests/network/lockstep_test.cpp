// The lock-step net manager: phase queues and frames in single play, and
// two managers talking over an in-process link.
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "network/event.h"
#include "network/frame.h"
#include "network/net_manager.h"
#include "network/net_seam.h"
#include "network/packet.h"
#include "network/link_seam.h"
#include "network/packet_bytes.h"
#include "network/seed_and_ping.h"
#include "network/test_order.h"
#include "win/clock.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::Event;
using QV_Net::NetManager;
using QV_Util::Ref;
using net_test::ByteQueue;
using net_test::LinkSeam;
using net_test::TestOrder;

Bytes BytesOf(const QV_Util::Object& object) {
    QV_Util::Archive archive;
    object.Write(archive);
    Bytes bytes;
    archive.ToBytes(bytes);
    return bytes;
}

// What one manager executed: each event with the turn it ran at, and the
// frames it completed.
class Recorder : public QV_Net::NetObserver {
public:
    struct Executed {
        int64_t turn;
        std::string className;
        int32_t phase;
        int32_t player;
        int32_t tag;  // TestOrder's tag, -1 for others
        int64_t eventTurn;
        Bytes bytes;
    };

    explicit Recorder(const NetManager& manager) : manager_(manager) {}

    void OnEventExecuted(const Event& event) override {
        const auto* order = dynamic_cast<const TestOrder*>(&event);
        events.push_back({manager_.GetCurrentTurn(), event.GetClassInfo()->GetClassName().GetNarrow(), event.GetPhase(),
                          event.GetPlayer(), order ? order->GetTag() : -1, event.GetTurn(), BytesOf(event)});
    }
    void OnFrameExecuted(int64_t frameTurn) override { frames.push_back(frameTurn); }

    // The turn the event with this tag ran at; -1 when it never ran.
    int64_t TurnOf(int32_t tag) const {
        for (const Executed& e : events)
            if (e.tag == tag) return e.turn;
        return -1;
    }

    std::vector<Executed> events;
    std::vector<int64_t> frames;

private:
    const NetManager& manager_;
};

// Runs updates until the manager's turn reaches turn (before that update).
void RunTo(NetManager& manager, int64_t turn) {
    while (manager.GetCurrentTurn() < turn) {
        manager.Update();
        ASSERT_FALSE(manager.IsStalled());
    }
}

class SinglePlay : public ::testing::Test {
protected:
    SinglePlay() : recorder(manager) {
        manager.SetObserver(&recorder);
        manager.StartTurnClock();
    }
    void Enqueue(int32_t phase, int32_t tag) { manager.Enqueue(new TestOrder(phase, manager.GetNextFrameTurn(), 0, tag)); }

    QV_Net::SinglePlaySeam seam;
    NetManager manager{&seam};
    Recorder recorder;
};

}  // namespace

TEST_F(SinglePlay, EventsRunWithTheFrameFilledAfterThem) {
    Enqueue(2, 1);  // before the first update: the frame filled on it runs at 10
    RunTo(manager, 5);
    Enqueue(2, 2);  // that frame is filled already: the next one, at 20
    RunTo(manager, 40);
    EXPECT_EQ(recorder.TurnOf(1), 10);
    EXPECT_EQ(recorder.TurnOf(2), 20);
    EXPECT_EQ(recorder.frames, (std::vector<int64_t>{10, 20, 30}));

    // Turn 40's frame was filled at 31, before this: it waits for 50. A
    // stale turn stamp changes nothing.
    manager.Enqueue(new TestOrder(2, 3, 0, 3));
    RunTo(manager, 51);
    EXPECT_EQ(recorder.TurnOf(3), 50);
}

TEST_F(SinglePlay, EventsOfAnotherPhaseWaitForItAndPhaseZeroGoesAlways) {
    manager.SetPhase(3);
    Enqueue(4, 1);
    Enqueue(0, 2);
    RunTo(manager, 33);
    EXPECT_EQ(recorder.TurnOf(1), -1);
    EXPECT_EQ(recorder.TurnOf(2), 10);

    // The frame of 40 was filled at 31, in phase 3: the phase-4 event and a
    // phase-0 event queued now go with the one filled at 41, queue 0 first.
    manager.SetPhase(4);
    Enqueue(0, 3);
    RunTo(manager, 41);
    EXPECT_EQ(recorder.frames.back(), 40);
    EXPECT_EQ(recorder.TurnOf(1), -1);
    EXPECT_EQ(recorder.TurnOf(3), -1);
    Enqueue(0, 4);  // the fill happens on the update at 41
    RunTo(manager, 60);
    std::vector<std::pair<int64_t, int32_t>> ran;
    for (const Recorder::Executed& e : recorder.events) ran.emplace_back(e.turn, e.tag);
    EXPECT_EQ(ran, (std::vector<std::pair<int64_t, int32_t>>{{10, 2}, {50, 3}, {50, 4}, {50, 1}}));
}

TEST_F(SinglePlay, PhasesOutsideTheSixQueuesAreIgnored) {
    for (int32_t phase : {-1, 6, 7, -2, 1 << 30}) {
        SCOPED_TRACE(phase);
        Ref<TestOrder> event(new TestOrder(phase, 10, 0, 9));
        manager.Enqueue(event.Get());
        EXPECT_EQ(event->GetRefCount(), 1);
    }
    manager.Enqueue(nullptr);
    RunTo(manager, 31);
    EXPECT_TRUE(recorder.events.empty());
    for (int phase = 0; phase < QV_Net::kPhaseQueueCount; ++phase)
        EXPECT_EQ(manager.GetQueue(phase).Count(), 0);
}

TEST_F(SinglePlay, FillFrameStampsAndDrainsQueueZeroThenThePhase) {
    manager.SetPhase(4);
    Enqueue(4, 1);
    Enqueue(0, 2);
    Enqueue(3, 3);
    Enqueue(4, 4);
    Enqueue(0, 5);
    Ref<QV_Net::HostFrame> frame(new QV_Net::HostFrame());
    frame->Push(new TestOrder(4, 0, 0, 99));  // left from before: released
    manager.FillFrame(frame.Get());
    EXPECT_EQ(frame->GetPhase(), 4);
    EXPECT_EQ(frame->GetTurn(), 10);
    EXPECT_EQ(frame->GetPlayer(), QV_Net::kUnsetPlayer);
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < frame->Count(); ++i) tags.push_back(static_cast<TestOrder*>(frame->Get(i))->GetTag());
    EXPECT_EQ(tags, (std::vector<int32_t>{2, 5, 1, 4}));
    EXPECT_EQ(manager.GetQueue(3).Count(), 1);
    EXPECT_EQ(manager.GetQueue(0).Count(), 0);
    EXPECT_EQ(manager.GetQueue(4).Count(), 0);
}

TEST(NetManagerStartUp, InitLoadsTheLostConnectionTextAndShutdownReleases) {
    QV_Net::Init();
    EXPECT_EQ(QV_Net::LostConnectionText, "Connection lost. Press OK to abort.");
    EXPECT_EQ(QV_Net::NetDebugFileName, "NetDebug.txt");
    // Queued events and the frame die with the manager (the leak checker
    // sees any left).
    TheNetManager->StartTurnClock();
    TheNetManager->Enqueue(new TestOrder(3, 10, 0, 1));
    TheNetManager->Update();
    TheNetManager->Enqueue(new TestOrder(2, 10, 0, 2));
    QV_Net::Shutdown();
    EXPECT_EQ(QV_Net::NetDebugFileName, "");
}

namespace {

// A host and a client with a session up on both, each having marked ready
// the frame it had before the session began.
class TwoMachines : public ::testing::Test {
protected:
    TwoMachines() : hostRecorder(host), clientRecorder(client) {
        for (NetManager* m : {&host, &client}) {
            m->SetSessionActive(true);
            m->SetFrameReady(true);
            m->StartTurnClock();
        }
        host.SetObserver(&hostRecorder);
        client.SetObserver(&clientRecorder);
    }
    ~TwoMachines() override { win::SetTimeSourceForTest(nullptr); }

    ByteQueue toClient, toHost;
    LinkSeam hostSeam{true, toClient, toHost};
    LinkSeam clientSeam{false, toHost, toClient};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
    Recorder hostRecorder;
    Recorder clientRecorder;
};

template <class T>
Ref<T> ObjectOf(const Bytes& bytes) {
    Ref<QV_Net::Packet> packet(new QV_Net::Packet(bytes.data(), static_cast<int32_t>(bytes.size())));
    QV_Util::Object* object = packet->GetObject();
    if (!object || !object->IsKindOf(&T::StaticClassInfo())) return {};
    return Ref<T>(static_cast<T*>(object));
}

Bytes PacketOf(QV_Util::Object* object) {
    Ref<QV_Net::Packet> packet(new QV_Net::Packet(object));
    return packet->GetBytes();
}

}  // namespace

TEST_F(TwoMachines, BothExecuteTheSameFramesAtTheSameTurns) {
    int32_t hostTag = 1000, hostAnyTag = 5000, clientTag = 9000;
    std::vector<int32_t> clientQueued;
    while (host.GetCurrentTurn() < 300 || client.GetCurrentTurn() < 300) {
        const int64_t turn = host.GetCurrentTurn();
        if (turn % 3 == 0) host.Enqueue(new TestOrder(2, host.GetNextFrameTurn(), 0, hostTag++));
        if (turn % 7 == 0) host.Enqueue(new TestOrder(0, -1, 0, hostAnyTag++));
        if (client.GetCurrentTurn() % 4 == 1 && client.GetCurrentTurn() < 280) {
            clientQueued.push_back(clientTag);
            client.Enqueue(new TestOrder(2, client.GetNextFrameTurn(), 1, clientTag++));
        }
        host.Update();
        client.Update();
        ASSERT_LE(host.GetCurrentTurn(), 310);
        // The link answers within a turn, so neither waits long.
        ASSERT_LE(std::abs(host.GetCurrentTurn() - client.GetCurrentTurn()), 1);
    }
    EXPECT_EQ(hostSeam.wrongSideCalls + clientSeam.wrongSideCalls, 0);

    // From the first exchanged frame (20) on, the same events in the same
    // order at the same turns, byte for byte.
    auto from = [](const Recorder& r, int64_t turn) {
        std::vector<std::pair<int64_t, Bytes>> out;
        for (const Recorder::Executed& e : r.events)
            if (e.turn >= turn) out.emplace_back(e.turn, e.bytes);
        return out;
    };
    const auto hostRan = from(hostRecorder, 20);
    EXPECT_EQ(hostRan, from(clientRecorder, 20));
    EXPECT_GT(hostRan.size(), 150u);
    auto framesFrom20 = [](const Recorder& r) {
        std::vector<int64_t> out;
        for (int64_t t : r.frames)
            if (t >= 20) out.push_back(t);
        return out;
    };
    EXPECT_EQ(framesFrom20(hostRecorder), framesFrom20(clientRecorder));
    EXPECT_EQ(framesFrom20(hostRecorder).size(), 28u);  // 20 to 290

    // Every host frame: the host's phase-0 events with the fresh seed last
    // among them, the host's phase events, then the client's in its order.
    std::vector<int32_t> clientRan;
    int64_t frameTurn = -1;
    int stage = 0;  // 0 host phase-0, 1 seed seen, 2 host phase events, 3 client events
    int seeds = 0;
    for (const Recorder::Executed& e : clientRecorder.events) {
        if (e.turn < 20) continue;
        if (e.turn != frameTurn) {
            EXPECT_TRUE(frameTurn < 0 || stage >= 1) << "frame " << frameTurn << " had no seed";
            frameTurn = e.turn;
            stage = 0;
        }
        SCOPED_TRACE(testing::Message() << "frame " << frameTurn << " tag " << e.tag);
        if (e.className == "SeedRandom") {
            EXPECT_EQ(stage, 0);
            EXPECT_EQ(e.phase, 0);
            EXPECT_EQ(e.player, -1);
            stage = 1;
            ++seeds;
            EXPECT_EQ(e.eventTurn, -1);
        } else if (e.tag >= 5000 && e.tag < 9000) {
            EXPECT_EQ(stage, 0);
        } else if (e.tag >= 1000 && e.tag < 5000) {
            EXPECT_GE(stage, 1);
            EXPECT_LE(stage, 2);
            stage = 2;
        } else {
            EXPECT_GE(stage, 1);
            stage = 3;
            clientRan.push_back(e.tag);
        }
    }
    EXPECT_EQ(seeds, 28);  // frames 20..290 exchanged; 300's frame is still in flight
    // The client's events all ran, in its order, each exactly once.
    EXPECT_EQ(clientRan, clientQueued);
}

namespace {

int64_t g_now = 0;
int64_t TestNow() { return g_now; }

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(TwoMachines, AClientWaitsAtItsFrameTurnForTheHostFrame) {
    win::SetTimeSourceForTest(TestNow);
    RunTo(client, 20);  // frame 10 was its own; nothing has come since
    ASSERT_EQ(toHost.size(), 1u);  // its first client frame
    for (int i = 0; i < 50; ++i) {
        client.Update();
        ASSERT_TRUE(client.IsStalled());
        ASSERT_EQ(client.GetCurrentTurn(), 20);
    }

    Ref<QV_Net::HostFrame> frame(new QV_Net::HostFrame());
    frame->SetTurn(20);
    frame->Push(new TestOrder(2, 20, 0, 7));
    toClient.push_back(PacketOf(frame.Get()));
    client.Update();
    EXPECT_FALSE(client.IsStalled());
    EXPECT_EQ(client.GetCurrentTurn(), 21);
    EXPECT_EQ(clientRecorder.TurnOf(7), 20);
    ASSERT_NE(client.GetHostFrame(), nullptr);
    RunTo(client, 30);

    // Two objects in one packet: nothing changes.
    frame->Push(new TestOrder(2, 30, 0, 8));
    toClient.push_back(Joined(PacketOf(frame.Get()), packet_bytes::Ping(1)));
    client.Update();
    EXPECT_TRUE(client.IsStalled());
    EXPECT_FALSE(client.IsFrameReady());
    EXPECT_NE(client.GetHostFrame(), nullptr);
    EXPECT_EQ(clientRecorder.TurnOf(8), -1);

    // A client frame on the client drops its host frame; nothing is ready.
    Ref<QV_Net::ClientFrame> wrong(new QV_Net::ClientFrame());
    wrong->Push(new TestOrder(2, 30, 1, 9));
    toClient.push_back(PacketOf(wrong.Get()));
    client.Update();
    EXPECT_EQ(client.GetHostFrame(), nullptr);
    EXPECT_FALSE(client.IsFrameReady());
    EXPECT_TRUE(client.IsStalled());
    EXPECT_EQ(client.GetCurrentTurn(), 30);
    client.Update();
    EXPECT_TRUE(client.IsStalled());
    EXPECT_TRUE(clientRecorder.TurnOf(9) == -1 && clientRecorder.TurnOf(8) == -1);
}

TEST_F(TwoMachines, AHostFrameOnTheHostDropsItsClientFrame) {
    win::SetTimeSourceForTest(TestNow);
    RunTo(host, 11);
    Ref<QV_Net::ClientFrame> frame(new QV_Net::ClientFrame());
    toHost.push_back(PacketOf(frame.Get()));
    RunTo(host, 21);
    ASSERT_NE(host.GetClientFrame(), nullptr);
    EXPECT_FALSE(host.IsFrameReady());

    Ref<QV_Net::HostFrame> wrong(new QV_Net::HostFrame());
    toHost.push_back(PacketOf(wrong.Get()));
    host.Update();
    EXPECT_EQ(host.GetClientFrame(), nullptr);
    EXPECT_FALSE(host.IsFrameReady());
    RunTo(host, 30);
    host.Update();
    EXPECT_TRUE(host.IsStalled());
}

TEST_F(TwoMachines, TheHostKeepsOnlyTheClientsOwnSendableEvents) {
    win::SetTimeSourceForTest(TestNow);
    host.Enqueue(new TestOrder(0, -1, 0, 1));
    RunTo(host, 11);
    toClient.clear();
    Ref<QV_Net::ClientFrame> frame(new QV_Net::ClientFrame());
    frame->Push(new QV_Net::SeedRandom(0, -1, -1, 77));
    frame->Push(new TestOrder(2, 20, 0, 2));  // acting as the host
    frame->Push(new TestOrder(2, 20, 1, 3));
    frame->Push(new TestOrder(4, 20, 1, 4));  // the client's, any phase
    toHost.push_back(PacketOf(frame.Get()));
    host.Update();
    ASSERT_TRUE(host.IsFrameReady());

    ASSERT_EQ(toClient.size(), 1u);
    Ref<QV_Net::HostFrame> sent = ObjectOf<QV_Net::HostFrame>(toClient.front());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->GetTurn(), 20);
    EXPECT_EQ(sent->GetPhase(), 2);
    ASSERT_EQ(sent->Count(), 4);
    EXPECT_EQ(static_cast<TestOrder*>(sent->Get(0))->GetTag(), 1);
    auto* seed = dynamic_cast<QV_Net::SeedRandom*>(sent->Get(1));
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->GetPhase(), 0);
    EXPECT_EQ(seed->GetTurn(), -1);
    EXPECT_EQ(seed->GetPlayer(), -1);
    EXPECT_EQ(seed->GetSeed(), QV_Net::LastSeed);
    EXPECT_EQ(static_cast<TestOrder*>(sent->Get(2))->GetTag(), 3);
    EXPECT_EQ(static_cast<TestOrder*>(sent->Get(3))->GetTag(), 4);
}

TEST_F(TwoMachines, KeepAliveAsksAfterThirtySecondsAndGivesUpAfterSixty) {
    QV_Net::Init();  // the lost-connection text
    win::SetTimeSourceForTest(TestNow);
    g_now = 1000;
    RunTo(client, 11);  // the first tick waiting with nothing received arms
    client.Update();
    toHost.clear();
    g_now = 1000 + 29999;
    client.Update();
    EXPECT_TRUE(toHost.empty());
    g_now = 1000 + 30000;
    client.Update();
    ASSERT_EQ(toHost.size(), 1u);
    EXPECT_EQ(toHost.front(), packet_bytes::Ping(1, 0, -1, 1));
    toHost.clear();

    // A question from the other machine is answered at once; one that is
    // our own is not.
    toClient.push_back(packet_bytes::Ping(1, 0, -1, 0));
    toClient.push_back(packet_bytes::Ping(1, 0, -1, 1));
    client.Update();
    ASSERT_EQ(toHost.size(), 1u);
    EXPECT_EQ(toHost.front(), packet_bytes::Ping(-1, 0, -1, 0));
    toHost.clear();

    // No answer: the second expiry loses the connection.
    g_now = 1000 + 59999;
    client.Update();
    EXPECT_TRUE(clientSeam.shown.empty());
    g_now = 1000 + 60000;
    client.Update();
    EXPECT_EQ(clientSeam.closes, 1);
    EXPECT_EQ(clientSeam.shown, (std::vector<std::string>{"Connection lost. Press OK to abort."}));
    EXPECT_EQ(clientSeam.shutdowns, 1);
    EXPECT_FALSE(client.IsSessionActive());
    EXPECT_FALSE(clientSeam.multiplayer);
    EXPECT_TRUE(toHost.empty());
    QV_Net::Shutdown();
}

TEST_F(TwoMachines, AnAnsweredPingRestartsTheWait) {
    win::SetTimeSourceForTest(TestNow);
    g_now = 0;
    RunTo(client, 12);  // armed at 0
    g_now = 30000;
    client.Update();  // asks
    g_now = 40000;
    toClient.push_back(packet_bytes::Ping(-1, 0, -1, 1));
    client.Update();  // the answer: a packet, so no check on this tick
    g_now = 40001;
    client.Update();  // armed again
    toHost.clear();
    g_now = 70000;
    client.Update();
    EXPECT_TRUE(clientSeam.shown.empty());
    EXPECT_TRUE(toHost.empty());
    g_now = 70001;
    client.Update();
    EXPECT_TRUE(clientSeam.shown.empty());
    ASSERT_EQ(toHost.size(), 1u);
    EXPECT_EQ(toHost.front(), packet_bytes::Ping(1, 0, -1, 1));
    EXPECT_TRUE(client.IsSessionActive());
}

// A host that answers every ping but sends no frame (its own send refused
// it): the client gives the connection up once it has waited ninety
// seconds for a frame, and says so; the host then hears it leave.
TEST_F(TwoMachines, AWaitForAFrameEndsAfterNinetySecondsThoughPingsAreAnswered) {
    QV_Net::Init();  // the lost-connection text
    win::SetTimeSourceForTest(TestNow);
    g_now = 0;
    RunTo(client, 12);  // waiting since 0
    for (int64_t at = 10000; at <= 80000; at += 10000) {
        g_now = at;
        toClient.push_back(packet_bytes::Ping(-1, 0, -1, 1));
        client.Update();
        client.Update();
    }
    g_now = 89999;
    client.Update();
    EXPECT_TRUE(clientSeam.shown.empty());
    EXPECT_TRUE(client.IsSessionActive());
    g_now = 90000;
    client.Update();
    EXPECT_EQ(clientSeam.shown, (std::vector<std::string>{"Connection lost. Press OK to abort."}));
    EXPECT_EQ(clientSeam.shutdowns, 1);
    EXPECT_FALSE(client.IsSessionActive());
    QV_Net::Shutdown();
}

namespace {

// A client frame holding the given orders of player 1, and its byte.
Bytes ClientFrameOf(const std::vector<Bytes>& orders) {
    Bytes b = packet_bytes::FrameHead("ClientFrame", static_cast<int32_t>(orders.size()), 2, 20);
    for (const Bytes& order : orders) packet_bytes::Append(b, order);
    b.push_back(0);
    return b;
}

Bytes MoveOf(float x) {
    return packet_bytes::PointOrder("OrderMove", 2, 20, 1, {0}, 0, -1, 0, 1, x, 0.0f, 5.0f);
}

}  // namespace

// Frames arrive whole and in order: one the host cannot read will never
// come again, so waiting for it would be for ever. Its sender is dropped
// and the host plays on alone; so too for more events than a player makes.
TEST_F(TwoMachines, AClientFrameTheHostCannotReadOrTooLargeDropsItsSender) {
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes bytes;
        bool dropped;
    } cases[] = {
        {"a coordinate that is not a number", ClientFrameOf({MoveOf(1.0f), MoveOf(notANumber)}), true},
        {"cut short", [] {
             Bytes b = ClientFrameOf({MoveOf(1.0f)});
             b.resize(b.size() - 3);
             return b;
         }(), true},
        {"1,001 orders", ClientFrameOf(std::vector<Bytes>(1001, MoveOf(1.0f))), true},
        {"1,000 orders", ClientFrameOf(std::vector<Bytes>(1000, MoveOf(1.0f))), false},
    };
    win::SetTimeSourceForTest(TestNow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkSeam seam{true, toClient, toHost};
        NetManager machine{&seam};
        machine.SetSessionActive(true);
        machine.SetFrameReady(true);
        machine.StartTurnClock();
        RunTo(machine, 11);
        toHost.clear();
        toClient.clear();
        toHost.push_back(c.bytes);
        machine.Update();
        EXPECT_EQ(seam.drops, c.dropped ? 1 : 0);
        EXPECT_EQ(machine.IsSessionActive(), !c.dropped);
        EXPECT_EQ(machine.IsFrameReady(), !c.dropped);
        if (c.dropped) {
            // Nothing of it went out or stays; the host goes on alone.
            EXPECT_TRUE(toClient.empty());
            EXPECT_EQ(machine.GetClientFrame(), nullptr);
            RunTo(machine, 40);
        } else {
            ASSERT_EQ(toClient.size(), 1u);
            Ref<QV_Net::HostFrame> sent = ObjectOf<QV_Net::HostFrame>(toClient.front());
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->Count(), 1001);  // the seed and the thousand
        }
        EXPECT_TRUE(seam.shown.empty());
    }
}

TEST_F(TwoMachines, AHostFrameTheClientCannotReadLosesTheConnection) {
    QV_Net::Init();  // the lost-connection text
    win::SetTimeSourceForTest(TestNow);
    RunTo(client, 20);
    Bytes frame = packet_bytes::FrameHead("HostFrame", 1, 2, 20);
    packet_bytes::Append(frame, MoveOf(std::numeric_limits<float>::infinity()));
    toClient.push_back(frame);
    client.Update();
    EXPECT_EQ(clientSeam.closes, 1);
    EXPECT_EQ(clientSeam.shutdowns, 1);
    EXPECT_FALSE(client.IsSessionActive());
    EXPECT_FALSE(clientSeam.multiplayer);
    EXPECT_EQ(clientSeam.drops, 0);
    QV_Net::Shutdown();
}

// A frame sent again after its turn (a datagram recorded and replayed) would
// run its orders on both machines as if given now. Each machine takes only
// the frame of the turn it runs next: one of an earlier turn ends the
// session as an unreadable one does, and nothing of it runs.
TEST_F(TwoMachines, AFrameOfAnEarlierTurnDeliveredAgainIsNotRun) {
    QV_Net::Init();  // the lost-connection text
    win::SetTimeSourceForTest(TestNow);
    client.Enqueue(new TestOrder(2, 20, 1, 77));
    host.Enqueue(new TestOrder(2, 20, 0, 55));
    // What went over the link for turn 20, kept as a recorder would.
    RunTo(client, 11);
    ASSERT_EQ(toHost.size(), 1u);
    const Bytes clientFrame20 = toHost.front();
    RunTo(host, 12);
    ASSERT_EQ(toClient.size(), 1u);
    const Bytes hostFrame20 = toClient.front();
    while (host.GetCurrentTurn() < 41 || client.GetCurrentTurn() < 41) {
        host.Update();
        client.Update();
    }
    ASSERT_EQ(clientRecorder.TurnOf(77), 20);
    ASSERT_EQ(hostRecorder.TurnOf(55), 20);

    // What is on its way is lost. The host waits for the client's next
    // frame and gets 20's again.
    toHost.clear();
    toClient.clear();
    while (!host.IsStalled()) host.Update();
    ASSERT_GT(host.GetNextFrameTurn(), 40);
    toHost.push_back(clientFrame20);
    host.Update();
    EXPECT_EQ(hostSeam.drops, 1);
    EXPECT_FALSE(host.IsSessionActive());
    EXPECT_TRUE(toClient.empty());
    // The client waits for the host's next frame and gets 20's again.
    while (!client.IsStalled()) client.Update();
    ASSERT_GT(client.GetNextFrameTurn(), 40);
    toClient.push_back(hostFrame20);
    client.Update();
    EXPECT_EQ(clientSeam.shown, (std::vector<std::string>{"Connection lost. Press OK to abort."}));
    EXPECT_EQ(clientSeam.shutdowns, 1);
    EXPECT_FALSE(client.IsSessionActive());
    // Each ran once, at its own turn; the host plays on alone.
    RunTo(host, 80);
    RunTo(client, 80);
    for (const Recorder* recorder : {&hostRecorder, &clientRecorder})
        for (int32_t tag : {55, 77}) {
            int runs = 0;
            for (const Recorder::Executed& e : recorder->events) runs += e.tag == tag;
            EXPECT_EQ(runs, 1) << tag;
        }
    QV_Net::Shutdown();
}

// The layer may have let the connection go before it tells the manager
// (a send the host never confirmed): the session ends all the same.
TEST_F(TwoMachines, ALostConnectionEndsTheSessionWhenTheLayerIsAlreadyDown) {
    win::SetTimeSourceForTest(TestNow);
    RunTo(client, 20);
    clientSeam.networkGame = false;
    client.OnClientSystemMessage(kDpConnectionLost);
    EXPECT_FALSE(client.IsSessionActive());
    EXPECT_EQ(clientSeam.shutdowns, 0);
    EXPECT_EQ(clientSeam.closes, 1);
    // Alone now: it fills its own frames and never stalls again.
    RunTo(client, 60);
}
