// The test switches and the trace they turn on.
#include "shell/test_switches.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/angles.h"
#include "core/random.h"
#include "battleui/in_game_screen.h"
#include "battle/state_hash.h"
#include "input/input.h"
#include "network/chat.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "network/scenario_data.h"
#include "shell/input_script.h"
#include "shell/scripted_battle.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"

#include "view/camera.h"
#include "battlefield/map_bounds.h"
#include "environment/environment.h"
#include "ui/interface_controller.h"
#include "win/debug.h"

namespace {

TestSwitches g_switches;
void (*g_trace_observer)(const std::string&) = nullptr;
InputScriptPlayer g_input;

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
    // Pairs "N:FILE" apart by commas; a malformed pair is left out.
    for (std::string rest = screenshot ? screenshot : ""; !rest.empty();) {
        const size_t comma = rest.find(',');
        const std::string shot = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const size_t colon = shot.find(':');
        if (colon == std::string::npos || colon + 1 >= shot.size()) continue;
        const int tick = ParseCount(shot.substr(0, colon));
        if (tick >= 0) s.screenshots.emplace_back(tick, shot.substr(colon + 1));
    }
    if (!s.screenshots.empty()) std::tie(s.screenshotTick, s.screenshotFile) = s.screenshots.front();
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

int ParseNetPort(const char* text) {
    const int port = text ? ParseCount(text) : -1;
    return port >= 1 && port <= 65535 ? port : -1;
}

int ParseFast(const char* text) {
    const int every = text ? ParseCount(text) : -1;
    return every >= 1 ? every : 0;
}

bool FrameWantedAfterTick(int tick) {
    if (g_switches.fast <= 0 || tick % g_switches.fast == 0) return true;
    for (const auto& shot : g_switches.screenshots)
        if (shot.first == tick) return true;
    return false;
}

void ReadTestSwitches() {
    g_switches = ParseTestSwitches(std::getenv("QOVA_TRACE"), std::getenv("QOVA_QUIT_AFTER_TICKS"),
                                   std::getenv("QOVA_SCREENSHOT"));
    // A traced run keeps the progress notes in its log too.
    if (g_switches.trace) win::SetDebugNoteEcho(true);
    const char* view = std::getenv("QOVA_VIEW");
    if (!ParseWorldSwitches(std::getenv("QOVA_WORLD"), view, &g_switches))
        win::DebugOutput(std::string("QOVA_VIEW=") + view +
                         " cannot be read (five numbers x,y,z,yaw,pitch are wanted); the view is not set\n");
    if (const char* battle = std::getenv("QOVA_BATTLE")) g_switches.battle = battle;
    if (const char* seed = std::getenv("QOVA_SEED")) g_switches.seed = ParseCount(seed);
    if (const char* replay = std::getenv("QOVA_SAVE_REPLAY")) g_switches.saveReplay = replay;
    g_switches.netPort = ParseNetPort(std::getenv("QOVA_NET_PORT"));
    g_switches.fast = ParseFast(std::getenv("QOVA_FAST"));
    const char* turnHashes = std::getenv("QOVA_TURN_HASHES");
    g_switches.turnHashes = turnHashes && std::string(turnHashes) == "1";
    g_input.Load({});
    if (const char* script = std::getenv("QOVA_INPUT_SCRIPT")) {
        std::string error;
        std::vector<InputScriptEvent> events;
        if (!ReadInputScript(script, events, error)) {
            win::DebugOutput(std::string("QOVA_INPUT_SCRIPT=") + script + ": " + error +
                             "; the run goes on without input\n");
        } else {
            g_input.Load(std::move(events));
            // The script is the only input: the fake devices take the real
            // ones' place before the input layer starts.
            g_switches.inputScript = script;
            input::test::UseFakeDevices(true, true, false);
            input::test::SetWindowRect({0, 0, 1024, 768});
        }
    }
}


namespace {

// Each group at the battle's start: index, type code, owner and its men's
// names, so a run follows men from one battle of an operation to the next.
void TraceGroupsAtStart() {
    if (!g_switches.trace || !TheScenario) return;
    for (int32_t g = 0; g < std::min<int32_t>(TheScenario->group_count, MaxGroups); ++g) {
        const full_group* group = group_table[g];
        if (!group) continue;
        std::string line = "start group " + std::to_string(g) + " type " + std::to_string(group->type_code) +
                           " owner " + std::to_string(group->owning_player) + " men";
        for (const soldier* man = group->first_unit; man; man = man->next_in_group)
            if (!man->is_vehicle_unit()) {
                QV_Util::String name;
                man->get_name(name);
                line += std::string(" \"") + name.GetNarrow() + "\"";
            }
        Trace(line);
    }
}

// The trace's line for each order and game-flow event executed: turn,
// class and player (the set-up's scenario and task-force data among them);
// an order's groups and kind, its point when it has one
// and its primary group's centre; a phase change's new phase. Traced or not, the turn the battle's
// start ran at is kept for the replay's stamp.
class TestBattleTrace final : public QV_Net::NetObserver {
public:
    bool tracing = false;
    int64_t startTurn = -1;

