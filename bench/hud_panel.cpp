// The in-battle HUD panel over a battle of 20 US rifle squads of 12 men
// (bench/battles/hud_panel.txt): every group monitor and soldier slot is
// filled. One update (blink, support check, monitor and slot refresh) and
// one render (strip, gadgets, texts) on the recording device, which stands
// for the GPU and is emptied between frames, so the figure is mostly the
// panel's own CPU time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "battle/battle_script.h"
#include "battle/scenario.h"
#include "battleui/in_game_panel.h"
#include "core/draw_device.h"
#include "gfx/recording_device.h"
#include "shell/scripted_battle.h"
#include "simulation/selection.h"

#ifndef QOVA_GAME_DIR
#define QOVA_GAME_DIR "build/game"
#endif
#ifndef QOVA_SOURCE_DIR
#define QOVA_SOURCE_DIR "."
#endif

namespace {

gfx::RecordingDevice g_device;

// The battle built once and the panel opened on it, its first group
// selected.
bool Ready(benchmark::State& state) {
    static const std::string error = [] {
        std::string why;
        if (!StartWindowless(QOVA_GAME_DIR, why)) return "cannot start: " + why;
        static ScriptedBattle battle;
        battle_script script;
        const std::filesystem::path path = std::filesystem::path(QOVA_SOURCE_DIR) / "bench" / "battles" / "hud_panel.txt";
        if (!read_battle_script(path.string(), script, why) || !battle.Build(script, why)) return "cannot build: " + why;
        QV_Util::SetDrawDevice(&g_device);
        TheSelection.Clear();
        InGamePanel::Get().Open();
        return std::string();
    }();
    if (!error.empty()) state.SkipWithError(error.c_str());
    return error.empty();
}

void Filled(benchmark::State& state) {
    InGamePanel& panel = InGamePanel::Get();
    state.counters["monitors"] = panel.GroupOfMonitor(19) >= 0 ? 20 : 0;
    state.counters["slots"] = panel.UnitOfSlot(11) >= 0 ? 12 : 0;
}

void HudPanelUpdate(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) InGamePanel::Get().Update(1.0f / 15);
    Filled(state);
}
BENCHMARK(HudPanelUpdate)->Unit(benchmark::kMicrosecond);

void HudPanelRender(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        InGamePanel::Get().Render();
        // The device's log would otherwise grow with every frame.
        state.PauseTiming();
        g_device.ClearLog();
        state.ResumeTiming();
    }
    Filled(state);
}
BENCHMARK(HudPanelRender)->Unit(benchmark::kMicrosecond);

}  // namespace
