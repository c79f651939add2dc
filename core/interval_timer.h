#pragma once
// A stopwatch on the game clock with an interval, shared by the tick's
// spotting and occupancy passes, the danger decay and the battle's
// thinking step.
#include <cstdint>

#include "core/stopwatch.h"

// Due when the game-clock time since its start reaches the interval,
// compared unsigned, so a clock reset below the start makes it due at once.
class IntervalTimer {
public:
    explicit IntervalTimer(uint32_t intervalMs) { Restart(intervalMs); }
    bool Due() const { return Elapsed() >= interval_; }
    void Restart(uint32_t intervalMs) {
        interval_ = intervalMs;
        stopwatch_.Start();
    }
    uint32_t Elapsed() const { return stopwatch_.GetElapsed(); }
    uint32_t Interval() const { return interval_; }
    // The two fields in place, for the battle's state list.
    Stopwatch& StopwatchField() { return stopwatch_; }
    uint32_t& IntervalField() { return interval_; }

private:
    Stopwatch stopwatch_;
    uint32_t interval_;
};
