// One frame: fog-coloured clear, the render list around the world, the
// deferred translucent parts, the console and the frame-rate line.
#include <cstdio>

#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "battleui/order_plotting.h"
#include "core/draw_device.h"
#include "environment/environment.h"
#include "environment/render_list.h"
#include "gfx/device.h"
#include "presentation/translucent_parts.h"
#include "presentation/unit_models.h"
#include "shell/battle_clock.h"
#include "shell/console.h"
#include "shell/frame_drawing.h"
#include "shell/game_tick.h"
#include "shell/kit_world.h"
#include "ui/interface_controller.h"
#include "view/world_load.h"
#include "win/debug.h"

namespace {

// Draws and presents one frame, taking the fog colour, the world and the windows from shared
// state. Drawing happens between a successful begin and its end; a requested screenshot is saved
// after that and before the present. The frame-rate line depends on the battle second stored by
// the frame before.
int g_previous_battle_seconds = 0;
std::string g_screenshot_file;

void DrawFrameRateLine() {
    if (!FrameRateDisplay) return;
    char line[160];
    bool composed = false;
    // The stored second is the previous frame's: at a clock of 999 ms it is 0 and no line shows; a
    // frame at 1000 ms stores 1, so the next one can show it.
    if (g_previous_battle_seconds != 0 && TheOrderPlottingController) {
        const OrderPlottingController& c = *TheOrderPlottingController;
        int concealment = 0;
        const char* name = "";
        // The cursor may be over no element; the index is checked before the table is read, and
        // the defaults 0 and an empty name remain otherwise.
        if (elements_data_base && c.cursor_element >= 0 && c.cursor_element < MaxElements) {
            concealment = elements_data_base[c.cursor_element][10];
            name = elements_data_base[c.cursor_element].text(0);
        }
        // The name is cut to 24 characters, and the whole line to the buffer.
        std::snprintf(line, sizeof line, "FPS: %3f %2f  %d %d %.24s  ", TickRate, c.cursor_height,
                      concealment, c.cursor_building_id, name);
        composed = true;
    }
    g_previous_battle_seconds = BattleClock / 1000;
    if (composed) FramePrintTopLine(line);
}

// What the windows' opaque bands along the frame's edges will cover is
// not drawn before them (the windows lift the cut).
void CutToOpenRows(gfx::Device* device) {
    InterfaceControllerClass* windows = TheInterfaceController;
    if (!device || !windows || !windows->Visible()) return;
    int32_t top = 0, bottom = device->TargetHeight();
    windows->OpenRows(top, bottom);
    // With a target 768 high and open rows 40 to 600, the cut starts at 40 and is 560 high. If the
    // full height is open, no cut is set.
    if (top > 0 || bottom < device->TargetHeight()) device->CutDraws(0, top, device->TargetWidth(), bottom - top);
}

}  // namespace

// One file is held at a time: a second request before the next frame replaces the first.
void RequestFrameScreenshot(const std::string& file) { g_screenshot_file = file; }

kit::Camera* Render(kit::Camera* camera) {
    EnvironmentSettings* settings = EnvSettings;
    int red = settings ? settings->fogRed : 0;
    int green = settings ? settings->fogGreen : 0;
    int blue = settings ? settings->fogBlue : 0;
    gfx::Device* device = QV_Util::DrawDevice();
    // Outside a battle a window picture filling the frame hides the clear's
    // colour and the sky.
    const bool hidden = !TheScenario && TheInterfaceController && device && !device->PlainDrawing() &&
                        TheInterfaceController->HidesFrame();
    if (!FrameClear(red, green, blue, !hidden)) win::DebugOutput("Render() - CameraClear failed!\n");
    // If this fails, drawing is skipped, but the screenshot and the present below still run.
    bool began = FrameBeginUpdate();
    if (began) {
        FrameSetFog(settings ? settings->fogTable : nullptr, red, green, blue);
        CutToOpenRows(device);
        if (!hidden) Renderable::RenderPreWorld();
        FrameEnableDepthTest();
        if (WorldExists()) {
            BuildUnitModels();
            CompleteUnitModelLevels();
            FrameRenderWorld();
            if (TreeAlphaSort) AlphaSortRenderDeferred();
        }
        Renderable::RenderPostWorld();
        // Lifted here at the latest, so that the console and the frame-rate line can draw over the
        // full height.
        if (device) device->LiftDrawCut();
        DrawDebugConsole();
        DrawFrameRateLine();
        FrameEndUpdate();
    }
    if (!g_screenshot_file.empty()) {
        if (!FrameSavePng(g_screenshot_file))
            win::DebugOutput("Render() - Could not save " + g_screenshot_file + "\n");
        // Cleared after a failed save too, otherwise every later frame would try again.
        g_screenshot_file.clear();
    }
    FramePresent();
    return camera;
}
