// A battle's creation, start, map preview, switches and teardown.
#include "battle/life_cycle.h"

#include <cstdio>
#include <cstdlib>

#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "battle/custom_battle_file.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/effects_state.h"
#include "battlefield/buildings.h"
#include "battlefield/cover_map.h"
#include "battlefield/debris.h"
#include "battlefield/map_bounds.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "core/texture.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/idle_routines.h"
#include "simulation/movement_grid.h"
#include "simulation/path_finder.h"
#include "simulation/soldier.h"
#include "simulation/unit_behaviour_tables.h"
#include "win/clock.h"
#include "win/message_box.h"

// Builds the global objects a battle or a map preview runs on, then takes them down again.
// create_battle and create_map_preview replace what the previous one left, give the terrain map
// its world and hand over to start_battle or start_map_preview, which fill the objects in a fixed
// order. Steps are traced through the seam, which also carries the camera, focus and message
// calls. After creation, begin, pause, unpause and stop only move the scenario's flags and post
// events, until destroy_battle frees everything.
uint8_t BattleScene = 0;
int32_t BattleClockStartMs = 0;

void BattleLifeCycleSeam::ShowErrorMessage(const char* text) {
    win::MessageBox(text, win::kErrorTitle, win::MessageBoxIcon::Error);
}

namespace {

BattleLifeCycleSeam g_windowless;
// Starts on the built-in seam and is never set to null, so the code here calls through it without
// a test.
BattleLifeCycleSeam* g_seam = &g_windowless;

// Without the lock-step steps no battle is built: the box says why.
bool refused_without_steps(const char* phase) {
    if (HasBattleLockStep()) return false;
    g_seam->Trace(std::string(phase) + " refused: " + kNoLockStepError);
    g_seam->ShowErrorMessage(kNoLockStepError);
    return true;
}

void Step(const char* phase, int number, const char* name) {
    g_seam->Trace(std::string(phase) + " " + std::to_string(number) + " " + name);
}

template <class T>
void delete_global(T*& pointer) {
    // Deleting null does nothing, and the pointer is cleared afterwards, so an object that was not
    // built or is already gone can be passed again.
    delete pointer;
    pointer = nullptr;
}

// Frees an object's contents, deletes it and clears its pointer; nothing
// when it is absent.
template <class T>
void free_and_delete(T*& pointer, void (T::*free)()) {
    if (pointer) (pointer->*free)();
    delete_global(pointer);
}

void free_terrain_map() { free_and_delete(TheTerrainMap, &terrain_map::free_cells); }
void free_cover_map() { free_and_delete(TheCoverMap, &CoverMapClass::Free); }
void free_sector_map() { free_and_delete(TheSectorMap, &sector_map::free_cells); }
void free_region_map() { free_and_delete(TheRegionMap, &region_map::free_cells); }
// The movement grid is a global object and not a pointer, so it is emptied and kept.
void free_movement_grid() { TheMovementGrid.release(); }

// The grids both a battle and a map preview replace: terrain, sector and
// region maps and the movement grid, each new one uninitialised.
void replace_grids(const char* phase, bool withCover) {
    Step(phase, 1, "terrain_map");
    free_terrain_map();
    TheTerrainMap = new terrain_map;
    // A preview passes false: it neither makes a cover map nor frees one that is there, and step 2
    // is missing from its trace.
    if (withCover) {
        Step(phase, 2, "CoverMapClass");
        free_cover_map();
        TheCoverMap = new CoverMapClass;
    }
    Step(phase, 3, "sector_map, region_map");
    free_sector_map();
    free_region_map();
    TheSectorMap = new sector_map;
    TheRegionMap = new region_map;
    Step(phase, 4, "movement_grid");
    free_movement_grid();
}

// The scenario of the previous battle frees no units itself; they and their
// weapon-slot records go before it is replaced.
void replace_scenario(const char* phase) {
    Step(phase, 5, "scenario");
    if (TheScenario) {
        TheScenario->delete_all_units();
        TheScenario->delete_all_weapon_slots();
    }
    create_battle_scenario();
}

void give_terrain_map_the_world(const char* phase, int number) {
    Step(phase, number, "terrain_map::set_world");
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    // Without land the terrain map gets a null height source, so this can be called before a world
    // is loaded.
    TheTerrainMap->set_world(env.terrainElementGrid, env.land ? &env.land->Heights() : nullptr);
}

void init_terrain_and_sector_maps() {
    TheTerrainMap->init_size();
    // The sector map is built from the terrain map and the region map, so the terrain map is sized
    // first.
    TheSectorMap->build(TheTerrainMap, TheRegionMap);
}

// The world-dependent grids; without a world the error box, and on.
bool build_world_grids() {
    if (!WorldLoaded()) {
        g_seam->ShowErrorMessage("Need a Main World at this time QLT");
        return false;
    }
    MapBounds::Init();
    TheTerrainMap->build_cells();
    TheMovementGrid.build();
    // The path finder makes its room from the movement grid it is given, so the grid has to be
    // built before this.
    path_finder::make_room(TheMovementGrid);
    return true;
}

// The current battle's world, when a valid campaign is current. The terrain
// map was given the world before the load, so it is given the new one:
// otherwise it would keep the grid of none, or of a world already gone.
void load_preview_world() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    // Without a valid campaign the world is left as it is, and a world already loaded serves the
    // preview.
    if (!campaign || !campaign->IsValid()) return;
    if (WorldLoaded()) UnloadBattleWorld();
    LoadBattleWorld(campaign->GetWorldFile().GetNarrow());
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    if (TheTerrainMap) TheTerrainMap->set_world(env.terrainElementGrid, env.land ? &env.land->Heights() : nullptr);
}

