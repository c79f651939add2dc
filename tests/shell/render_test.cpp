/*
 * Draws frames with Render into a recording device and judges them by the calls the device logged
 * and by the order in which the scene's parts were drawn. The tests that need the environment
 * share one order of calls: UseFrameForTest, InitGameEnvironment, the drawing or checks,
 * ShutdownGameEnvironment, and UseFrameForTest with nulls. Where frames are drawn,
 * CopyEnvironmentObjects follows both start-up and shutdown. The last test sends activation
 * messages to MainWindowProc instead and reads the camera afterwards, with no environment started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/draw_device.h"
#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/recording_renderable.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "shell/app_settings.h"
#include "shell/game_tick.h"
#include "shell/frame_drawing.h"
#include "shell/main_loop.h"
#include "shell/shell_messages.h"
#include "support/game_environment.h"
#include "tests/ui/probe_window.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "view/world_load.h"

namespace {

// At file scope because the atomic's render callback is a plain function that receives only the
// atomic. The renderables append to the same list, so one comparison covers the order of all
// three.
std::vector<std::string> g_drawn;

kit::Atomic* RecordWorldAtomic(kit::Atomic* atomic) {
    g_drawn.push_back("world");
    return atomic;
}

TEST(Render, NegativePrioritiesBeforeTheWorldTheRestAfterOnAFogColouredClear) {
    gfx::RecordingDevice device;
    gfx_test::KitScene scene;
    scene.clump->atomics.front()->SetRenderCallback(RecordWorldAtomic);
    UseFrameForTest(&device, scene.camera, scene.world);
    ASSERT_TRUE(InitGameEnvironment(true, scene.camera, scene.world));
    CopyEnvironmentObjects();

    // The priority 0 object is constructed first, so creation order alone would put these two the
    // wrong way round.
    RecordingRenderable after(0, "priority 0", g_drawn), before(-1, "priority -1", g_drawn);
    g_drawn.clear();
    device.ClearLog();
    Render(scene.camera);
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"priority -1", "world", "priority 0"}));
    std::string clear;
    // Only the first Clear is kept. The expected colour is hex with alpha in front: ff, then c6 =
    // 198, a6 = 166, d0 = 208.
    for (const std::string& call : device.Calls())
        if (clear.empty() && call.rfind("Clear ", 0) == 0) clear = call;
    // Target and depth, the fog colour 198, 166, 208 opaque, far depth.
    EXPECT_EQ(clear, "Clear 3 ffc6a6d0 1");

    ShutdownGameEnvironment();
    CopyEnvironmentObjects();
    // The device and the scene are locals of the test, so the frame has to let go of them before
    // they are destroyed.
    UseFrameForTest(nullptr, nullptr, nullptr);
}

// Outside a battle a window picture that covers the frame opaquely hides
// the clear's colour: the frame's clear is of depth alone then.
TEST(Render, AWindowPictureCoveringTheFrameLeavesTheColourUncleared) {
    using namespace test_pictures;
    gfx::RecordingDevice device;
    gfx_test::KitScene scene;
    UseFrameForTest(&device, scene.camera, scene.world);
    ScratchInstall install{&device};
    WriteBmp(install.File("menus/cover.bmp"), 1024, 768, Solid(0x336699));
    ASSERT_TRUE(InitGameEnvironment(true, scene.camera, scene.world));
    CopyEnvironmentObjects();
    // Each later case changes one thing in the first: a height of 767 leaves the bottom row of 768
    // open, and the colour key lets black pixels show what lies behind. Either one brings the
    // colour clear back, 3 instead of 2.
    struct Case {
        const char* what;
        QV_UI::Rect where;
        int32_t flags;
        const char* clear;
    } cases[] = {
        {"covering", {0, 0, 1024, 768}, 0, "Clear 2"},
        {"a pixel short", {0, 0, 1024, 767}, 0, "Clear 3"},
        {"black see-through", {0, 0, 1024, 768}, QV_Util::TextureColourKey, "Clear 3"},
    };
    InterfaceControllerClass stack;
    ProbeWindow window{"W", nullptr};
    for (const Case& c : cases) {
        QV_Util::Bitmap* picture = QV_UI::LoadBitmap("cover.bmp", c.flags);
        ASSERT_NE(picture, nullptr) << c.what;
        QV_UI::PlaceBitmap(*picture, c.where);
        window.SetBitmap(0, picture);
        stack.PushWindow(&window);
        device.ClearLog();
        Render(scene.camera);
        std::string clear;
        // Seven characters keep the word and its flags digit, so "Clear 3 ffc6a6d0 1" is compared
        // as "Clear 3" whatever the colour.
        for (const std::string& call : device.Calls())
            if (clear.empty() && call.rfind("Clear ", 0) == 0) clear = call.substr(0, 7);
        EXPECT_EQ(clear, c.clear) << c.what;
        // The same window serves every case, so it leaves the stack and gives up its picture
        // before the next one is loaded.
        stack.CloseAllWindows();
        window.SetBitmap(0, nullptr);
    }
    ShutdownGameEnvironment();
    CopyEnvironmentObjects();
    UseFrameForTest(nullptr, nullptr, nullptr);
}

TEST(Render, EnvironmentStartUpHandsTheDeviceToThe2DDrawingAndTakesItBack) {
    gfx::RecordingDevice device;
    gfx_test::KitScene scene;
    // InitGameEnvironment takes no device argument, so the device has to be set here first.
    UseFrameForTest(&device, scene.camera, scene.world);
    ASSERT_TRUE(InitGameEnvironment(true, scene.camera, scene.world));
    EXPECT_EQ(EnvironmentDevice(), &device);
    EXPECT_EQ(QV_Util::DrawDevice(), &device);
    ShutdownGameEnvironment();
    EXPECT_EQ(EnvironmentDevice(), nullptr);
    EXPECT_EQ(QV_Util::DrawDevice(), nullptr);
    UseFrameForTest(nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

TEST(Render, DeactivationDrawsOneEmptyFrameAndActivationRestoresTheEye) {
    gfx::RecordingDevice device;
    gfx_test::KitScene scene;
    UseFrameForTest(&device, scene.camera, scene.world);
    // A position away from the origin, so that both the move to 0, 0, 0 and the later return can
    // be seen.
    scene.camera->frame->Translate({5, 6, 7}, kit::CombineOp::Replace);
    // Both records are globals; fresh values keep earlier tests from influencing this one.
    ShellState = ShellStateRecord{};
    ShellState.skipNextActivateApp = false;
    AppSettings = AppSettingsRecord{};

    device.ClearLog();
    MainWindowProc({ShellMessageKind::ActivateApp, 0, 0});
    int clears = 0;
    for (const std::string& call : device.Calls()) clears += call.rfind("Clear ", 0) == 0;
    EXPECT_EQ(clears, 1) << "one frame while going to the background";
    EXPECT_EQ(scene.camera->far_clip, 1200.0f);
    EXPECT_EQ(scene.camera->near_clip, 0.5f);
    EXPECT_EQ(scene.camera->frame->modelling.pos, kit::V3d(0, 0, 0));

    MainWindowProc({ShellMessageKind::ActivateApp, 1, 0});
    EXPECT_EQ(scene.camera->frame->modelling.pos, kit::V3d(5, 6, 7));
    UseFrameForTest(nullptr, nullptr, nullptr);
}

}  // namespace
