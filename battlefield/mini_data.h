#pragma once
// The battle tuning file "data\\base\\MINI_DATA.TXT" (key/value format):
// building damage thresholds, the sight cost of each weather, and the tree,
// bush and ground-texture kinds with their level-of-detail distances and
// sway. Two readers, each with its own parser: the tree data early in
// start-up, the thresholds and weather at the end of the data-base load.
#include <cstdint>
#include "core/string.h"
#include "environment/tree_planting.h"

constexpr int BuildingClasses = 4;
constexpr int DamageStages = 5;
constexpr int WeatherKinds = 6;  // clear, rain, light fog, heavy fog, night, snow
constexpr int TreeKinds = 36;
constexpr int TreeLodBands = 10;

struct TreeSway {
    float x_min = 0, x_max = 0, x_delta = 0, y_min = 0, y_max = 0, y_delta = 0;
};

extern int32_t BuildingDamageTriggers[BuildingClasses][DamageStages];
extern int32_t WeatherSightCosts[WeatherKinds];
extern int32_t TreeKindUsed[TreeKinds];
extern float TreeLodDistanceSq[TreeLodBands];
extern int32_t TreeLodCount;
extern uint8_t TreeAnimate;
extern int32_t WindSpeed;
extern int32_t TreeKindCount;
extern int32_t TreeAlphaSort;
extern QV_Util::String TreeKindNames[TreeKinds];
extern TreeSway TreeCommonSway;
extern TreeSway TreeKindSway[TreeKinds];

// Key prefix of each kind ("OAK_TREE" ... "TX35").
extern const char* const TreeKindPrefix[TreeKinds];

void load_damage_triggers_and_weather();
// A "TREE_ALPHASORT" of 0 has the environment seam load the tree models.
void load_tree_and_ground_data();

// Puts every value back to its start-up default.
void reset_tuning_defaults();
