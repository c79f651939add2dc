// What a drawn frame costs the GL device without a graphics card: run it
// under Xvfb with Mesa's software rasteriser, pinned to the cores to
// measure, e.g.
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -s "-screen 0 1024x768x24" bench_frame_cost
// The game itself, in this process, shows the main menu, a battle view over
// the crossroads fight (bench/battles/battle_frame.txt, the in-battle
// screen with its HUD, jump map and message panel), the overlay map over
// it, and a view of the same fight out to the horizon. Each scene's fixed
// frame is drawn first the plain way (every draw through the one general
// program, none left out: the device as it was) and then the lean way, so
// one run gives both: CPU ms per frame (all threads of the process, the
// rasteriser's among them), minor page faults per frame (memory handed back
// to the system and faulted in again can cost more than the drawing), draws
// and draws left out per frame, and the fragments shaded per frame as
// screens of 1024 x 768; then lean with each of its later steps left out
// alone (no_batch, no_detail_near, no_skirt_cull, no_direct_show), whose
// difference to lean is that step's share. FRAME_COST_SHOTS=DIR
// saves each scene's frame both ways (DIR/SCENE-plain.png,
// DIR/SCENE-lean.png). The battle world's cover cache must be built, as
// for bench_battle_frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <string>
#include <utility>

#include "battleui/in_game_briefing_screen.h"
#include "battleui/overlay_map_screen.h"
#include "core/draw_device.h"
#include "gfx/device.h"
#include "screens/main_menu_screen.h"
#include "shell/app.h"
#include "shell/game_tick.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/shell_messages.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "view/camera.h"

#ifndef QOVA_GAME_DIR
#define QOVA_GAME_DIR "build/game"
#endif
#ifndef QOVA_SOURCE_DIR
#define QOVA_SOURCE_DIR "."
#endif

namespace {

constexpr int kWarmFrames = 5, kTimedFrames = 30, kCountedFrames = 3;
constexpr double kScreen = 1024.0 * 768.0;

enum class Scene { MainMenu, Battle, OverlayMap, Horizon };

struct Run {
    Scene scene;
    const char* name;
    benchmark::State* state;
    int readyTick;  // the first tick the scene may be measured at
    int readySince = -1;
    bool measured = false;
} g_run{Scene::MainMenu, "", nullptr, 0};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void DrawFrames(int n) {
    for (int i = 0; i < n; ++i) Render(KitCamera());
    glFinish();
}

// One way of drawing the scene's frame, its figures under the prefix.
void Measure(gfx::Device& device, bool plain, const std::string& prefix) {
    benchmark::State& state = *g_run.state;
    device.SetPlainDrawing(plain);
    DrawFrames(kWarmFrames);
    const gfx::DrawCounts before = device.Counts();
    const long faultsBefore = MinorFaults();
    const double start = ProcessCpuMs();
    DrawFrames(kTimedFrames);
    const double cpu = ProcessCpuMs() - start;
    const long faults = MinorFaults() - faultsBefore;
    const gfx::DrawCounts after = device.Counts();
    device.CountShadedPixels(true);
    const gfx::DrawCounts countStart = device.Counts();
    DrawFrames(kCountedFrames);
    device.CountShadedPixels(false);
    const gfx::DrawCounts countEnd = device.Counts();
    state.counters[prefix + "_ms"] = cpu / kTimedFrames;
    state.counters[prefix + "_faults"] = double(faults) / kTimedFrames;
    state.counters[prefix + "_draws"] = double(after.draws - before.draws) / kTimedFrames;
    state.counters[prefix + "_left_out"] = double(after.skipped - before.skipped) / kTimedFrames;
    state.counters[prefix + "_screens"] =
        countEnd.shadedPixels < 0 ? -1.0
                                  : double(countEnd.shadedPixels - countStart.shadedPixels) / kCountedFrames / kScreen;
    if (const char* dir = std::getenv("FRAME_COST_SHOTS")) {
        RequestFrameScreenshot(std::string(dir) + "/" + g_run.name + "-" + prefix + ".png");
        DrawFrames(1);
    }
}

bool SceneReady() {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!stack || TicksRunForTest() < g_run.readyTick) return false;
    if (g_run.scene == Scene::MainMenu) {
        // In place of waiting out the intro.
        MainMenuScreen& menu = MainMenuScreen::Get();
        if (!menu.IsOnStack()) {
            stack->CloseAllWindows();
            stack->PushWindow(&menu, 0);
            return false;
        }
        return !menu.IsFading();
    }
    InGameBriefingScreen& briefing = InGameBriefingScreen::Get();
    if (briefing.IsOnStack()) stack->RemoveWindow(&briefing);
    if (g_run.scene == Scene::OverlayMap) {
        OverlayMapScreen& overlay = OverlayMapScreen::Get();
        if (!overlay.IsOnStack()) OverlayMapScreen::Toggle();
        return overlay.IsOnStack() && !overlay.IsFading();
    }
    return true;
}