void place_camera_and_reset_clock(const char* phase, int camera, int clock) {
    Step(phase, camera, "CameraClass::SetPosition, CameraClass::SetAngles");
    const MapBoundsRecord& bounds = MapBounds::Get();
    // The camera goes over the middle of the land: extents of 200 and 100 put it at 100 and 50, at
    // height 50. The extents come from MapBounds, so this belongs after build_world_grids, which
    // sets them.
    g_seam->SetCameraPosition(bounds.landExtentX / 2, 50, bounds.landExtentZ / 2);
    g_seam->SetCameraAngles(0.01f, 0.01f, 0);
    Step(phase, clock, "BattleClock");
    g_seam->ResetBattleClock();
    BattleClockStartMs = win::GetTimeMs();
}

}  // namespace

// Null goes back to the built-in seam. The seam passed in is kept by pointer and not owned, so it
// must live until it is replaced.
void SetBattleLifeCycleSeam(BattleLifeCycleSeam* seam) { g_seam = seam ? seam : &g_windowless; }
BattleLifeCycleSeam& BattleSeam() { return *g_seam; }

void reset_action_rates() {
    struct Run {
        int first, last;
        float value;
    };
    // Both ends of a run are included, and together the runs cover codes 0 to 30 without a gap, so
    // each of these rates is overwritten. Code 17, for example, gets 2 and code 18 gets 1.
    static constexpr Run runs[] = {{0, 2, 0},    {3, 15, 1.0f}, {16, 17, 2.0f}, {18, 19, 1.0f},
                                   {20, 20, 8.0f}, {21, 21, 4.0f}, {22, 22, 16.0f}, {23, 23, 24.0f},
                                   {24, 26, 0},  {27, 28, 2.0f}, {29, 29, 1.0f}, {30, 30, 0}};
    for (const Run& run : runs)
        for (int code = run.first; code <= run.last; ++code) ActionRates[code] = run.value;
}

