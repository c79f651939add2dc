#pragma once
// The codes a unit record carries, named once with the tests the game makes
// of them: health, morale states, actions and weapon slots.
#include <cstdint>

// Health; 0 before the battle places the unit.
constexpr int32_t HealthFit = 1;
constexpr int32_t HealthWounded = 2;
constexpr int32_t HealthIncapacitated = 3;
constexpr int32_t HealthDead = 4;

// Fit or wounded: the unit still moves, fires and thinks.
constexpr bool fit_or_wounded(int32_t health) { return health == HealthFit || health == HealthWounded; }
// One of the four codes: a unit the battle has placed.
constexpr bool known_health(int32_t health) { return health >= HealthFit && health <= HealthDead; }
// Fit, wounded or incapacitated: still on the field.
constexpr bool not_dead(int32_t health) { return health >= HealthFit && health <= HealthIncapacitated; }
// Wounded, incapacitated or dead.
constexpr bool wounded_or_worse(int32_t health) { return health >= HealthWounded && health <= HealthDead; }
// The same tests of any record with a health field.
template <class Unit>
constexpr bool fit_or_wounded(const Unit& unit) { return fit_or_wounded(unit.health); }
template <class Unit>
constexpr bool not_dead(const Unit& unit) { return not_dead(unit.health); }
template <class Unit>
constexpr bool wounded_or_worse(const Unit& unit) { return wounded_or_worse(unit.health); }

// A unit's morale state runs from 0 (best) to 6 (worst).
constexpr int32_t WorstMorale = 6;
constexpr int32_t MoraleStates = WorstMorale + 1;
constexpr bool known_morale(int32_t state) { return state >= 0 && state < MoraleStates; }

// A group's morale state, held by its order list's morale record.
namespace group_morale {
enum : int32_t { Steady = 0, Broken = 1, Berserk = 2, Routed = 3, Surrendering = 4, Eliminated = 5 };
}

// Action types the unit code names.
constexpr int32_t UNIT_ACT_REST = 1;
constexpr int32_t UNIT_ACT_REST_AIM = 2;
constexpr int32_t UNIT_ACT_COWER = 3;
constexpr int32_t UNIT_ACT_TURN = 4;
constexpr int32_t UNIT_ACT_AIM = 12;
constexpr int32_t UNIT_ACT_FIRE = 13;
constexpr int32_t UNIT_ACT_SURRENDER = 14;
constexpr int32_t UNIT_ACT_RELOAD = 16;
constexpr int32_t UnitActMoveSlow = 20;
constexpr int32_t UNIT_ACT_MOVE_AVG = 21;
constexpr int32_t UnitActMoveFast = 22;
constexpr int32_t UNIT_ACT_H2H = 23;
constexpr int32_t UNIT_ACT_IMMOBILISED = 24;
constexpr int32_t UNIT_ACT_BAIL_OUT = 25;
constexpr int32_t UNIT_ACT_DEATH = 26;

// Moving at any of the three paces.
constexpr bool move_action(int32_t action) { return action >= UnitActMoveSlow && action <= UnitActMoveFast; }
// Turning or moving (actions 4, 20-22).
constexpr bool turning_or_moving(int32_t action) { return action == UNIT_ACT_TURN || move_action(action); }

// Weapon slots 0-2 hold weapon-slot records; 3 and 4 the grenades and the
// hands.
constexpr int32_t RecordSlots = 3;
constexpr int32_t GrenadeSlot = 3;
constexpr int32_t HandSlot = 4;
constexpr bool record_slot(int32_t slot) { return slot >= 0 && slot < RecordSlots; }
