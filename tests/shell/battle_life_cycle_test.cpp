// A battle's life in the game without a window: on a world of one tile
// with its cover cache beside it, battle creation and teardown trace their
// steps in order, read the cache instead of computing, and place the camera.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "shell/battle_clock.h"
#include "support/current_campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "battlefield/victory_flags.h"
#include "battlefield/cover_map.h"
#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/world_file.h"
#include "environment/world_layout.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "shell/battle_seam.h"
#include "view/camera.h"
#include "shell/cover_map_seam.h"
#include "battlefield/map_bounds.h"
#include "shell/test_switches.h"
#include "view/world_load.h"
#include "simulation/countdown_timer_pool.h"
#include "support/game_environment.h"
#include "tests/simulation/empty_battle.h"
#include "win/message_box.h"

namespace {

// The boxes of the missing world; the debris and flag models a bare test
// installation lacks bring boxes of their own.
inline std::vector<win::MessageBoxRecord> NoWorldBoxes(const win::MessageBoxCapture& boxes) {
    std::vector<win::MessageBoxRecord> out;
    for (const auto& box : boxes.Boxes())
        if (box.text == "Need a Main World at this time QLT") out.push_back(box);
    return out;
}

constexpr int kCells = 72;  // one 180-unit tile of 2.5-unit cells

// One flat tile at height 0 with a grid of 72 x 72 cells of element 1,
// its corner at the origin given.
std::vector<uint8_t> OneTileWorld(float originX = 0, float originZ = 0) {
    world::Land land;
    land.tilesX = land.tilesZ = 1;
    land.heightWidth = land.heightDepth = 19;
    land.heights.assign(19 * 19, 0.0f);
    world::Tile& t = land.tiles.emplace_back();
    t.column = t.row = 0;
    t.texture = 0;
    for (world::TileLevel& level : t.levels) {
        for (int k = 0; k < 4; ++k)
            level.vertices.insert(level.vertices.end(), {180.0f * float(k % 2), 0, 180.0f * float(k / 2), 0, 1, 0});
        level.indices = {0, 3, 1, 0, 2, 3};
    }
    std::vector<world::LandImage> images;
    land.entries.push_back({0, {0, 0, 0}});
    for (int side : {8, 4, 2}) {
        world::LandImage& image = images.emplace_back();
        image.width = image.height = side;
        image.pixels.assign(size_t(side * side), 0x07E0);
    }
    world::Grid grid;
    grid.header.columns = grid.header.rows = kCells;
    grid.header.origin[0] = originX;
    grid.header.origin[2] = originZ;
    grid.cells.assign(size_t(kCells * kCells * 4), 0);
    for (size_t c = 0; c < size_t(kCells * kCells); ++c) grid.cells[c * 4] = 1;
    world::Writer w;
    world::WriteHeaderChunk(w);
    world::WriteLandChunk(w, land, images);
    world::WriteGridChunk(w, grid);
    world::WriteEndChunk(w);
    return w.bytes;
}

// The cache's layout: 72 x 72 records of 16 bytes, then the row starts
// 0, 72, 144, ... as little-endian int32. Every record byte is 0x5A, which
// no computation of an open field gives.
std::vector<uint8_t> CoverCache() {
    std::vector<uint8_t> bytes(size_t(kCells * kCells * 16), 0x5A);
    for (int r = 0; r < kCells; ++r) {
        const uint32_t start = uint32_t(r * kCells);
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(start >> (8 * b)));
    }
    return bytes;
}

std::vector<std::string> g_trace;

class BattleInTheGame : public ::testing::Test {
protected:
    BattleInTheGame() : kitDrawing_(device_), install_(&device_) {}
    void SetUp() override {
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        test_pictures::WriteFile(install_.File("models/world/one.wld"), OneTileWorld());
        cache_ = CoverCache();
        test_pictures::WriteFile(install_.File("models/world/one.cov"), cache_);
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        create_data_base_tables();
        SealCache();
        TheOptions = &options_;
        SetCoverMapSeam(&TheGameCoverMapSeam);
        SetBattleLifeCycleSeam(&TheGameBattleSeam);
        SetBattleLockStep(&TheGameBattleLockStep);
        CameraClass::Reset();
        g_trace.clear();
        SetTraceObserverForTest([](const std::string& text) { g_trace.push_back(text); });
    }
    void TearDown() override {
        SetTraceObserverForTest(nullptr);
        destroy_battle();
        if (WorldLoaded()) UnloadBattleWorld();
        SetBattleLifeCycleSeam(nullptr);
        SetCoverMapSeam(nullptr);
        TheOptions = nullptr;
        free_data_base_tables();
        ShutdownGameEnvironment();
        CopyEnvironmentObjects();  // as the game's shutdown does
        MapBounds::SetForTest({});
    }