bool create_battle() {
    const char* phase = "create_battle";
    // Refusal comes before anything is replaced, so the objects of an earlier battle are still
    // whole when this returns false.
    if (refused_without_steps(phase)) return false;
    replace_grids(phase, true);
    replace_scenario(phase);
    Step(phase, 6, "DebrisClass, VictoryFlagsClass, ShellHole");
    delete_global(TheDebris);
    TheDebris = new DebrisClass;
    delete_global(TheVictoryFlags);
    TheVictoryFlags = new VictoryFlagsClass;
    delete_global(TheBattleEffects);
    TheBattleEffects = new BattleEffects;
    register_effects_state();
    BattleDisplay().CreateShellHoles();
    give_terrain_map_the_world(phase, 7);
    Step(phase, 8, "scenario::start_battle");
    // start_battle uses the maps, the flags and the scenario made above, so it runs after all of
    // them exist.
    TheScenario->start_battle();
    Step(phase, 9, "CameraClass::ResetFollow");
    g_seam->ResetCameraFollow();
    Step(phase, 10, "BattleScene");
    // Set only when the battle is complete; destroy_battle sets it back to 0 as its own last step.
    BattleScene = 1;
    return true;
}

void scenario::start_battle() {
    const char* phase = "start_battle";
    Step(phase, 1, "count_face_textures");
    FaceTextureCount = LockStep().CountFaceTextures();
    Step(phase, 2, "reset_battle_settings");
    reset_battle_settings();
    Step(phase, 3, "build_battle_forces");
    // Fills the scenario with its units, so it stands between the resetting of the settings and
    // the steps that use units, such as the focus on slot 0 and the side lists.
    build_battle_forces();
    Step(phase, 4, "WeatherGlobeClass");
    BattleDisplay().CreateWeatherGlobe(weather);
    Step(phase, 5, "InputControllerClass::SetFocusUnit");
    g_seam->SetFocusUnit(unit_table[0]);
    Step(phase, 6, "terrain_map, sector_map");
    init_terrain_and_sector_maps();
    Step(phase, 7, "reset_action_rates");
    reset_action_rates();
    if (WorldLoaded()) {
        Step(phase, 8, "MapBounds::Init, terrain_map::build_cells, movement_grid, CoverMapClass");
        build_world_grids();
        // The cover map is allocated and filled only with a world loaded, and after the terrain
        // cells have been built.
        TheCoverMap->Allocate();
        TheCoverMap->LoadOrCompute();
    } else {
        Step(phase, 8, "ShowErrorMessage");
        // Without a world this call only shows the error box and returns. Setting up then goes on,
        // and the cover map stays unallocated.
        build_world_grids();
    }
    Step(phase, 9, "MarkBuildingFootprints");
    MarkBuildingFootprints();
    Step(phase, 10, "scenario::build_side_unit_list");
    build_side_unit_list(0);
    build_side_unit_list(1);
    Step(phase, 11, "StartSoldierAnimations");
    StartSoldierAnimations();
    Step(phase, 12, "idle_routine_table");
    IdleRoutines.build();
    place_camera_and_reset_clock(phase, 13, 14);
    Step(phase, 15, "battle flags");
    // The battle is ready but does not run yet: begin starts it.
    running = started = side_beaten = stopped = false;
    // -1 matches neither side 0 nor side 1, so evaluate_end_of_battle treats no side as beaten
    // until this is set.
    beaten_side = -1;
    // Without an options record this is false. begin reads it to decide on its extra player input.
    basic_training = TheOptions && TheOptions->game_mode == 3;
    Step(phase, 16, "AISupportFireQueueC");
    support_fire.Clear();
    Step(phase, 17, "CMapManager, VictoryFlagsClass::Place, CPlayerManager::Init");
    LockStep().ComputeCellCorners();
    LockStep().BuildFrontLines();
    if (TheVictoryFlags) TheVictoryFlags->Place();
    LockStep().InitPlayers();
}

bool create_map_preview() {
    const char* phase = "create_map_preview";
    if (refused_without_steps(phase)) return false;
    // A preview gets new grids and a scenario but no debris, victory flags or battle effects, and
    // it leaves BattleScene alone.
    replace_grids(phase, false);
    replace_scenario(phase);
    give_terrain_map_the_world(phase, 6);
    Step(phase, 7, "start_map_preview");
    start_map_preview();
    Step(phase, 8, "CameraClass::ResetFollow");
    g_seam->ResetCameraFollow();
    g_seam->SetCameraFollowMode(0);
    return true;
}

