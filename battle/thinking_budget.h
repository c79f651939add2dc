#pragma once
// The battle's thinking step: units and groups think in turn on the game
// clock, then support fire lands and the beaten-side check runs. Its timers
// and saved indices are the battle's (scenario::schedule).
#include <cstdint>

// What the step did, for tests and traces: each think call with its slot,
// and the support-fire processing (slot -1). Null in the game.
enum class ThinkingPass { Unit, Group, SupportFire };
extern void (*ThinkingTrace)(ThinkingPass pass, int32_t slot);
