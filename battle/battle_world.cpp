// The battle's world.
#include "battle/battle_world.h"

#include "battlefield/buildings.h"
#include "core/file_helpers.h"
#include "environment/environment.h"
#include "environment/world_file.h"
#include "simulation/battle_effects.h"
#include "simulation/display_seam.h"
#include "simulation/rounds_in_flight.h"

namespace {
bool g_world_loaded = false;
std::string g_world_path;
}  // namespace

void LoadBattleWorld(const char* path) {
    // Made first: the world file hands the water its surfaces.
    BattleDisplay().CreateWorldWater();
    StripExtension(std::string_view(path ? path : ""), g_world_path);
    // A world that fails to read is only logged by the library.
    LoadEnvironment(path);
    CreateWorldBuildings(WorldBuildings());
    g_world_loaded = true;
    BattleDisplay().CreateWorldObjects();
}

bool UnloadBattleWorld() {
    BattleDisplay().DeleteWorldObjects();
    clear_rounds_in_flight();
    if (TheBattleEffects) {
        TheBattleEffects->tracers.StopAll();
        TheBattleEffects->dirt.StopAll();
        TheBattleEffects->smoke.RemoveAll();
    }
    bool result = UnloadEnvironment();
    g_world_loaded = false;
    return result;
}

bool WorldLoaded() { return g_world_loaded; }
const std::string& WorldPath() { return g_world_path; }
void SetWorldLoadedForTest(bool loaded) { g_world_loaded = loaded; }
