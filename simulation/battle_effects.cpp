// The battle's effects.
#include "simulation/battle_effects.h"

BattleEffects* TheBattleEffects = nullptr;

// The const return keeps drawing code from writing the lock-step state.
const BattleEffects* ShownBattleEffects() { return TheBattleEffects; }