    // The hand-made cache gets the seal of the world it is read for, built
    // as the cover tool builds it.
    void SealCache() {
        const std::vector<uint8_t> bytes = OneTileWorld();
        world::MemorySource source(bytes.data(), bytes.size());
        EnvironmentSettings settings;
        WorldFileReader reader(source, settings);
        ASSERT_TRUE(reader.Read()) << reader.Error();
        terrain_map map;
        map.set_world(&reader.Grid(), &reader.Land().Heights());
        ASSERT_GT(map.init_size(), 0);
        map.build_cells();
        EXPECT_TRUE(SealCoverCache(map, install_.File("models/world/one")));
        map.free_cells();
    }

    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
    QV_AI::AIOptionsC options_;
    win::MessageBoxCapture boxes_;
    std::vector<uint8_t> cache_;
};

TEST_F(BattleInTheGame, CreationAndTeardownTraceEveryStepInOrder) {
    LoadBattleWorld("models\\world\\one.wld");
    ASSERT_TRUE(WorldLoaded());
    create_battle();
    EXPECT_TRUE(NoWorldBoxes(boxes_).empty());
    ASSERT_NE(CoverCells, nullptr);
    EXPECT_EQ(CoverCells[0].bytes[0], 0x5A);
    EXPECT_EQ(CoverCells[kCells * kCells - 1].bytes[15], 0x5A);
    const Vec3 eye = CameraClass::GetPosition();
    EXPECT_FLOAT_EQ(eye.x, 90);
    EXPECT_FLOAT_EQ(eye.y, 50);
    EXPECT_FLOAT_EQ(eye.z, 90);
    const Vec3 angles = CameraClass::GetAngles();
    EXPECT_FLOAT_EQ(angles.x, 0.01f);
    EXPECT_FLOAT_EQ(angles.y, 0.01f);
    EXPECT_FLOAT_EQ(angles.z, 0);
    EXPECT_EQ(CameraFollow.mode, 2);
    destroy_battle();
    EXPECT_FALSE(WorldLoaded());

    const std::vector<std::string> expected = {
        "create_battle 1 terrain_map",
        "create_battle 2 CoverMapClass",
        "create_battle 3 sector_map, region_map",
        "create_battle 4 movement_grid",
        "create_battle 5 scenario",
        "create_battle 6 DebrisClass, VictoryFlagsClass, ShellHole",
        "create_battle 7 terrain_map::set_world",
        "create_battle 8 scenario::start_battle",
        "start_battle 1 count_face_textures",
        "start_battle 2 reset_battle_settings",
        "start_battle 3 build_battle_forces",
        "start_battle 4 WeatherGlobeClass",
        "start_battle 5 InputControllerClass::SetFocusUnit",
        "start_battle 6 terrain_map, sector_map",
        "start_battle 7 reset_action_rates",
        "start_battle 8 MapBounds::Init, terrain_map::build_cells, movement_grid, CoverMapClass",
        "start_battle 9 MarkBuildingFootprints",
        "start_battle 10 scenario::build_side_unit_list",
        "start_battle 11 StartSoldierAnimations",
        "start_battle 12 idle_routine_table",
        "start_battle 13 CameraClass::SetPosition, CameraClass::SetAngles",
        "start_battle 14 BattleClock",
        "start_battle 15 battle flags",
        "start_battle 16 AISupportFireQueueC",
        "start_battle 17 CMapManager, VictoryFlagsClass::Place, CPlayerManager::Init",
        "create_battle 9 CameraClass::ResetFollow",
        "create_battle 10 BattleScene",
        "destroy_battle 1 CMapManager::Shutdown, CPlayerManager::Shutdown",
        "destroy_battle 2 UnloadWorld",
        "destroy_battle 3 per-battle objects",
        "destroy_battle 4 after-battle group copies",
        "destroy_battle 5 scenario::delete_all_units, scenario::delete_all_weapon_slots",
        "destroy_battle 6 TheScenario",
        "destroy_battle 7 CleanupAllBuildings, EvictManagedTextures",
        "destroy_battle 8 BattleScene",
    };
    EXPECT_EQ(g_trace, expected);

    // The cache was read, not written again.
    std::ifstream file(install_.File("models/world/one.cov"), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), cache_);
}

