// The test switches and the trace they turn on.
#include "shell/test_switches.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "environment/update_list.h"
#include "network/net_manager.h"
#include "shell/scripted_battle.h"

#include "shell/camera.h"
#include "battlefield/map_bounds.h"
#include "shell/world_load.h"
#include "win/debug.h"

namespace {

TestSwitches g_switches;
void (*g_trace_observer)(const std::string&) = nullptr;

// A whole non-negative decimal number, or -1.
int ParseCount(const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return std::atoi(text.c_str());
}

}  // namespace

TestSwitches ParseTestSwitches(const char* trace, const char* quitAfterTicks,
                               const char* screenshot) {
    TestSwitches s;
    s.trace = trace && std::string(trace) == "1";
    if (quitAfterTicks) s.quitAfterTicks = ParseCount(quitAfterTicks);
    if (screenshot) {
        std::string shot = screenshot;
        size_t colon = shot.find(':');
        if (colon != std::string::npos && colon + 1 < shot.size()) {
            s.screenshotTick = ParseCount(shot.substr(0, colon));
            if (s.screenshotTick >= 0) s.screenshotFile = shot.substr(colon + 1);
        }
    }
    return s;
}

bool ParseWorldSwitches(const char* world, const char* view, TestSwitches* s) {
    if (world) s->world = world;
    if (!view) return true;
    const char* p = view;
    float values[5];
    for (int i = 0; i < 5; ++i) {
        char* end = nullptr;
        values[i] = std::strtof(p, &end);
        if (end == p || !std::isfinite(values[i])) return false;
        p = end;
        if (i < 4) {
            if (*p != ',') return false;
            ++p;
        }
    }
    if (*p != '\0') return false;
    s->hasView = true;
    for (int i = 0; i < 5; ++i) s->view[i] = values[i];
    return true;
}

void ReadTestSwitches() {
    g_switches = ParseTestSwitches(std::getenv("QOVA_TRACE"), std::getenv("QOVA_QUIT_AFTER_TICKS"),
                                   std::getenv("QOVA_SCREENSHOT"));
    const char* view = std::getenv("QOVA_VIEW");
    if (!ParseWorldSwitches(std::getenv("QOVA_WORLD"), view, &g_switches))
        win::DebugOutput(std::string("QOVA_VIEW=") + view +
                         " cannot be read (five numbers x,y,z,yaw,pitch are wanted); the view is not set\n");
    if (const char* battle = std::getenv("QOVA_BATTLE")) g_switches.battle = battle;
}

namespace {

// Issues the script's orders within each tick, before the net manager's
// update, as the tool does before its tick. No message panel reads the
// battle's messages: they go to the log.
class TestBattleOrders final : public Updateable {
public:
    explicit TestBattleOrders(ScriptedBattle& battle) : Updateable(0, "TestBattleOrders"), battle_(battle) {}
    void Update(float) override {
        if (CurrentPhase == 1) battle_.IssueDueOrders();
        QV_Util::String text;
        int32_t subject = -1, priority = 0;
        while (TheScenario && TheScenario->messages.pop_message(text, subject, priority))
            win::DebugOutput(std::string("battle message: ") + text.GetNarrow() + "\n");
    }

private:
    ScriptedBattle& battle_;
};

std::unique_ptr<ScriptedBattle> g_battle;
std::unique_ptr<TestBattleOrders> g_battle_orders;

// The camera where QOVA_VIEW puts it, angles in degrees.
void ApplyTestView() {
    if (!g_switches.hasView) return;
    constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
    const float* v = g_switches.view;
    CameraClass::SetPosition(v[0], v[1], v[2]);
    CameraClass::SetAngles(v[3] * kRadiansPerDegree, v[4] * kRadiansPerDegree, 0.0f);
}

}  // namespace

bool TestBattleWanted() { return !g_switches.battle.empty(); }

bool BuildTestBattle() {
    if (!TestBattleWanted()) return false;
    battle_script script;
    std::string error;
    g_battle = std::make_unique<ScriptedBattle>();
    if (!read_battle_script(g_switches.battle, script, error) || !g_battle->Build(script, error)) {
        win::DebugOutput("battle: " + error + "\n");
        g_battle.reset();
        return false;
    }
    g_battle_orders = std::make_unique<TestBattleOrders>(*g_battle);
    Trace("battle " + g_switches.battle);
    // The battle's start placed the camera; the switch moves it after.
    ApplyTestView();
    return true;
}

void EndTestBattle() {
    if (!g_battle) return;
    char line[96];
    std::snprintf(line, sizeof line, "battle tick %" PRId64 " hash %016" PRIx64 "\n",
                  TheNetManager ? TheNetManager->GetCurrentTurn() : int64_t(0), battle_state_hash());
    win::DebugOutput(line);
    g_battle_orders.reset();
    g_battle.reset();
}

void LoadTestWorld() {
    if (g_switches.world.empty()) return;
    Trace("LoadWorld " + g_switches.world);
    LoadWorld(g_switches.world.c_str());
    // Battle set-up would measure the map; the camera's edge clamps need it.
    MapBounds::Init();
    // No screen shows the world: the keys and mouse fly the camera over it.
    CameraViewWorldWithoutScreen(true);
    ApplyTestView();
}

void UnloadTestWorld() {
    if (g_switches.world.empty()) return;
    Trace("UnloadWorld");
    CameraViewWorldWithoutScreen(false);
    UnloadWorld();
}

const TestSwitches& CurrentTestSwitches() { return g_switches; }
void SetTestSwitchesForTest(const TestSwitches& switches) { g_switches = switches; }

void SetTraceObserverForTest(void (*observer)(const std::string&)) { g_trace_observer = observer; }

void Trace(const std::string& text) {
    if (g_trace_observer) g_trace_observer(text);
    if (g_switches.trace) win::DebugOutput("trace: " + text + "\n");
}