void MeasureOnce() {
    PumpWindowEvents();
    if (g_run.measured || !SceneReady()) return;
    // A few ticks more for what follows the screen's opening.
    if (g_run.readySince < 0) g_run.readySince = TicksRunForTest();
    if (TicksRunForTest() < g_run.readySince + 10) return;
    gfx::Device* device = QV_Util::DrawDevice();
    if (!device) return;
    // The lean way whole, then without each of its later steps in turn:
    // the difference is that step's share.
    static constexpr std::pair<gfx::Device::LeanStep, const char*> kSteps[] = {
        {gfx::Device::LeanBatch, "no_batch"},
        {gfx::Device::LeanDetailNear, "no_detail_near"},
        {gfx::Device::LeanSkirtCull, "no_skirt_cull"},
        {gfx::Device::LeanDirectShow, "no_direct_show"},
    };
    for (auto _ : *g_run.state) {
        Measure(*device, true, "plain");
        Measure(*device, false, "lean");
        for (const auto& [step, name] : kSteps) {
            device->SetLeanSteps(gfx::Device::LeanAll & ~uint32_t(step));
            Measure(*device, false, name);
        }
        device->SetLeanSteps(gfx::Device::LeanAll);
    }
    device->SetPlainDrawing(false);
    g_run.measured = true;
    PostQuitMessage(0);
}

void FrameCost(benchmark::State& state, Scene scene, const char* name) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run it under Xvfb");
        return;
    }
    ::setenv("QOVA_INSTALL_PATH", QOVA_GAME_DIR, 0);
    ::setenv("QOVA_QUIT_AFTER_TICKS", "100000", 1);
    ::setenv("QOVA_SEED", "1", 1);
    if (scene == Scene::MainMenu) {
        ::unsetenv("QOVA_BATTLE");
        ::unsetenv("QOVA_VIEW");
    } else {
        const std::string battle = std::string(QOVA_SOURCE_DIR) + "/bench/battles/battle_frame.txt";
        ::setenv("QOVA_BATTLE", battle.c_str(), 1);
        // South of the two lines, looking north over both; for the horizon,
        // lower and farther west, looking north over the land's far edge
        // to the skirt's ground, tree line and hills in the haze.
        ::setenv("QOVA_VIEW", scene == Scene::Horizon ? "150,70,180,180,30" : "245,110,120,180,40", 1);
    }
    // The in-battle screen fades in after the first frame's turn.
    g_run = Run{scene, name, &state, scene == Scene::MainMenu ? 5 : 30};
    SetMessagePumpForTest(&MeasureOnce);
    QovaMain({"qova"});
    SetMessagePumpForTest(nullptr);
    CurrentScreenId = 0;
    if (!g_run.measured) state.SkipWithError("the scene did not open");
}

BENCHMARK_CAPTURE(FrameCost, MainMenu, Scene::MainMenu, "menu")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FrameCost, Battle, Scene::Battle, "battle")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FrameCost, OverlayMap, Scene::OverlayMap, "overlay")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FrameCost, Horizon, Scene::Horizon, "horizon")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
