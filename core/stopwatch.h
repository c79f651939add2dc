#pragma once
// A timer on the game clock. It measures battle time only: while the game is
// paused, stalled or between battles it does not grow, and a new battle
// resets the clock, so an older start lies "in the future" and the unsigned
// difference becomes very large. Compare results as unsigned numbers.
#include <cstdint>

// Milliseconds of battle time, wrapping as unsigned 32-bit. The net manager
// sets it: 0 while there is none and after a reset, one turn length more for
// each turn that runs while the battle clock runs unpaused.
uint32_t GetGameClock();
void SetGameClock(uint32_t ms);

class Stopwatch {
public:
    // Stores the current game clock and returns it.
    uint32_t Start();
    // Game clock minus the start time, wrapping as unsigned 32-bit.
    uint32_t GetElapsed() const;

private:
    uint32_t start_ = 0;
};
