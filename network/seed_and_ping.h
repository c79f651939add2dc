#pragma once
// The two events that keep the machines of a network game in step beside
// the game's own messages. SeedRandom reseeds both counted generators at the
// same point of the same frame on both machines; Ping is the keep-alive
// question and answer, sent in a packet of its own and never executed.
//
// Wire form of both: the event part, then one int32 (seed or counter).
#include <cstdint>

#include "core/archive.h"
#include "network/event.h"

namespace QV_Net {

// The seed start-up gave the generators, then the one of the latest host
// frame; a joining client is sent it.
extern int32_t LastSeed;

// The shared shape of both: the event part and one int32. Not a class of
// its own in the streams; both name Event as their parent.
class OneValueEvent : public Event {
public:
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

protected:
    explicit OneValueEvent(int32_t value) : value_(value) {}
    OneValueEvent(int32_t phase, int64_t turn, int32_t player, int32_t value)
        : Event(phase, turn, player), value_(value) {}

    int32_t value_;
};

class SeedRandom : public OneValueEvent {
    QV_DECLARE_FACTORY_CLASS(SeedRandom)
public:
    SeedRandom() : OneValueEvent(0) {}
    SeedRandom(int32_t phase, int64_t turn, int32_t player, int32_t seed)
        : OneValueEvent(phase, turn, player, seed) {}

    // Seeds both generators with the seed and zeroes both draw counters.
    void Execute() override;

    int32_t GetSeed() const { return value_; }
};

// Counter 1 asks, -1 answers.
class Ping : public OneValueEvent {
    QV_DECLARE_FACTORY_CLASS(Ping)
public:
    static constexpr int32_t kQuestion = 1;
    static constexpr int32_t kAnswer = -1;

    Ping() : OneValueEvent(kAnswer) {}
    Ping(int32_t phase, int64_t turn, int32_t player, int32_t counter)
        : OneValueEvent(phase, turn, player, counter) {}

    int32_t GetCounter() const { return value_; }
    void SetCounter(int32_t counter) { value_ = counter; }
};

QV_REGISTER_CLASS(SeedRandom)
QV_REGISTER_CLASS(Ping)

}  // namespace QV_Net
