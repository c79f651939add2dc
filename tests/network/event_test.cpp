// Events on the wire, the event queue, and the seed and ping events.
#include "network/event.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "core/random.h"
#include "network/packet_bytes.h"
#include "network/packet.h"
#include "network/seed_and_ping.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::Event;
using QV_Net::EventQueue;
using QV_Net::Ping;
using QV_Net::SeedRandom;
using QV_Util::Archive;
using QV_Util::Ref;

// The bytes a packet of the one object sends.
Bytes WriteOne(QV_Util::Object* object) { return QV_Net::Packet(object).GetBytes(); }

// The objects the bytes parse to; parsing must reach the end.
template <class T>
Ref<T> ReadOne(const Bytes& bytes) {
    // Parses the bytes and hands back their one object. On a null or wrong class the test is
    // marked failed and an empty Ref returned, which the caller must check; ASSERT macros cannot
    // be used in a function that returns a value.
    Archive archive;
    EXPECT_TRUE(archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    EXPECT_EQ(archive.GetCount(), 1);
    QV_Util::Object* object = archive.GetObject(0);
    if (!object || !object->IsKindOf(&T::StaticClassInfo())) {
        ADD_FAILURE() << "not the class written";
        return {};
    }
    // The Ref takes its own count while the archive is still in scope, so the object outlives the
    // archive.
    return Ref<T>(static_cast<T*>(object));
}

struct EventFields {
    int32_t phase;
    int64_t turn;
    int32_t player;
};

TEST(Event, FieldsSurviveTheWireForEveryPhaseTurnAndPlayer) {
    // The turns include values that do not fit 32 bits. (1 << 32) + 7 has a high word of 1 and a
    // low word of 7, so a writer that dropped the high word would read back 7. The last row holds
    // the largest int64_t.
    const EventFields cases[] = {
        {-1, 0, -3}, {0, -1, -1}, {1, -2, 0}, {2, 0x123456789LL, 1}, {3, (int64_t{1} << 32) + 7, -2},
        {4, 0, 1}, {5, -1, 0}, {3, 0x7fffffffffffffffLL, -3},
    };
    for (const EventFields& c : cases) {
        Ref<SeedRandom> seed(new SeedRandom(c.phase, c.turn, c.player, 99));
        Ref<Ping> ping(new Ping(c.phase, c.turn, c.player, Ping::kQuestion));
        const Bytes seedBytes = WriteOne(seed.Get());
        const Bytes pingBytes = WriteOne(ping.Get());
        // What the hand-made bytes say, so the writer is checked, not echoed.
        EXPECT_EQ(seedBytes, packet_bytes::Seed(99, c.phase, c.turn, c.player)) << c.turn;
        EXPECT_EQ(pingBytes, packet_bytes::Ping(1, c.phase, c.turn, c.player)) << c.turn;
        Ref<SeedRandom> seedBack = ReadOne<SeedRandom>(seedBytes);
        Ref<Ping> pingBack = ReadOne<Ping>(pingBytes);
        ASSERT_TRUE(seedBack && pingBack);
        // Both are viewed as Event, so the shared fields get the same checks whatever the class.
        for (const Event* back : {static_cast<const Event*>(seedBack.Get()), static_cast<const Event*>(pingBack.Get())}) {
            EXPECT_EQ(back->GetPhase(), c.phase);
            EXPECT_EQ(back->GetTurn(), c.turn);
            EXPECT_EQ(back->GetPlayer(), c.player);
        }
        EXPECT_EQ(seedBack->GetSeed(), 99);
        EXPECT_EQ(pingBack->GetCounter(), 1);
    }
}

TEST(Event, TurnMinusOneWritesAHighWordOfAllOnes) {
    Ref<Ping> ping(new Ping(0, -1, 0, 1));
    const Bytes bytes = WriteOne(ping.Get());
    // "Ping" (8), empty name (4), phase (4), then the turn's two words.
    ASSERT_EQ(bytes.size(), 32u);
    // The turn starts at 8 + 4 + 4 = 16 and takes eight bytes; player and counter fill the last
    // eight of the 32. If the high word were written as zero, turn -1 would read back as
    // 4294967295.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 24), Bytes(8, 0xff));
}

TEST(Event, EveryClassWritesExactlyItsStreamSize) {
    // class name + 4 + 4 (object name) + 16 (event part) + payload
    Ref<SeedRandom> seed(new SeedRandom(0, -1, -1, 5));
    Ref<Ping> ping(new Ping(0, -1, 0, 1));
    // The class name takes a four-byte length and ten letters, 14 in all, and the event part is
    // phase 4, turn 8 and player 4. With the four-byte seed that makes 38.
    EXPECT_EQ(seed->GetStreamSize(), 14 + 4 + 16 + 4);
    EXPECT_EQ(ping->GetStreamSize(), 8 + 4 + 16 + 4);
    EXPECT_EQ(WriteOne(seed.Get()).size(), 38u);
    EXPECT_EQ(WriteOne(ping.Get()).size(), 32u);
    EXPECT_GT(seed->GetMemorySize(), 0);
}

TEST(Event, MadeByNameStartUnsetWithPayloadDefaults) {
    for (const char* name : {"SeedRandom", "Ping"}) {
        QV_Util::MakeFunction make = QV_Util::ClassFactory::FindMake(name);
        ASSERT_NE(make, nullptr) << name;
        Ref<QV_Util::Object> object(make());
        ASSERT_TRUE(object);
        const auto& event = static_cast<const Event&>(*object);
        // The three unset values differ from one another, so fields mixed up in the constructor
        // would show.
        EXPECT_EQ(event.GetPhase(), -1);
        EXPECT_EQ(event.GetTurn(), -2);
        EXPECT_EQ(event.GetPlayer(), -3);
    }
    EXPECT_EQ(SeedRandom().GetSeed(), 0);
    // The default counter equals Ping::kAnswer, so an unset ping cannot be told from an answer by
    // its counter alone.
    EXPECT_EQ(Ping().GetCounter(), -1);
}

TEST(Event, AStreamNamingEventCreatesNothing) {
    // Event is registered, yet its make function returns null. Finding the class is therefore not
    // enough: whoever makes an object by name must also check the result.
    ASSERT_NE(QV_Util::ClassFactory::Find("Event"), nullptr);
    Bytes bytes;
    packet_bytes::EventPart(bytes, "Event", 0, 1, 0);
    Archive archive;
    archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    EXPECT_EQ(archive.GetCount(), 0);
    EXPECT_EQ(QV_Util::ClassFactory::FindMake("Event")(), nullptr);
}

TEST(Event, ACopyIsANewUnnamedObject) {
    Ref<Ping> ping(new Ping(3, 12, 1, 1));
    ping->SetName("named");
    Ref<Ping> copy(new Ping(*ping));
    // The copy starts its own count instead of taking over the original's, which would keep it
    // from being deleted at the right time. The name is left behind too; phase, turn and player
    // are carried over.
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetName().Length(), 0);
    EXPECT_EQ(copy->GetPhase(), 3);
    EXPECT_EQ(copy->GetTurn(), 12);
    EXPECT_EQ(copy->GetPlayer(), 1);
}

