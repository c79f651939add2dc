// A world written by qova-world with a wall across the view and a crate in
// front of it, drawn under Xvfb: the wall shows its texture, the crate its
// colour, the land its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/clump.h"
#include "environment/dividers.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/render_list.h"
#include "environment/static_models.h"
#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "support/game_environment.h"
#include "tests/core/window_fixture.h"
#include "modelfiles/modelfiles.h"
#include "platform/gfx/kit_scene.h"
#include "support/run_tool.h"
#include "tools/lib/model_recipe.h"

namespace fs = std::filesystem;

namespace {

// Flat land, a 4-high wall from x 80 to 100 at z 40, a blue crate at (84, 20).
const char* kRecipe = R"(size 1 1
seed 1
height 0
element grass
colour grass 0.2 0.6 0.2 0
divider textures\wall.bmp 4 1 80,40 100,40
object crate.dff 84 20 heading=0
ambient 1 1 1
)";

// Goes the whole way from a recipe to pixels: the tool writes the world file, the environment
// loads it, one frame is drawn in a hidden window, and single points of that frame are compared by
// colour.
TEST(SceneryDisplay, TheWallShowsItsTextureAndTheCrateStandsBeforeIt) {
    const fs::path tool = BuiltTool("qova-world");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-world is not built";
    std::string error;
    auto window = test_pictures::OpenHiddenWindow(&error);
    ASSERT_TRUE(window) << error;
    gfx::Device& device = window->GetDevice();
    gfx::KitRenderer kitDrawing(device);
    gfx_test::KitScene scene;
    test_pictures::ScratchInstall install(&device);

    fs::create_directories(install.File("textures"));
    fs::create_directories(install.File("models/pellams_objects"));
    // One solid colour with red at 230 against 40 and 30, so it does not matter which part of the
    // texture a pixel shows.
    test_pictures::WriteBmp(install.File("textures/wall.bmp"), 8, 8,
                            test_pictures::Solid(0xE6281E));
    modelfiles::ClumpRecord crate;
    ASSERT_TRUE(modelfiles::ParseModelRecipe("frame root\nbox crate frame=root size=4,4,4 at=0,2,0 color=20,40,230,255\n",
                                             crate, error))
        << error;
    ASSERT_TRUE(modelfiles::WriteClumpFile(install.File("models/pellams_objects/crate.dff"), crate));
    {
        // The stream is a temporary, closed and flushed at the end of the statement, so the tool
        // started below reads the complete file.
        std::ofstream(install.File("scenery.recipe")) << kRecipe;
    }
    std::string out;
    ASSERT_EQ(RunBuiltTool(tool, "write " + install.File("scenery.recipe") + " " + install.File("models/scenery.wld"), out),
              0)
        << out;

    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    // Set before the load, so that it is in place when the crate is created.
    SetClumpWorld(scene.world);
    ASSERT_TRUE(LoadEnvironment("models\\scenery.wld"));
    ASSERT_NE(DividerClass::First(), nullptr);
    ASSERT_NE(TheModelManager().First(), nullptr);
    TheModelManager().First()->Update(0);

    // The kit's camera and the environment keep separate positions; both must name the same point,
    // which the pixel lookup below subtracts as well.
    scene.camera->frame->Translate({90, 3, 0}, kit::CombineOp::Replace);
    SetEnvironmentCamera(90, 3, 0);
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    objects.land->Update(0);

    ASSERT_TRUE(kitDrawing.CameraClear(*scene.camera, gfx::MakeColor(20, 30, 40), gfx::ClearTarget | gfx::ClearZBuffer));
    ASSERT_TRUE(kitDrawing.BeginUpdate(*scene.camera));
    Renderable::RenderPreWorld();
    kitDrawing.RenderWorld(*scene.world);
    kitDrawing.EndUpdate();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);
    const int width = device.TargetWidth(), height = device.TargetHeight();
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height) * 4);
    // The test camera gives pixels of a 1024 x 768 screen, which are scaled to the real target:
    // 512 on a target 640 wide becomes 320. Rows follow one another at 4 bytes a pixel, red first.
    // The pointer leads into frame, which must not be resized while it is in use.
    auto at = [&](kit::V3d p) {
        kit::V2d s = gfx_test::TestCameraPixel(p - kit::V3d(90, 3, 0));
        const int x = int(s.x * float(width) / 1024), y = int(s.y * float(height) / 768);
        return &frame[(size_t(y) * size_t(width) + size_t(x)) * 4];
    };
    // Half way up the wall and between its ends at 80 and 100. The line of sight from x 90 passes
    // x 93 at the crate's depth of 20, clear of the crate at 84.
    const uint8_t* wall = at({96, 2, 40});
    // The margin of 60 asks for a clearly red pixel while leaving room for lighting and filtering.
    EXPECT_GT(wall[0], wall[1] + 60) << int(wall[0]) << " " << int(wall[1]) << " " << int(wall[2]);
    EXPECT_GT(wall[0], wall[2] + 60);
    const uint8_t* box = at({84, 2, 20});
    EXPECT_GT(box[2], box[0] + 60) << int(box[0]) << " " << int(box[1]) << " " << int(box[2]);
    EXPECT_GT(box[2], box[1] + 60);
    // Past the wall's end at 100 and nearer than the wall, so only land can show here. Green need
    // only exceed red, as the land's shade may vary.
    const uint8_t* ground = at({104, 0, 30});
    EXPECT_GT(ground[1], ground[0]) << int(ground[0]) << " " << int(ground[1]) << " " << int(ground[2]);
    // Shut down while the window and scene still exist, since both are local to the test; the
    // dividers must be gone afterwards.
    ShutdownGameEnvironment();
    SetClumpWorld(nullptr);
    EXPECT_EQ(DividerClass::First(), nullptr);
}

}  // namespace