TEST_F(BattleInTheGame, TheMapPreviewBuildsTheGridsWithoutCoverAndFreesTheCamera) {
    LoadBattleWorld("models\\world\\one.wld");
    BattleScene = 0;
    create_map_preview();
    EXPECT_TRUE(NoWorldBoxes(boxes_).empty());
    EXPECT_EQ(BattleScene, 0);
    EXPECT_EQ(CameraFollow.mode, 0);
    ASSERT_NE(TheTerrainMap, nullptr);
    EXPECT_EQ(TheTerrainMap->width, kCells);
    EXPECT_NE(TheTerrainMap->cells, nullptr);
    EXPECT_EQ(TheCoverMap, nullptr);
    EXPECT_EQ(CoverCells, nullptr);
    const Vec3 eye = CameraClass::GetPosition();
    EXPECT_FLOAT_EQ(eye.x, 90);
    EXPECT_FLOAT_EQ(eye.z, 90);
}

// A preview with no world loaded loads the campaign's own, and its terrain
// map takes that world's grid where it lies, not the empty grid it was given
// before the load.
TEST_F(BattleInTheGame, TheMapPreviewBuildsItsGridsOnTheCampaignsWorldItLoads) {
    test_pictures::WriteFile(install_.File("models/world/shifted.wld"), OneTileWorld(40.0f, 20.0f));
    // One group type, so that the battle is a valid one.
    Group_data_base->count = 1;
    Group_data_base->rows[0][14] = 1001;
    ASSERT_TRUE(test_campaign::MakeCurrent(
        "[Environment]\nWORLDFILE = \"models\\world\\Shifted.wld\"\n"
        "[GROUPS_0]\nNUM_GROUPS = 1\nGROUP_ID_0 = 1001\n[GROUPS_1]\nNUM_GROUPS = 1\nGROUP_ID_0 = 1001\n"
        "[CONTROL_0]\nNUM_CONTROL = 1\nLOCATION_0 = <2 0 2>\n[CONTROL_1]\nNUM_CONTROL = 1\nLOCATION_0 = <12 0 10>\n"
        "[VICTORY_LOCATIONS]\nNUM_VLOCS = 0\n"));
    ASSERT_TRUE(QV_GameSystem::TheCampaign->IsValid());
    ASSERT_FALSE(WorldLoaded());
    create_map_preview();
    EXPECT_TRUE(WorldLoaded());
    EXPECT_TRUE(NoWorldBoxes(boxes_).empty());
    ASSERT_NE(TheTerrainMap, nullptr);
    EXPECT_EQ(TheTerrainMap->width, kCells);
    EXPECT_FLOAT_EQ(TheTerrainMap->origin_x, 40.0f);
    EXPECT_FLOAT_EQ(TheTerrainMap->origin_z, 20.0f);
    // A point 5 units into the world is its cell 2 (2.5-unit cells).
    EXPECT_EQ(TheTerrainMap->cell_x(45.0f), 2);
    destroy_battle();
    QV_GameSystem::SetCurrentCampaign(nullptr);
}

