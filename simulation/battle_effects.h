#pragma once
// The lock-step halves of a battle's effects: its smoke and fire emitters,
// its explosions and the shell holes they leave, its tracers and the dirt
// they raise. The battle makes them with itself and deletes them with
// itself, advances them in its tick and lists them with its state, so both
// machines hold the same. What draws them reads them through ShownBattleEffects, never
// changing them.
#include "simulation/explosions.h"
#include "simulation/shell_hole_list.h"
#include "simulation/smoke_emitters.h"
#include "simulation/tracers.h"

struct BattleEffects {
    SmokeEmitters smoke;
    Explosions explosions;
    ShellHoleList shell_holes;
    Tracers tracers;
    DirtKickups dirt;
};

// The battle's; null while no battle is built. Combat starts its effects
// only through it.
extern BattleEffects* TheBattleEffects;
// The same, read-only, for the drawing.
const BattleEffects* ShownBattleEffects();
