// Tables the unit behaviour reads.
#include "simulation/unit_behaviour_tables.h"

float ActionRates[ActionRateCount] = {};
fire_effect_entry* FireEffectTable = nullptr;
float FireModifier = 0.0f;
int32_t EnemyTable[2][EnemySlots] = {{1, 0, 0, 0}, {0, 0, 0, 0}};
