// One whole in-battle frame of the game, drawn on the GL device (run it
// under a display, Xvfb for one): the game itself, in this process, opens
// bench/battles/battle_frame.txt (280 men on the crossroads demo world)
// under its in-battle screen with the HUD strip, the jump map and the
// message panel up (the briefing popup taken off); once the screen has
// faded in, each iteration draws one frame as the main loop draws it
// (world, figures, markers, panels) and presents it. The world's cover
// cache must be built (QOVA_WORLD_COVER=ON) or the battle computes it
// first; QOVA_INSTALL_PATH may name another installation that has it.
// Then 100 more frames count the program's C++ allocations of 64 KB or more
// (large_allocs a frame, and the largest in KB): a frame has nothing of that
// size to make, and a copy of a whole grid or list every frame shows here.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <string>

#include "battle/scenario.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/jump_map_screen.h"
#include "shell/app.h"
#include "shell/game_tick.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/shell_messages.h"
#include "simulation/soldier.h"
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

constexpr std::size_t kLargeAllocation = 64 * 1024;
constexpr int kCountedFrames = 100;
std::atomic<bool> g_counting{false};
std::atomic<long> g_largeAllocations{0};
std::atomic<std::size_t> g_largestAllocation{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    if (g_counting.load(std::memory_order_relaxed) && size >= kLargeAllocation) {
        g_largeAllocations.fetch_add(1, std::memory_order_relaxed);
        std::size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
        while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
        }
    }
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size ? size : 1);
    else if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        p = nullptr;
    if (!p) throw std::bad_alloc();
    return p;
}

void* NoThrow(std::size_t size, std::size_t alignment) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Every C++ allocation of the program passes the counter.
void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NoThrow(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NoThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return NoThrow(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return NoThrow(size, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// The screen's fade-in follows the first frame's turn.
constexpr int kReadyTick = 30;
benchmark::State* g_state = nullptr;
bool g_measured = false;

int UnitsInView() {
    int n = 0;
    if (!TheScenario) return n;
    for (const soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) {
        float x = 0, y = 0;
        if (CameraScreenPoint(u->position, &x, &y) && x >= 0 && y >= 0 && x < 1024 && y < 619) ++n;
    }
    return n;
}

void MeasureOnce() {
    PumpWindowEvents();
    if (g_measured || TicksRunForTest() < kReadyTick || !TheInterfaceController) return;
    InGameBriefingScreen& briefing = InGameBriefingScreen::Get();
    if (briefing.IsOnStack()) TheInterfaceController->RemoveWindow(&briefing);
    benchmark::State& state = *g_state;
    for (auto _ : state) Render(KitCamera());
    g_largeAllocations = 0;
    g_largestAllocation = 0;
    g_counting = true;
    for (int i = 0; i < kCountedFrames; ++i) Render(KitCamera());
    g_counting = false;
    state.counters["large_allocs"] = double(g_largeAllocations.load()) / kCountedFrames;
    state.counters["largest_alloc_kb"] = double(g_largestAllocation.load()) / 1024.0;
    state.counters["units_in_view"] = UnitsInView();
    state.counters["hud"] = InGamePanel::Get().IsOnStack();
    state.counters["jump_map"] = JumpMapScreen::Get().IsOnStack();
    state.counters["message_panel"] = GameMessagePanel::Get().IsOnStack();
    g_measured = true;
    PostQuitMessage(0);
}

void InBattleFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run it under Xvfb");
        return;
    }
    const std::string battle = std::string(QOVA_SOURCE_DIR) + "/bench/battles/battle_frame.txt";
    // An installation named by the caller (one with the world's cover cache)
    // stands; else the build's.
    ::setenv("QOVA_INSTALL_PATH", QOVA_GAME_DIR, 0);
    ::setenv("QOVA_BATTLE", battle.c_str(), 1);
    // South of the two lines, looking north over both.
    ::setenv("QOVA_VIEW", "245,110,120,180,40", 1);
    ::setenv("QOVA_QUIT_AFTER_TICKS", "100000", 1);
    g_state = &state;
    g_measured = false;
    SetMessagePumpForTest(&MeasureOnce);
    QovaMain({"qova"});
    SetMessagePumpForTest(nullptr);
    CurrentScreenId = 0;
    if (!g_measured) state.SkipWithError("the battle did not open");
}
BENCHMARK(InBattleFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