// The preview's sector owner pass ends with it: no later battle inherits a
// countdown whose phase depends on how long the player looked at the map.
TEST_F(BattleInTheGame, TheMapPreviewsCountdownEndsWithItAndNoBattleInheritsIt) {
    LoadBattleWorld("models\\world\\one.wld");
    create_map_preview();
    ASSERT_EQ(CountdownTimers.active_count, 1);
    EXPECT_EQ(CountdownTimers.slots[0].ms_left, 2000);
    EXPECT_TRUE(CountdownTimers.slots[0].repeat);
    CountdownTimers.update(500);
    create_battle();
    EXPECT_EQ(CountdownTimers.active_count, 0);
    EXPECT_EQ(CountdownTimers.slots[0].id, -1);
    destroy_battle();
    LoadBattleWorld("models\\world\\one.wld");
    create_map_preview();
    CountdownTimers.update(500);
    destroy_battle();
    EXPECT_EQ(CountdownTimers.active_count, 0);
    EXPECT_EQ(CountdownTimers.slots[0].id, -1);
}

TEST_F(BattleInTheGame, WithoutAWorldTheErrorBoxComesOnce) {
    create_battle();
    ASSERT_EQ(NoWorldBoxes(boxes_).size(), 1u);
    EXPECT_EQ(NoWorldBoxes(boxes_)[0].text, "Need a Main World at this time QLT");
    EXPECT_EQ(NoWorldBoxes(boxes_)[0].title, "QOVA Application Error");
    EXPECT_EQ(BattleScene, 1);
}

}  // namespace

// The current battle's world sizes the ownership grid from the map sizes
// file, its locations are imported after the forces, and the battle's
// state list takes both managers for as long as the battle lives.
TEST_F(BattleInTheGame, TheCampaignsWorldSizesTheGridAndItsLocationsReachTheMapAndTheStateList) {
    const std::string sizes = "[one]\r\nSIZE_X = 180\r\nSIZE_Z = 120\r\n";
    test_pictures::WriteFile(install_.File("data/MapSize.txt"), std::vector<uint8_t>(sizes.begin(), sizes.end()));
    ASSERT_TRUE(test_campaign::MakeCurrent(
        "[Environment]\nWORLDFILE = \"models\\world\\One.wld\"\n"
        "[CONTROL_0]\nNUM_CONTROL = 1\nLOCATION_0 = <2 0 2>\n[CONTROL_1]\nNUM_CONTROL = 1\nLOCATION_0 = <12 0 10>\n"
        "[VICTORY_LOCATIONS]\nNUM_VLOCS = 2\n[VLOC_0]\nLOCATION = <2 0 2>\nCONTROL = 2\nPOINT_VALUE = 4\n"
        "[VLOC_1]\nLOCATION = <12 0 10>\nCONTROL = 1\nPOINT_VALUE = 1\n"));
    QAI::CPlayerManager::CreatePlayers();
    LoadBattleWorld("models\\world\\one.wld");
    create_battle();
    EXPECT_EQ(QAI::CMapManager::GetWidth(), 18);
    EXPECT_EQ(QAI::CMapManager::GetHeight(), 12);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(2, 2), 0);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(12, 10), 1);
    EXPECT_EQ(QAI::CMapManager::GetCell(2, 2).victoryController, 0);
    EXPECT_EQ(QAI::CMapManager::GetCell(12, 10).victoryController, 1);
    ASSERT_NE(TheVictoryFlags, nullptr);
    ASSERT_EQ(TheVictoryFlags->Count(), 2);
    EXPECT_EQ(TheVictoryFlags->Get(0).owner, 0);
    EXPECT_EQ(TheVictoryFlags->Get(1).owner, 1);
    EXPECT_EQ(TheVictoryFlags->Get(0).value, 4);
    EXPECT_TRUE(QAI::CPlayerManager::IsInitialised());
    const std::string dump = battle_state_dump();
    for (const char* line : {"part[0].present 1\n", "part[0].pending_input 8\n", "part[1].present 1\n",
                             "part[1].width 18\n", "part[1].cell[26].owner 0\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    destroy_battle();
    EXPECT_EQ(QAI::CMapManager::GetWidth(), 0);
    EXPECT_EQ(QAI::CPlayerManager::GetNumPlayers(), 0);
    QV_GameSystem::SetCurrentCampaign(nullptr);
    // The map the editor makes for itself belongs to no battle.
    QAI::CMapManager::Init();
    StartEmptyBattle();
    EXPECT_NE(battle_state_dump().find("part[1].present 0\n"), std::string::npos);
    release_battle_scenario();
}
