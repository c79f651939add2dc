// The battle tuning file: damage thresholds, weather sight costs, tree data.
#include "battlefield/mini_data.h"

#include <cstdio>

#include "environment/environment_seam.h"
#include "environment/parser.h"
#include "environment/static_models.h"

// Holds the battle's tuning values as globals and fills them from a key/value file. The defaults
// are set during static initialisation, and the two loaders then overwrite what the file supplies,
// so for nearly every value a missing key leaves the earlier one in place. The tree loader works
// in stages: it reads the common sway, gives each tree kind either its own values or a copy of the
// common ones, and finally scales the kinds by random variation and wind speed.
int32_t BuildingDamageTriggers[BuildingClasses][DamageStages];
int32_t WeatherSightCosts[WeatherKinds];
int32_t TreeKindUsed[TreeKinds];
float TreeLodDistanceSq[TreeLodBands];
int32_t TreeLodCount;
uint8_t TreeAnimate;
int32_t WindSpeed;
int32_t TreeKindCount;
int32_t TreeAlphaSort;
QV_Util::String TreeKindNames[TreeKinds];
TreeSway TreeCommonSway;
TreeSway TreeKindSway[TreeKinds];

const char* const TreeKindPrefix[TreeKinds] = {
    "OAK_TREE",          "OAK_B_TREE",          "OAK_C_TREE",      "MAPLE_TREE",        "MAPLE_B_TREE",
    "APPLE_TREE",        "APPLE_B_TREE",        "FIR_TREE",        "FIR_B_TREE",        "SPRUCE_TREE",
    "SPRUCE_B_TREE",     "LOMPOP_TREE",         "LOMPOP_B_TREE",   "BUSH_A_TREE",       "BUSH_AB_TREE",
    "BUSH_B_TREE",       "BUSH_C_TREE",         "BUSH_D_TREE",     "SHRUBBY_TREE",      "APPLE_DAMAGE_TREE",
    "FIR_DAMAGE_TREE",   "MAPLE_B_DAMAGE_TREE", "OAK_DAMAGE_TREE", "OAK_B_DAMAGE_TREE", "BARBEDWIRE_C",
    "TX25",              "TX26",                "TX27",            "TX28",              "TX29",
    "TX30",              "TX31",                "TX32",            "TX33",              "TX34",
    "TX35"};

