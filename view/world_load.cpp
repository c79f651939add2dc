// The battle's world load.
#include "view/world_load.h"

#include "battlefield/buildings.h"
#include "core/file_helpers.h"
#include "environment/environment.h"
#include "environment/world_file.h"
#include "presentation/interface_seam.h"
#include "presentation/markers.h"
#include "presentation/order_markers.h"
#include "presentation/soldier_markers.h"
#include "presentation/water.h"
#include "simulation/battle_effects.h"
#include "simulation/rounds_in_flight.h"

EnvironmentSettings* EnvSettings = nullptr;
void* EnvTextureManager = nullptr;

namespace {
bool g_world_loaded = false;
std::string g_world_path;
}  // namespace

void CopyEnvironmentObjects() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EnvSettings = objects.settings;
    EnvTextureManager = objects.textureManager;
}

void LoadWorld(const char* path) {
    TheWaterAnim = new WaterAnimClass;
    StripExtension(std::string_view(path ? path : ""), g_world_path);
    // A world that fails to read is only logged by the library.
    LoadEnvironment(path);
    // The buildings are the battle's (their damage is lock-step), made
    // whatever draws them.
    CreateWorldBuildings(WorldBuildings());
    CopyEnvironmentObjects();
    TheMarkerElementController = new MarkerElementController;
    TheMarkerFactory = new MarkerFactory;
    TheSoldierDataGraphicsController = new SoldierDataGraphicsController;
    BattleInterface().MakeWorldObjects();
    TheOrderMarkers = new OrderMarkersClass;
    g_world_loaded = true;
}

namespace {
template <typename T>
void Delete(T*& object) {
    delete object;
    object = nullptr;
}
}  // namespace

bool UnloadWorld() {
    Delete(TheWaterAnim);
    clear_rounds_in_flight();
    if (TheBattleEffects) {
        TheBattleEffects->tracers.StopAll();
        TheBattleEffects->dirt.StopAll();
    }
    Delete(TheOrderMarkers);
    BattleInterface().DeleteWorldObjects();
    Delete(TheSoldierDataGraphicsController);
    Delete(TheMarkerElementController);
    Delete(TheMarkerFactory);
    bool result = UnloadEnvironment();
    CopyEnvironmentObjects();
    g_world_loaded = false;
    return result;
}

const std::string& WorldPath() { return g_world_path; }
bool WorldLoaded() { return g_world_loaded; }
void SetWorldLoadedForTest(bool loaded) { g_world_loaded = loaded; }
