// A world written by qova-world with a ridge across the view, drawn under
// Xvfb with the game's marker textures: the drag box's yellow edges follow
// the ground over the ridge, and a rifleman's fire line across it is green
// up to the ridge and black behind it. The frame is kept as
// markers_display.png in the build folder for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/render_list.h"
#include "environment/screen_point.h"
#include "gfx/kit_render.h"
#include "gfx/image_file.h"
#include "gfx/window.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/drag_selection_box.h"
#include "presentation/markers.h"
#include "view/input_controller.h"
#include "simulation/group_fixture.h"
#include "simulation/weapon_rows.h"
#include "support/game_environment.h"
#include "support/run_tool.h"
#include "tests/core/window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Sandy flat land at height 5 with a ridge 20 high along z at x = 90.
const char* kRecipe = R"(size 1 1
seed 1
height 5 + 20 * max(0, 1 - abs(x - 90) / 15)
element grass
colour grass 0.55 0.45 0.35 0
ambient 1 1 1
)";

// File names with their endings, copied as they are from the built installation. Each arrow
// texture is followed by a mask.
const char* const kTextures[] = {"ArrowTextureYellow_1.bmp", "Test_mask2.bmp", "ArrowTextureGreen_1.bmp",
                                 "Test_mask3.bmp",           "ArrowTextureLtGreen_1.bmp", "Test_mask4.bmp",
                                 "ArrowTextureOrange_1.bmp", "Test_mask5.bmp",  "ArrowTextureBlack_1.bmp",
                                 "Test_mask6.bmp"};

// The land is (140, 115, 90); the strips are drawn over it.
bool Yellow(const uint8_t* p) { return p[0] > p[2] + 65 && p[1] > p[2] + 50; }
// The limits have to turn down the bare land at (140, 115, 90). Yellow would need red above 155,
// green would need its green above 180, and black needs all three below 60.
bool Green(const uint8_t* p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; }
bool Black(const uint8_t* p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; }

}  // namespace

class MarkersDisplay : public GroupFixture {};

