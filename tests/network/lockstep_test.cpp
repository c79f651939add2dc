// The lock-step net manager: phase queues and frames in single play, and
// two managers talking over an in-process link.
#include <cstdint>
#include <deque>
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
#include "network/packet_bytes.h"
#include "network/seed_and_ping.h"
#include "win/clock.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::Event;
using QV_Net::NetManager;
using QV_Util::Ref;

// An order-like event a client may send, told apart by its tag.
class TestOrder : public Event {
    QV_DECLARE_FACTORY_CLASS(TestOrder)
public:
    TestOrder() = default;
    TestOrder(int32_t phase, int64_t turn, int32_t player, int32_t tag) : Event(phase, turn, player), tag_(tag) {}

    bool IsClientSendable() const override { return true; }
    void Read(QV_Util::Archive& archive) override {
        Event::Read(archive);
        tag_ = archive.ReadInt32();
    }
    void Write(QV_Util::Archive& archive) const override {
        Event::Write(archive);
        archive.WriteInt32(tag_);
    }
    int32_t GetStreamSize() const override { return Event::GetStreamSize() + 4; }

    int32_t GetTag() const { return tag_; }

private:
    int32_t tag_ = 0;
};

QV_REGISTER_CLASS(TestOrder)

}  // namespace

QV_DEFINE_FACTORY_CLASS(TestOrder, "LockstepTestOrder", QV_Net::Event)

namespace {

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
        Bytes bytes;
    };

    explicit Recorder(const NetManager& manager) : manager_(manager) {}

    void OnEventExecuted(const Event& event) override {
        const auto* order = dynamic_cast<const TestOrder*>(&event);
        events.push_back({manager_.GetCurrentTurn(), event.GetClassInfo()->GetClassName().GetNarrow(), event.GetPhase(),
                          event.GetPlayer(), order ? order->GetTag() : -1, BytesOf(event)});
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
