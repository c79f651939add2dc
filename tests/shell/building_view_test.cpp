// The game tick's building pass reads the battlefield camera: walls turned
// away from a low view are hidden, a high view shows them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "battle/battle_world.h"
#include "battlefield/buildings.h"
#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "view/camera.h"
#include "shell/game_tick.h"
#include "battlefield/map_bounds.h"
#include "view/world_load.h"
#include "support/game_environment.h"
#include "tests/battlefield/building_fixtures.h"

namespace {

// A flat world 10 units up with a house on it: walls 0, 10, 20 and 30 face
// pi, 3 pi / 2, 0 and pi / 2 at heading 0, part 50 is its roof.
class BuildingsInView : public ::testing::Test {
protected:
    BuildingsInView() : kitDrawing_(device_), install_(&device_) {}
    void SetUp() override {
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        test_pictures::WriteFile(install_.File("models/world/flat.wld"), land_test::FourTileWorld(10.0f));
        std::filesystem::create_directories(install_.File("models/Buildings"));
        ASSERT_TRUE(building_test::WriteNumberedModel(install_.File("models/Buildings/house_a_01.dff"),
                                                      {"0", "10", "20", "30", "50"}));
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        LoadBattleWorld("models\\world\\flat.wld");
        MapBounds::Init();
        CameraClass::Reset();
        WorldBuilding w;
        w.modelPath = "models\\Buildings\\house_a_01.dff";
        w.record.position[0] = 100, w.record.position[1] = 10, w.record.position[2] = 100;
        CreateWorldBuildings({w});
        ASSERT_EQ(Buildings[0]->part_count, 5);
    }
    void TearDown() override {
        CleanupAllBuildings();
        UnloadBattleWorld();
        ShutdownGameEnvironment();
        CopyEnvironmentObjects();  // as the game's shutdown does
        MapBounds::SetForTest({});
    }
    static std::string Hidden() { return building_test::HiddenParts(*Buildings[0]); }

    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
};

TEST_F(BuildingsInView, TheTickHidesTheWallsAClosedHouseTurnsAwayFromALowCamera) {
    struct Case {
        float height;  // above the ground; 111 or more gives a view pitch of 0.62 or more
        const char* hidden;
    } cases[] = {{20, "0 30"}, {110, "0 30"}, {113, ""}, {200, ""}};
    for (const Case& c : cases) {
        CameraClass::SetPosition(300, 10 + c.height, 300);
        CameraClass::SetAngles(-0.25f, 0.5f, 0);
        CameraClass::Update(0.0625f);
        DefaultTickCalls().update_building_visibility();
        EXPECT_EQ(Hidden(), c.hidden) << c.height;
    }
}

}  // namespace