    void OnEventExecuted(const QV_Net::Event& event) override {
        const QV_Net::NetManager* net = TheNetManager;
        if (dynamic_cast<const QV_Net::EventStartGame*>(&event)) {
            if (startTurn < 0 && net) startTurn = net->GetCurrentTurn();
            TraceGroupsAtStart();
            // The battle's start places the camera; the switch's view stands.
            KeepTestView();
        }
        if (const auto* chat = dynamic_cast<const QV_Net::Chat*>(&event)) TraceChat(*chat);
        if (!tracing) return;
        const auto* order = dynamic_cast<const QV_Net::Order*>(&event);
        // The set-up's data too: a script waits for the other player's.
        if (!order && !dynamic_cast<const QV_Net::FlowEvent*>(&event) &&
            !dynamic_cast<const QV_Net::ScenarioData*>(&event) && !dynamic_cast<const QV_Net::TaskForceData*>(&event))
            return;
        std::string line = "event turn " + std::to_string(net ? net->GetCurrentTurn() : 0) + " class " +
                           event.GetClassInfo()->GetClassName().GetNarrow() + " player " +
                           std::to_string(event.GetPlayer());
        if (order) {
            line += " groups";
            const QV_AI::SelectList& groups = order->GetSelection();
            for (int32_t i = 0; i < groups.GetCount(); ++i) line.append(" ").append(std::to_string(groups.GetAt(i)));
            line += " kind " + std::to_string(order->GetMode());
        }
        if (const auto* point = dynamic_cast<const QV_Net::PointOrder*>(&event)) {
            char text[96];
            const Vec3& p = point->GetPosition();
            std::snprintf(text, sizeof text, " point %.2f %.2f %.2f", p.x, p.y, p.z);
            line += text;
        }
        // Where the order found its primary group.
        const int32_t primary = order ? order->GetSelection().GetPrimaryIndex() : -1;
        if (const full_group* group = group_at(primary)) {
            char text[96];
            const Vec3& c = group->centre;
            std::snprintf(text, sizeof text, " centre %.2f %.2f %.2f", c.x, c.y, c.z);
            line += text;
        }
        if (dynamic_cast<const QV_Net::EventPhaseChange*>(&event) && net)
            line += " phase " + std::to_string(net->GetPhase());
        Trace(line);
    }
    void OnFrameExecuted(int64_t) override {}

private:
    // A line for this machine, as it joins the chat history.
    static void TraceChat(const QV_Net::Chat& chat) {
        if (!g_switches.trace) return;
        const int32_t target = chat.GetTarget();
        if (target == QV_Net::Chat::kEverybody || target == QAI::CPlayerManager::GetLocalPlayerIndex())
            Trace(std::string("chat ") + chat.GetText().GetNarrow());
    }
};

std::unique_ptr<ScriptedBattle> g_battle;
TestBattleTrace g_battle_trace;
// The built battle's hash before its first tick: the replay's stamp.
uint64_t g_battle_start_hash = 0;
// The player's settings as start-up read them: the scripted battle plays on
// the defaults, and the options file written at shutdown must not take them.
std::unique_ptr<QV_AI::AIOptionsC> g_player_options;
bool g_battle_screen_seen = false;

void RestorePlayerOptions() {
    if (g_player_options && TheOptions) *TheOptions = *g_player_options;
    g_player_options.reset();
}
// The replay log's length when the tick began.
int32_t g_logged_before_tick = 0;
// What the trace last said of the session.
bool g_traced_session = false;

// Each group's index, side, centre, strength and status, one log line each.
void LogGroups() {
    if (!TheScenario) return;
    for (int32_t g = 0; g < std::min<int32_t>(TheScenario->group_count, MaxGroups); ++g) {
        const full_group* group = group_table[g];
        if (!group) continue;
        char line[160];
        std::snprintf(line, sizeof line, "group %d side %d centre %.2f %.2f %.2f strength %d status %d\n", g,
                      group->side, group->centre.x, group->centre.y, group->centre.z, group->strength, group->status);
        win::DebugOutput(line);
    }
}

// A session forming or ending in the trace, and (through the observer)
// each chat line that arrives: two games on one machine show what each saw.
void TraceSession() {
    if (!TheNetManager) return;
    // A battle reached through the screens has its orders and game-flow
    // events traced too.
    if (!g_battle) {
        g_battle_trace.tracing = true;
        TheNetManager->SetObserver(&g_battle_trace);
    }
    const bool active = TheNetManager->IsSessionActive();
    if (active != g_traced_session) Trace(std::string("session active ") + (active ? "1" : "0"));
    g_traced_session = active;
}

// The camera where QOVA_VIEW puts it, angles in degrees.
void ApplyTestView() {
    if (!g_switches.hasView) return;
    const float* v = g_switches.view;
    CameraClass::SetPosition(v[0], v[1], v[2]);
    CameraClass::SetAngles(v[3] * RadiansPerDegree, v[4] * RadiansPerDegree, 0.0f);
    // Placed, it stays there rather than follow the selected man.
    CameraFollow.mode = 0;
}

}  // namespace

bool TestBattleWanted() { return !g_switches.battle.empty(); }

bool BuildTestBattle() {
    if (!TestBattleWanted()) return false;
    battle_script script;
    std::string error;
    g_battle = std::make_unique<ScriptedBattle>();
    // As the task-force screen hands a battle over: deployment first.
    g_battle->SetOpensInDeployment(true);
    if (TheOptions) g_player_options = std::make_unique<QV_AI::AIOptionsC>(*TheOptions);
    if (!read_battle_script(g_switches.battle, script, error) || !g_battle->Build(script, error)) {
        win::DebugOutput("battle: " + error + "\n");
        g_battle.reset();
        RestorePlayerOptions();
        return false;
    }
    g_battle_start_hash = battle_state_hash();
    g_battle_trace.tracing = g_switches.trace;
    g_battle_trace.startTurn = -1;
    if (TheNetManager) TheNetManager->SetObserver(&g_battle_trace);
    Trace("battle " + g_switches.battle);
    // The in-battle screen in place of the first screen.
    if (TheInterfaceController) TheInterfaceController->ShowFirstScreen(&InGameScreen::Get());
    // The battle's start placed the camera; the switch moves it after.
    ApplyTestView();
    return true;
}

void BeforeTestTick(int tick) {
    if (!g_switches.inputScript.empty()) {
        std::vector<std::string> shots;
        g_input.Feed(tick, shots);
        // The script's shots join the switch's, at the tick they came.
        for (std::string& file : shots) g_switches.screenshots.emplace_back(tick, std::move(file));
    }
    // The script's orders before the tick, as the tool issues them: the
    // queues and the log then hold them in the same order.
    if (g_battle) g_battle->IssueDueOrders();
    // Without the in-battle screen no message panel reads the battle's
    // messages: they go to the log.
    if (g_battle && !InGameScreen::Get().IsOnStack()) {
        QV_Util::String text;
        int32_t subject = -1, priority = 0;
        while (TheScenario && TheScenario->messages.pop_message(text, subject, priority))
            win::DebugOutput(std::string("battle message: ") + text.GetNarrow() + "\n");
    }
    g_logged_before_tick = TheNetManager ? TheNetManager->GetReplayLog().GetCount() : 0;
}

namespace {

// The phase and turn whose hash was written last.
int g_hashed_phase = -1;
int64_t g_hashed_turn = -1;

void LogTurnHash() {
    const QV_Net::NetManager* net = TheNetManager;
    if (!TheScenario || !net) return;
    const int phase = net->GetPhase();
    const int64_t turn = net->GetCurrentTurn();
    if (phase == g_hashed_phase && turn == g_hashed_turn) return;
    g_hashed_phase = phase;
    g_hashed_turn = turn;
    char line[128];
    std::snprintf(line, sizeof line, "turn hash phase %d turn %" PRId64 " hash %016" PRIx64 " draws %" PRIu64 " %" PRIu64 "\n",
                  phase, turn, battle_state_hash(), RandDrawCount, KitRandomDrawCount);
    win::DebugOutput(line);
}

}  // namespace

void AfterTestTick() {
    if (g_battle) g_battle->RestampFramedOrders(g_logged_before_tick);
    // The battle's screen gone (the debriefing or a lost session follow):
    // the menus from here on show and change the player's own settings.
    if (InGameScreen::Get().IsOpen()) g_battle_screen_seen = true;
    else if (g_battle_screen_seen) RestorePlayerOptions();
    if (g_switches.trace) TraceSession();
    if (g_switches.turnHashes) LogTurnHash();
}

void EndTestBattle() {
    if (!g_battle) return;
    char line[96];
    std::snprintf(line, sizeof line, "battle tick %" PRId64 " hash %016" PRIx64 "\n",
                  TheNetManager ? TheNetManager->GetCurrentTurn() : int64_t(0), battle_state_hash());
    win::DebugOutput(line);
    if (g_switches.trace) LogGroups();
    if (TheNetManager) TheNetManager->SetObserver(nullptr);
    // A start the script made itself replays from the script; the player's
    // from the turn it ran at.
    const int64_t start = g_battle->StartedByScript() ? -1 : g_battle_trace.startTurn;
    if (!g_switches.saveReplay.empty() &&
        !save_replay_with_stamp(g_switches.saveReplay, g_battle_start_hash, start))
        win::DebugOutput("QOVA_SAVE_REPLAY=" + g_switches.saveReplay + ": the replay log cannot be written\n");
    g_battle.reset();
    RestorePlayerOptions();
}

void LoadTestWorld() {
    if (g_switches.world.empty()) return;
    Trace("LoadBattleWorld " + g_switches.world);
    LoadBattleWorld(g_switches.world.c_str());
    // Battle set-up would measure the map; the camera's edge clamps need it.
    MapBounds::Init();
    // No screen shows the world: the keys and mouse fly the camera over it.
    CameraViewWorldWithoutScreen(true);
    if (g_switches.hasView) {
        ApplyTestView();
        return;
    }
    // Without a view, from above the north of the land looking south (+z)
    // across it, rather than from the map's corner out at nothing.
    const MapBoundsRecord& bounds = MapBounds::Get();
    const float x = bounds.landExtentX * 0.5f, z = bounds.landExtentZ * 0.2f;
    float ground = 0.0f;
    GetGroundHeight(x, z, &ground);
    CameraClass::SetPosition(x, ground + 40.0f, z);
    CameraClass::SetAngles(180.0f * RadiansPerDegree, 20.0f * RadiansPerDegree, 0.0f);
}

void UnloadTestWorld() {
    if (g_switches.world.empty()) return;
    Trace("UnloadBattleWorld");
    CameraViewWorldWithoutScreen(false);
    UnloadBattleWorld();
}

void KeepTestView() { ApplyTestView(); }

const TestSwitches& CurrentTestSwitches() { return g_switches; }
void SetTestSwitchesForTest(const TestSwitches& switches) { g_switches = switches; }

void SetTraceObserverForTest(void (*observer)(const std::string&)) { g_trace_observer = observer; }

void Trace(const std::string& text) {
    if (g_trace_observer) g_trace_observer(text);
    if (!g_input.Empty()) g_input.OnTrace(text);
    if (g_switches.trace) win::DebugOutput("trace: " + text + "\n");
}
