#pragma once
// Tables the unit behaviour reads, made and filled by the battle's life
// cycle: the action rates (refilled at every battle start and map preview)
// and the fire-effect table (made at start-up, freed at shutdown).
#include <cstdint>

constexpr int32_t ActionRateCount = 31;
// How fast a unit's current action advances, by action code.
extern float ActionRates[ActionRateCount];

struct fire_effect_entry {
    float values[4] = {};
    int32_t kind = 0;
};
constexpr int32_t FireEffectEntries = 200000;
// Null outside the game data's lifetime.
extern fire_effect_entry* FireEffectTable;

// The battle's fire modifier: a factor in the hit computations, set per
// battle from the options.
extern float FireModifier;

// The enemy table, by side and slot: slot 0 of a side names the side whose
// units are that side's enemies. Set per battle from "default.ext"; the
// usual enemies (side 0's is 1, side 1's is 0) until then.
constexpr int32_t EnemySlots = 4;
extern int32_t EnemyTable[2][EnemySlots];