// An event that reports its deletion.
class TrackedEvent : public Event {
public:
    // The flag belongs to the test and is held by reference, so it must outlive the event. It can
    // still be read after the event is deleted.
    explicit TrackedEvent(bool& deleted, int64_t turn = 0) : Event(4, turn, 0), deleted_(deleted) {}
    ~TrackedEvent() override { deleted_ = true; }

private:
    bool& deleted_;
};

TEST(EventQueue, PopReleasesTheQueuesReferenceOnly) {
    // The queue held the last reference: popping deletes.
    bool alone = false;
    {
        EventQueue queue;
        // No Ref is kept here, so the queue's reference is the only one and Pop deletes the event.
        queue.Push(new TrackedEvent(alone));
        EXPECT_TRUE(queue.Pop());
        EXPECT_TRUE(alone);
        EXPECT_FALSE(queue.Pop());
    }
    // Its creator still holds it: popping leaves it alive.
    bool held = false;
    {
        Ref<Event> creator(new TrackedEvent(held));
        EventQueue queue;
        EXPECT_EQ(queue.Push(creator.Get()), creator.Get());
        // Push adds a reference of its own to the creator's, and Pop gives back just that one.
        EXPECT_EQ(creator->GetRefCount(), 2);
        EXPECT_TRUE(queue.Pop());
        EXPECT_FALSE(held);
        EXPECT_EQ(creator->GetRefCount(), 1);
    }
    // The creator's Ref went at the end of the block, and the event with it.
    EXPECT_TRUE(held);
}

TEST(EventQueue, NullChangesNothing) {
    EventQueue queue;
    // A null is refused, not stored as an empty entry, so Front and Get return null here because
    // the queue is empty.
    EXPECT_EQ(queue.Push(nullptr), nullptr);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_EQ(queue.Get(0), nullptr);
}