// The recipe's ridge spans x = 75 to 105 and peaks at 5 + 20 = 25 at x = 90; at x = 80 the ground
// is about 11.7. The heights used in the checks below follow from this.
TEST_F(MarkersDisplay, TheDragBoxFollowsTheRidgeAndTheFireLineTurnsBlackBehindIt) {
    const fs::path tool = BuiltTool("qova-world");
    // A tool that is not built skips the test, while a missing installation folder fails it.
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-world is not built";
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr) << "the marker textures come from the built installation";
    std::string error;
    auto window = test_pictures::OpenHiddenWindow(&error);
    ASSERT_TRUE(window) << error;
    gfx::Device& device = window->GetDevice();
    gfx::KitRenderer kitDrawing(device);
    gfx_test::KitScene scene;
    test_pictures::ScratchInstall install(&device);
    fs::create_directories(install.File("textures"));
    fs::create_directories(install.File("models"));
    // This form of copy_file throws when a picture is missing, so an incomplete installation fails
    // the test here and not later as a wrong colour.
    for (const char* name : kTextures)
        fs::copy_file(fs::path(game) / "textures" / name, install.File(std::string("textures/") + name),
                      fs::copy_options::overwrite_existing);
    {
        // The stream is a temporary that is flushed and closed at the end of the statement, so the
        // recipe is complete on disk before the tool reads it.
        std::ofstream(install.File("ridge.recipe")) << kRecipe;
    }
    std::string out;
    ASSERT_EQ(RunBuiltTool(tool, "write " + install.File("ridge.recipe") + " " + install.File("models/ridge.wld"), out), 0)
        << out;
    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    ASSERT_TRUE(LoadEnvironment("models\\ridge.wld"));
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    terrain_map map;
    // The map is built from the loaded land's own grid and heights, so the land has to be loaded
    // first.
    map.set_world(objects.terrainElementGrid, &objects.land->Heights());
    ASSERT_GT(map.init_size(), 0);
    map.build_cells();
    TheTerrainMap = &map;
    LineOfFireEyeHeights = battle->posture_heights;

    // A rifleman with a rifle reaching 500 is the focus unit.
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    // Set for every kind of ammunition, so the range is 500 whichever one is used. The line is
    // only 120 long, which leaves the ridge as the thing that cuts it.
    for (int t = 0; t < AmmoTypes; ++t) rifle[weapon_pos::max_range + t] = 500;
    InputControllerClass input(nullptr);
    FocusedUnit = Build(3001)->first_team->first_member;
    FocusedUnit->anim.stance = 2;

    auto controller = std::make_unique<MarkerElementController>();
    DragSelectionBox::SetStartCorner({40, 0, 30});
    DragSelectionBox::Show();
    DragSelectionBox::SetEndCorner({140, 0, 100});
    DragSelectionBox::Update(0);
    QV_Util::Ref<Marker> fire(MarkerFactory::CreateMarker(4));
    // Puts a point on the land. Both ends of the fire line are on the flat, at height 5.
    const auto ground = [&](float x, float z) {
        float y = 0;
        objects.land->Heights().GetHeight(x, z, &y);
        return Vec3{x, y, z};
    };
    fire->SetPosition(ground(30, 60));
    fire->SetTarget(ground(150, 60));
    fire->Rebuild(0);
    // The start of the element at index 4 is where the line turns black. The ridge's foot is at 75
    // and its crest at 90, so 65 to 95 leaves some room on both sides.
    const float blackFrom = fire->GetElement(4)->GetStart().x;
    EXPECT_GE(blackFrom, 65.0f) << "green up to the ridge";
    EXPECT_LT(blackFrom, 95.0f) << "black behind it";

    // Above the near side, looking along +z and down; drawn unlit, the
    // land first, then the element pass.
    const int width = device.TargetWidth(), height = device.TargetHeight();
    const gfx::Matrix view = gfx::LookAtLH({90, 80, -20}, {90, 0, 65}, {0, 1, 0});
    const gfx::Matrix projection = gfx::PerspectiveFovLH(1.0f, float(width) / float(height), 1, 3000);
    // The environment and the land keep their own idea of where the viewer is, apart from the
    // device's matrices, so both are given the same position as the view.
    SetEnvironmentCamera(90, 80, -20);
    objects.land->PlaceWindow(90, -20);
    device.SetTransform(gfx::Transform::View, view);
    device.SetTransform(gfx::Transform::Projection, projection);
    // Without lighting the land keeps the plain colour on which the colour limits above are based.
    device.SetRenderState(gfx::RenderState::Lighting, 0);
    device.BeginScene();
    device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, gfx::MakeColor(90, 120, 170), 1);
    objects.land->Render();
    // The element pass draws with the depth test off, so it has to follow the land: drawn earlier,
    // the strips would be painted over.
    controller->Render();
    device.EndScene();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);
    // Four bytes for each pixel. The pixel lookup below relies on this size.
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height) * 4);
    // Written inside the scratch installation, then kept in the build folder.
    EXPECT_TRUE(gfx::SavePng("markers_display.png", width, height, frame));
    std::error_code kept;
    // The error code form does not throw, so a failed copy of the picture does not fail the test.
    fs::copy_file(install.File("markers_display.png"), fs::path(game).parent_path() / "markers_display.png",
                  fs::copy_options::overwrite_existing, kept);

    const gfx::Matrix viewProjection = view * projection;
    const auto at = [&](float x, float y, float z) {
        const display_test::Pixel p = display_test::Project(viewProjection, x, y, z, width, height);
        EXPECT_TRUE(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) << x << "," << z;
        // A point outside the frame has already been reported above; the clamp keeps the index
        // inside the buffer so that the remaining cases can still run.
        const int px = std::clamp(p.x, 0, width - 1), py = std::clamp(p.y, 0, height - 1);
        return &frame[(size_t(py) * size_t(width) + size_t(px)) * 4];
    };
    const auto show = [](const uint8_t* p) {
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    };
    // The third case guards against a straight edge: one that cut through the ridge at height 5
    // would show yellow at (90, 5, 30), while the real edge passes 20 higher and lands on another
    // pixel.
    struct Case {
        const char* what;
        float x, y, z;
        bool (*colour)(const uint8_t*);
        bool want;
    } cases[] = {
        {"near edge on the flat", 55, 5, 30, Yellow, true},
        {"near edge on the ridge's top", 90, 25, 30, Yellow, true},
        {"under the near edge at the ridge: ground, not the edge", 90, 5, 30, Yellow, false},
        {"far edge on the ridge's top", 90, 25, 100, Yellow, true},
        {"left edge on the flat", 140, 5, 65, Yellow, true},
        {"fire line before the ridge", 50, 5, 60, Green, true},
        {"fire line on the ridge's top", 90, 25, 60, Black, true},
        {"fire line behind the ridge", 125, 5, 60, Black, true},
        {"ground beside the line", 50, 5, 50, Green, false},
    };
    for (const Case& c : cases) {
        const uint8_t* p = at(c.x, c.y, c.z);
        EXPECT_EQ(c.colour(p), c.want) << c.what << ": " << show(p);
    }

    // The markers go before the controller and the environment they were made with.
    DragSelectionBox::Hide();
    fire.Release();
    controller.reset();
    // Both globals point at things that outlive this test's use of them, the map being a local, so
    // they are cleared before its cells are freed.
    TheTerrainMap = nullptr;
    LineOfFireEyeHeights = nullptr;
    map.free_cells();
    ShutdownGameEnvironment();
}