void start_map_preview() {
    const char* phase = "start_map_preview";
    Step(phase, 1, "reset_battle_settings");
    reset_battle_settings();
    // The world is loaded before the maps are sized and the grids built, as both work on the world
    // the terrain map holds.
    load_preview_world();
    Step(phase, 2, "InputControllerClass::SetFocusUnit");
    g_seam->SetFocusUnit(nullptr);
    Step(phase, 3, "terrain_map, sector_map");
    if (TheTerrainMap && TheSectorMap) init_terrain_and_sector_maps();
    Step(phase, 4, "reset_action_rates");
    reset_action_rates();
    Step(phase, 5, WorldLoaded() ? "MapBounds::Init, terrain_map::build_cells, movement_grid"
                                         : "ShowErrorMessage");
    if (TheTerrainMap) build_world_grids();
    Step(phase, 6, "idle_routine_table, countdown_timer_pool");
    IdleRoutines.build();
    // The templates are set up before the first timer is started from the pool.
    CountdownTimers.init_templates();
    CountdownTimers.start(0);
    place_camera_and_reset_clock(phase, 7, 8);
}

void destroy_battle() {
    const char* phase = "destroy_battle";
    Step(phase, 1, "CMapManager::Shutdown, CPlayerManager::Shutdown");
    // Without the steps no battle was built, nor its players or world.
    if (HasBattleLockStep()) {
        // The map manager and the players are shut down while the world and the units still exist.
        LockStep().ShutdownMapManager();
        LockStep().ShutdownPlayers();
    }
    Step(phase, 2, "UnloadWorld");
    if (HasBattleLockStep() && WorldLoaded()) UnloadBattleWorld();
    Step(phase, 3, "per-battle objects");
    free_terrain_map();
    free_cover_map();
    BattleDisplay().DeleteWeatherGlobe();
    delete_global(TheDebris);
    delete_global(TheVictoryFlags);
    BattleDisplay().DeleteShellHoles();
    delete_global(TheBattleEffects);
    free_sector_map();
    free_region_map();
    free_movement_grid();
    Step(phase, 4, "after-battle group copies");
    if (TheScenario) {
        // The copies hang from the scenario, so they are released before it goes. Whoever carries
        // groups on to the next battle has to take them before destroy_battle.
        release_saved_groups(TheScenario->first_saved_group);
        TheScenario->first_saved_group = nullptr;
    }
    Step(phase, 5, "scenario::delete_all_units, scenario::delete_all_weapon_slots");
    if (TheScenario) {
        // Units and weapon slots are deleted explicitly, because releasing the scenario below does
        // not do it.
        TheScenario->delete_all_units();
        TheScenario->delete_all_weapon_slots();
    }
    Step(phase, 6, "TheScenario");
    release_battle_scenario();
    Step(phase, 7, "CleanupAllBuildings, EvictManagedTextures");
    CleanupAllBuildings();
    QV_Util::Texture::EvictManagedTextures();
    Step(phase, 8, "BattleScene");
    BattleScene = 0;
}

bool scenario::begin() {
    running = started = true;
    if (basic_training) LockStep().PostPlayerInput(8);
    messages.post_battle_event(0, -1);
    return true;
}

bool scenario::stop() {
    // Stopping twice is harmless: the second call returns here and posts no second event.
    if (stopped) return true;
    running = false;
    stopped = true;
    messages.post_battle_event(1, -1);
    return true;
}

bool scenario::pause() {
    // Only running changes. started and stopped keep their values, and unpause uses them to
    // decide.
    running = false;
    return true;
}

bool scenario::unpause() {
    // A battle that has not begun or has been stopped does not start running here, yet the call
    // still returns true.
    if (started && !stopped) running = true;
    return true;
}