TEST(EventQueue, FirstInFirstOutAndClearReleasesAll) {
    bool deleted[3] = {};
    EventQueue queue;
    for (int i = 0; i < 3; ++i) queue.Push(new TrackedEvent(deleted[i], 10 + i));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.Get(2)->GetTurn(), 12);
    EXPECT_EQ(queue.Get(3), nullptr);
    EXPECT_EQ(queue.Get(-1), nullptr);
    EXPECT_EQ(queue.Front()->GetTurn(), 10);
    EXPECT_EQ(queue.Dump(), QV_Util::String("Event queue contents:Event, turn 10.Event, turn 11.Event, turn 12."));
    queue.Pop();
    EXPECT_EQ(queue.Front()->GetTurn(), 11);
    // This event shares the flag of the one already popped. That flag is true from then on and
    // says nothing about the new event, so the last check leaves it out.
    queue.Push(new TrackedEvent(deleted[0], 13));
    // After the pop the queue holds turns 11, 12 and 13: indexes count from the current front.
    EXPECT_EQ(queue.Get(2)->GetTurn(), 13);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(deleted[1] && deleted[2]);
}

// Draws of both generators after a seed.
struct Draws {
    std::vector<int> crt;
    std::vector<uint32_t> kit;
    bool operator==(const Draws&) const = default;
};

// Draws five values from each generator, which moves both states and both draw counters on.
Draws TakeDraws() {
    Draws d;
    for (int i = 0; i < 5; ++i) {
        d.crt.push_back(DrawCrtRand());
        d.kit.push_back(DrawKitRand());
    }
    return d;
}

TEST(SeedRandom, ReadBackSeedsBothGeneratorsAsTheOriginal) {
    Ref<SeedRandom> original(new SeedRandom(0, -1, -1, -123456789));
    QV_Net::Packet packet(original.Get());
    const Bytes bytes = packet.GetBytes();
    EXPECT_EQ(bytes, packet_bytes::Seed(-123456789));

    // A seed travels inside a frame; read here on its own.
    QV_Util::Archive received;
    ASSERT_TRUE(received.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    // This is a plain pointer that takes no reference, so it is used only while the archive is in
    // scope.
    auto* copy = static_cast<SeedRandom*>(received.GetObject(0));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsKindOf(&SeedRandom::StaticClassInfo()));

    // Moves the counters off zero first, so that the zeros after Execute show that seeding reset
    // them.
    TakeDraws();
    copy->Execute();
    EXPECT_EQ(RandDrawCount, 0u);
    EXPECT_EQ(KitRandomDrawCount, 0u);
    const Draws fromCopy = TakeDraws();
    EXPECT_EQ(RandDrawCount, 5u);

    // Both generators are put in another state before the original runs. Equal draws afterwards
    // can then come only from the seed it carries.
    SeedCrtRand(1);
    SeedKitRand(1);
    TakeDraws();
    original->Execute();
    EXPECT_EQ(RandDrawCount, 0u);
    EXPECT_EQ(KitRandomDrawCount, 0u);
    EXPECT_EQ(TakeDraws(), fromCopy);

    // The C-runtime generator's own formula, from the seed.
    uint32_t state = static_cast<uint32_t>(-123456789);
    state = state * 214013u + 2531011u;
    EXPECT_EQ(fromCopy.crt[0], static_cast<int>((state >> 16) & 0x7fff));
}

TEST(Ping, QuestionAndAnswerReadBack) {
    for (int32_t counter : {Ping::kQuestion, Ping::kAnswer}) {
        // The bytes are made by hand, so this checks the reader apart from the writer.
        const Bytes bytes = packet_bytes::Ping(counter, 0, -1, 1);
        QV_Net::Packet received(bytes.data(), static_cast<int32_t>(bytes.size()));
        auto* ping = static_cast<Ping*>(received.GetObject());
        ASSERT_NE(ping, nullptr);
        ASSERT_TRUE(ping->IsKindOf(&Ping::StaticClassInfo()));
        EXPECT_EQ(ping->GetCounter(), counter);
        EXPECT_EQ(ping->GetPlayer(), 1);
    }
    // The values themselves are pinned because they travel on the wire, where both machines must
    // read them alike.
    EXPECT_EQ(Ping::kQuestion, 1);
    EXPECT_EQ(Ping::kAnswer, -1);
}

TEST(SeedRandom, ClassRecordsNameEventTheirParent) {
    EXPECT_EQ(SeedRandom::StaticClassInfo().GetParent(), &Event::StaticClassInfo());
    EXPECT_EQ(Ping::StaticClassInfo().GetParent(), &Event::StaticClassInfo());
    EXPECT_EQ(Event::StaticClassInfo().GetParent(), &QV_Util::Object::StaticClassInfo());
}

}  // namespace