namespace {

constexpr const char* TuningFile = "data\\base\\MINI_DATA.TXT";
constexpr int ShrubbyKind = 18;  // its flag and reals carry a doubled "_TREE"
constexpr int AppleKind = 5;     // has no "_ON" key

// Its constructor runs the reset before main. The object must stay below the globals above,
// because statics in one file are constructed in order and the reset assigns to the TreeKindNames
// strings.
struct DefaultsAtStart {
    DefaultsAtStart() { reset_tuning_defaults(); }
} g_defaults;

QV_Util::String numbered(const char* format, int n) {
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

QV_Util::String key(const std::string& prefix, const char* suffix) { return QV_Util::String((prefix + suffix).c_str()); }

// The six sway values in the order the file names them.
float* sway_field(TreeSway& s, int i) {
    // The order must match SwaySuffix, since the loader uses one index for both; i must be 0 to 5.
    float* fields[6] = {&s.y_delta, &s.y_max, &s.y_min, &s.x_delta, &s.x_max, &s.x_min};
    return fields[i];
}
constexpr const char* SwaySuffix[6] = {"_Y_DELTA", "_Y_MAX", "_Y_MIN", "_X_DELTA", "_X_MAX", "_X_MIN"};

float scaled(float value, double factor) { return static_cast<float>(value * factor); }

}  // namespace

void reset_tuning_defaults() {
    for (int c = 0; c < BuildingClasses; ++c) {
        const int32_t stages[DamageStages] = {40, 100, 170, 270, 300};
        // Classes 0 to 2 share the same rising thresholds, while class 3 starts at all zeros.
        for (int s = 0; s < DamageStages; ++s) BuildingDamageTriggers[c][s] = c < 3 ? stages[s] : 0;
    }
    for (int32_t& w : WeatherSightCosts) w = 0;
    for (int32_t& t : TreeKindUsed) t = 0;
    for (float& d : TreeLodDistanceSq) d = 0.0f;
    TreeLodCount = 0;
    TreeRandomHeading = 0;
    TreeAnimate = 0;
    WindSpeed = 1;
    TreeKindCount = 36;
    TreeAlphaSort = 1;
    for (QV_Util::String& n : TreeKindNames) n = QV_Util::String();
    TreeCommonSway = TreeSway{};
    for (TreeSway& s : TreeKindSway) s = TreeSway{};
}

void load_damage_triggers_and_weather() {
    ParserClass parser;
    parser.ParseFile(TuningFile);
    parser.SetKey("DAMAGE_TRIGGER");
    // The 15 triggers are numbered straight through three classes of five stages: TRIGGER_7 goes
    // to class 1, stage 2. Class 3 has no trigger here and keeps the value it had.
    for (int k = 0; k < 15; ++k)
        if (ParserValue* v = parser.GetValue(numbered("TRIGGER_%d", k))) BuildingDamageTriggers[k / 5][k % 5] = v->integer;
    parser.SetKey("WEATHER");
    const char* weather[WeatherKinds] = {"CLEAR", "RAIN", "LIGHTFOG", "HEAVYFOG", "NIGHT", "SNOW"};
    for (int w = 0; w < WeatherKinds; ++w)
        if (ParserValue* v = parser.GetValue(weather[w])) WeatherSightCosts[w] = v->integer;
}

void load_tree_and_ground_data() {
    ParserClass parser;
    parser.ParseFile(TuningFile);
    parser.SetKey("USE_TREE_FLAG");
    for (int k = 0; k < TreeKinds; ++k)
        if (ParserValue* v = parser.GetValue(numbered("TREE_%d", k))) TreeKindUsed[k] = v->integer;
    parser.SetKey("TREE_LOD_DISTANCE");
    // Distances are stored squared, so 20 in the file becomes 400 and can be compared with a
    // squared distance without a square root.
    for (int k = 0; k < TreeLodBands; ++k)
        if (ParserValue* v = parser.GetValue(numbered("TREE_LOD_%d", k))) TreeLodDistanceSq[k] = v->real * v->real;

    parser.SetKey("TREE_NUMBER_LODS");
    if (ParserValue* v = parser.GetValue("TREE_LOD_NUMBER")) TreeLodCount = v->integer;
    // The distance bands of the level-of-detail parts are these.
    for (int k = 0; k < TreeLodBands; ++k) DistanceBandBoundaries[k] = TreeLodDistanceSq[k];
    DistanceBandCount = TreeLodCount;
    if (ParserValue* v = parser.GetValue("TREE_RANDOM_HEADING")) TreeRandomHeading = v->boolean;
    if (ParserValue* v = parser.GetValue("TREE_ANIMATE")) TreeAnimate = v->boolean;
    // The cast drops the fraction, so 7.9 in the file gives a wind speed of 7.
    if (ParserValue* v = parser.GetValue("WIND_SPEED")) WindSpeed = static_cast<int32_t>(v->real);
    const char* common[6] = {"TREE_X_DELTA", "TREE_X_MAX", "TREE_X_MIN", "TREE_Y_DELTA", "TREE_Y_MAX", "TREE_Y_MIN"};
    float* commonField[6] = {&TreeCommonSway.x_delta, &TreeCommonSway.x_max, &TreeCommonSway.x_min,
                             &TreeCommonSway.y_delta, &TreeCommonSway.y_max, &TreeCommonSway.y_min};
    for (int i = 0; i < 6; ++i) {
        // Unlike the other settings, a missing common sway value becomes 0 instead of keeping its
        // earlier value.
        ParserValue* v = parser.GetValue(common[i]);
        *commonField[i] = v ? v->real : 0.0f;
    }
    TreeKindCount = 36;
    if (ParserValue* v = parser.GetValue("NUMBER_OF_TREES_USED")) TreeKindCount = v->integer;

    // Declared outside the loop so that the choice carries over: a kind without an _ON key follows
    // the kind before it. If kind 3 is switched on and kind 4 has no key, kind 4 also reads its
    // own values.
    bool ownValues = false;
    for (int k = 0; k < TreeKinds; ++k) {
        const std::string prefix = TreeKindPrefix[k];
        // Only the _ON flag and the sway values use the doubled form; the name is still looked up
        // with the plain prefix.
        const std::string valuePrefix = k == ShrubbyKind ? "SHRUBBY_TREE_TREE" : prefix;
        ParserValue* name = parser.GetValue(key(prefix, "_NAME"));
        if (name) TreeKindNames[k] = name->text;
        if (k == AppleKind) {
            // This kind takes its switch from the boolean of its _NAME entry; without that entry
            // the previous kind's choice stands.
            if (name) ownValues = name->boolean != 0;
        } else if (ParserValue* on = parser.GetValue(key(valuePrefix, "_ON"))) {
            ownValues = on->boolean != 0;
        } else if (k == 0) {
            ownValues = false;
        }
        if (ownValues) {
            // A missing suffix leaves that field as it was before the load; it does not fall back
            // to the common sway.
            for (int i = 0; i < 6; ++i)
                if (ParserValue* v = parser.GetValue(key(valuePrefix, SwaySuffix[i]))) *sway_field(TreeKindSway[k], i) = v->real;
        } else {
            TreeKindSway[k] = TreeCommonSway;
        }
    }

    if (ParserValue* v = parser.GetValue("TREE_ALPHASORT")) {
        TreeAlphaSort = v->boolean;
        if (!TreeAlphaSort) EnvSeam().LoadTreeModels();
    }

    // A wind speed of 15 gives a factor of about 1, leaving the sway at the file's strength; the
    // default of 1 gives about a fifteenth.
    const float w = static_cast<float>(WindSpeed * 0.06666667);
    // Each field gets its own random draw, so kinds that copied the common sway still differ. A
    // draw between 0 and 1 scales by 0.9 to 1.1. TreeCommonSway itself is not scaled, so a later
    // load can copy it afresh.
    for (TreeSway& s : TreeKindSway) {
        s.y_delta = scaled(s.y_delta, 0.9 + 0.2 * TreeRandomFactor());
        s.y_min = scaled(s.y_min, 0.9 + 0.2 * TreeRandomFactor());
        s.y_max = scaled(s.y_max, 0.9 + 0.2 * TreeRandomFactor());
        s.x_delta = scaled(s.x_delta, 0.9 + 0.2 * TreeRandomFactor());
        s.x_min = scaled(s.x_min, 0.9 + 0.2 * TreeRandomFactor());
        s.y_delta = scaled(s.y_delta, w);
        s.y_max = scaled(s.y_max, w);
        s.x_delta = scaled(s.x_delta, w);
        s.x_max = scaled(s.x_max, (0.9 + 0.2 * TreeRandomFactor()) * w);
        // Above a factor of 1 the minimums shrink as the maximums grow, which widens the range: a
        // wind speed of 18 gives w = 1.2, so maximums are scaled by 1.2 and minimums by 0.8.
        const double minFactor = w > 1.0f ? 2.0 - w : w;
        s.x_min = scaled(s.x_min, minFactor);
        s.y_min = scaled(s.y_min, minFactor);
    }
}
