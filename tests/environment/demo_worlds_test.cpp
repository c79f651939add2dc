// The demo worlds loaded without a window: every building stands on its own
// model with its damage stages, and every static object has its model.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "battlefield/buildings.h"
#include "environment/environment.h"
#include "environment/static_models.h"
#include "environment/world_file.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"
#include "tests/battlefield/demo_installation.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

struct BuildingKind {
    const char* file;
    int parts, damageClass;
};
// The kinds as their models are made: numbered parts, and the damage class
// their part values give; each has two damage stages.
// house_a_02 and house_b_02 are the stone house and the brick town house,
// variants of the first two with the same parts.
const BuildingKind kHouse{"house_a_01.dff", 6, 1}, kTownHouse{"house_b_01.dff", 6, 1},
    kStoneHall{"stone_a_01.dff", 10, 0}, kMill{"mill_a_01.dff", 10, 1}, kBarn{"barn_b_01.dff", 7, 2},
    kStoneHouse{"house_a_02.dff", 6, 1}, kBrickTownHouse{"house_b_02.dff", 6, 1};

struct DemoWorld {
    const char* file;
    std::vector<BuildingKind> buildings;  // in the world's order
    std::map<std::string, int> objects;   // model file -> count
};

const DemoWorld kWorlds[] = {
    {"crossroads",
     {kHouse, kTownHouse, kStoneHouse, kStoneHall, kBrickTownHouse, kHouse, kStoneHouse, kTownHouse, kHouse,
      kBrickTownHouse, kHouse, kBarn, kBarn, kStoneHouse},
     {{"water_3.DFF", 1}, {"well_01.dff", 1}, {"cart_01.dff", 2}, {"crates_01.dff", 2}, {"fence_01.dff", 6},
      {"rock_01.dff", 2}}},
    {"rivercrossing",
     {kMill, kHouse, kTownHouse, kBarn},
     {{"water_2.DFF", 1}, {"bridge_01.dff", 1}, {"cart_01.dff", 2}, {"crates_01.dff", 1}, {"well_01.dff", 1},
      {"fence_01.dff", 3}, {"rock_01.dff", 2}}},
};

class DemoWorldLoad : public ::testing::Test {
protected:
    DemoWorldLoad() : kitDrawing_(device_) {}
    void SetUp() override {
        if (!std::filesystem::exists(GameDir() / "models" / "world" / "crossroads.wld"))
            GTEST_SKIP() << "the demo worlds are not built";
        ::setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
        win::ClearPathCache();
        ASSERT_TRUE(InitGameEnvironment(true, scene_.camera, scene_.world));
    }
    void TearDown() override {
        ShutdownGameEnvironment();
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    gfx_test::KitScene scene_;
};

TEST_F(DemoWorldLoad, EveryBuildingAndObjectHasItsOwnModel) {
    for (const DemoWorld& w : kWorlds) {
        win::DebugOutputCapture log;
        ASSERT_TRUE(LoadEnvironment(("models\\world\\" + std::string(w.file) + ".wld").c_str())) << w.file;
        CreateWorldBuildings(WorldBuildings());
        ASSERT_EQ(BuildingCount, int(w.buildings.size())) << w.file;
        for (int i = 0; i < BuildingCount; ++i) {
            const BuildingClass& b = *Buildings[i];
            const BuildingKind& k = w.buildings[size_t(i)];
            // Its own path, not the default house's "models\buildings\...".
            EXPECT_STREQ(b.model.GetName(), (std::string("models\\Buildings\\") + k.file).c_str()) << w.file << " " << i;
            EXPECT_EQ(b.part_count, k.parts) << w.file << " " << i;
            EXPECT_EQ(b.damage_class, k.damageClass) << w.file << " " << i;
            EXPECT_EQ(b.max_stage, 2) << w.file << " " << i;
        }
        std::map<std::string, int> placed;
        for (ModelManager::Object* o = TheModelManager().First(); o; o = o->next) ++placed[o->GetName()];
        for (const auto& [file, count] : w.objects) {
            const int n = placed[std::string("models\\pellams_objects\\") + file];
            // Water surfaces the water animation takes are not static models.
            if (file.rfind("water_", 0) == 0 && n == 0) continue;
            EXPECT_EQ(n, count) << w.file << " " << file;
        }
        int total = 0, expected = 0;
        for (const auto& [name, n] : placed) total += n;
        for (const auto& [file, n] : w.objects) expected += n;
        EXPECT_LE(total, expected) << w.file;
        for (const char* bad : {"not loaded", "Unable to open", "File not found", "cannot", "Could not"})
            EXPECT_EQ(log.Text().find(bad), std::string::npos) << w.file << ": " << bad << "\n" << log.Text();
        UnloadEnvironment();
    }
}

}  // namespace
