// Scripted battles on the game's own code.
#include "shell/scripted_battle.h"

#include <stdlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "core/counted_ref.h"
#include "environment/parser.h"
#include "battle/custom_battle_file.h"
#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/buildings.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "core/random.h"
#include "core/util_library.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "network/battle_files.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "presentation/trees.h"
#include "view/camera.h"
#include "shell/display_seam.h"
#include "shell/game_seams.h"
#include "shell/game_tick.h"
#include "shell/kit_world.h"
#include "view/world_load.h"
#include "battle/game_data.h"
#include "simulation/battle_tables.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "win/file_writer.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

constexpr int32_t PhaseDeployment = 3;
constexpr int32_t PhaseBattle = 4;

std::unique_ptr<gfx::RecordingDevice> g_device;
std::unique_ptr<gfx::KitRenderer> g_renderer;

// What an earlier battle left queued, or in the frame it filled last (a
// computer's orders of its last ticks), is not this battle's: a fresh run
// starts with none, as a fresh process does.
void DropLeftovers(QV_Net::NetManager& net) {
    const int phase = net.GetPhase();
    QV_Util::Ref<QV_Net::HostFrame> scratch(new QV_Net::HostFrame);
    for (int p = 1; p < QV_Net::kPhaseQueueCount; ++p) {
        net.SetPhase(p);
        net.FillFrame(scratch.Get());
        scratch->Clear();
    }
    net.SetPhase(phase);
    if (QV_Net::HostFrame* frame = net.GetHostFrame()) frame->Clear();
    net.SetFrameReady(false);
}

// Whether the event still waits in its phase's queue.
bool InQueue(const QV_Net::NetManager& net, const QV_Net::Event& event) {
    const int32_t phase = event.GetPhase();
    if (phase < 0 || phase >= QV_Net::kPhaseQueueCount) return false;
    const QV_Net::EventQueue& queue = net.GetQueue(phase);
    for (int32_t i = 0; i < queue.Count(); ++i)
        if (queue.Get(i) == &event) return true;
    return false;
}

// Whether a start of the battle is already on its way: queued, in the frame
// filled, or run and waiting for the battle's phase.
bool StartUnderWay(const QV_Net::NetManager& net) {
    if (net.GetRequestedPhase() == PhaseBattle) return true;
    auto is_start = [](const QV_Net::Event* e) { return dynamic_cast<const QV_Net::EventStartGame*>(e) != nullptr; };
    for (int phase : {0, PhaseDeployment}) {
        const QV_Net::EventQueue& queue = net.GetQueue(phase);
        for (int32_t i = 0; i < queue.Count(); ++i)
            if (is_start(queue.Get(i))) return true;
    }
    if (const QV_Net::HostFrame* frame = net.GetHostFrame())
        for (int32_t i = 0; i < frame->Count(); ++i)
            if (is_start(frame->Get(i))) return true;
    return false;
}

// The first turn of each frame's window fills the frame at its own update.
bool opens_frame_window(int64_t turn, int64_t interval) { return turn == 0 || turn % interval == 1; }

// The script's battle in the sections a battle file would give it: its
// world, control and victory locations. Nothing else of a battle file is
// there, so it is taken as it is, valid or not.
QV_GameSystem::Campaign* ScriptCampaign(const battle_script& script) {
    using QV_Util::String;
    ParserClass parser;
    auto section = [&parser](const std::string& name) {
        ParserKey* key = parser.AddKey();
        key->name = String(name.c_str());
        return key;
    };
    auto value = [](ParserKey* key, const std::string& name, const std::string& text) {
        key->AddValue()->SetFromText(String(name.c_str()), String(text.c_str()));
    };
    auto cell = [](int32_t x, int32_t y) {
        return std::string("<").append(std::to_string(x)).append(" 0 ").append(std::to_string(y)).append(">");
    };
    value(section("Environment"), "WORLDFILE", "\"" + battle_script_world_path(script) + "\"");
    for (int32_t side = 0; side < 2; ++side) {
        ParserKey* control = section("CONTROL_" + std::to_string(side));
        int32_t n = 0;
        for (const battle_script_control& c : script.controls)
            if (c.side == side) value(control, "LOCATION_" + std::to_string(n++), cell(c.x, c.y));
        value(control, "NUM_CONTROL", std::to_string(n));
    }
    value(section("VICTORY_LOCATIONS"), "NUM_VLOCS", std::to_string(script.victories.size()));
    for (size_t i = 0; i < script.victories.size(); ++i) {
        const battle_script_victory& v = script.victories[i];
        ParserKey* location = section("VLOC_" + std::to_string(i));
        value(location, "LOCATION", cell(v.x, v.y));
        value(location, "CONTROL", std::to_string(v.control));
        value(location, "POINT_VALUE", std::to_string(v.points));
    }
    QV_Util::Ref<QV_GameSystem::Battle> battle(QV_GameSystem::Battle::FromParsed(parser, String(), 0));
    return battle ? QV_GameSystem::Campaign::WrapBattleObject(battle.Get()) : nullptr;
}

}  // namespace

bool StartWindowless(const std::string& install, std::string& error) {
    ::setenv("QOVA_INSTALL_PATH", install.c_str(), 1);
    win::ClearPathCache();
    win::SetMessageBoxesOnScreen(false);
    if (std::string spelling = QV_Net::BattleFileSpellingError(); !spelling.empty()) {
        error = install + ": " + spelling;
        return false;
    }
    g_device = std::make_unique<gfx::RecordingDevice>();
    g_renderer = std::make_unique<gfx::KitRenderer>(*g_device);
    if (!CameraCreate(1024, 768) || !WorldCreate()) {
        error = "the kit's camera and world cannot be made";
        return false;
    }
    CameraSetClipPlanes(1200.0f, 0.5f);
    InstallGameSeams();
    TheGameDisplaySeam.SetWindowless(true);
    if (!InitEnvironmentSystem(false, KitCamera(), KitWorld())) {
        error = "the environment library does not start";
        return false;
    }
    CopyEnvironmentObjects();
    QV_Util::Initialize();
    QV_Net::Init();
    load_tree_and_ground_data();
    win::MessageBoxCapture boxes;
    init_game_data();
    if (!boxes.Boxes().empty()) {
        error = install + ": the game data do not load: " + boxes.Boxes().front().text;
        return false;
    }
    return true;
}

void StopWindowless() {
    if (BattleScene) destroy_battle();
    // The options stay unsaved: a tool must not change the installation.
    free_data_base_tables();
    if (TheOptions) {
        TheOptions->Release();
        TheOptions = nullptr;
    }
    ShutdownEnvironmentSystem();
    CopyEnvironmentObjects();
    UnloadTreeModels();
    QV_Net::Shutdown();
    QV_Util::Shutdown();
    if (CameraExists()) WorldRemoveCamera();
    CleanupAllBuildings();
    CleanupAllClumps();
    WorldDestroy();
    CameraDestroy();
    TheGameDisplaySeam.SetWindowless(false);
    RemoveGameSeams();
    g_renderer.reset();
    g_device.reset();
}

ScriptedBattle::~ScriptedBattle() { Destroy(); }

bool ScriptedBattle::Build(const battle_script& script, std::string& error, bool fresh_turns) {
    Destroy();
    script_ = script;
    next_order_ = 0;
    ticks_ = 0;
    QV_Net::NetManager* net = TheNetManager;
    if (!net || !TheOptions) {
        error = "the game's services are not started";
        return false;
    }
    // The options' side is the local player's for the tick, the flags and
    // the messages.
    // The same rules on every run: the installation's saved options do not
    // change the battle.
    TheOptions->SetDefaults();
    TheOptions->side = script.local_side;
    TheOptions->game_mode = 0;
    net->SetMsPerTurn(script.ms_per_turn);
    if (fresh_turns) {
        DropLeftovers(*net);
        net->GetReplayLog().Clear();
        net->ResetTurnCounter();
    }
    // Names are handed out once per run; each scripted battle starts as a
    // fresh run does, so that two in one process match.
    reset_used_soldier_names();
    SeedCrtRand(script.seed);
    SeedKitRand(script.seed);
    // A battle file brings its world, locations and groups.
    QV_Util::Ref<QV_GameSystem::Campaign> campaign;
    if (!script.battle_file.empty()) {
        campaign = QV_GameSystem::Campaign::LoadBattle(QV_Util::String(script.battle_file.c_str()), 0);
        if (!campaign) {
            error = script.battle_file + ": not a battle that can be played";
            return false;
        }
    }
    const std::string world =
        campaign ? std::string(campaign->GetWorldFile().GetNarrow()) : battle_script_world_path(script);
    if (!win::FileExists(world)) {
        error = world + ": no such world";
        return false;
    }
    LoadBattleWorld(world.c_str());
    std::vector<battle_force_entry> forces;
    for (const battle_script_group& g : script.groups) {
        battle_force_entry entry;
        entry.player = g.player;
        entry.side = g.side;
        entry.group_type_code = g.type_code;
        entry.has_point = true;
        entry.point = {g.x, 0, g.z};
        forces.push_back(entry);
    }
    set_battle_forces(forces);
    set_battle_weather(script.weather);
    // The current battle as a campaign: its world and locations.
    if (!campaign) campaign = ScriptCampaign(script);
    QV_GameSystem::SetCurrentCampaign(campaign.Get());
    // Player 0 plays the local side, player 1 the other; a session keeps
    // the roles its hand-shake set.
    QAI::CPlayerManager::CreatePlayers();
    if (fresh_turns) QAI::CPlayerManager::SetupSinglePlayer();
    QAI::CPlayerManager::SetComputerPlayersForTest(script.computer_players);
    // A replay issues the log's orders: the players' own are dropped.
    QAI::CPlayerManager::SetDropOrders(replaying_);
    QAI::CPlayerManager::SetPlayerSide(0, script.local_side);
    QAI::CPlayerManager::SetPlayerSide(1, OpposingSide(script.local_side));
    for (int32_t player = 0; player < 2; ++player)
        if (!script.player_names[player].empty())
            QAI::CPlayerManager::SetPlayerName(player, script.player_names[player]);
    // A battle file's groups, reserves and points go to the players of
    // its sides, as the strategic map gives them.
    if (!script.battle_file.empty()) {
        QAI::CPlayerManager::LoadBattleGroupLists();
        QAI::CPlayerManager::AddBattlePurchasePoints();
    }
    // The groups face and plan toward their side's front from creation on.
    for (int32_t side = 0; side < 2; ++side)
        QAI::CPlayerManager::SetSideFrontDirection(side, script.front[side].x, script.front[side].z);
    if (!create_battle()) {
        error = "the battle is not made";
        return false;
    }
    if (script.battle_file.empty() && TheScenario) TheScenario->set_support_counts_by_side(script.support);
    if (replaying_) ReadReplayAgainstTheBattle();
    built_ = true;
    start_sent_ = false;
    started_by_script_ = false;
    net->SetBattleTimeLimit(script.time_limit);
    if (OpensInDeployment()) {
        // Deployment, as the in-battle screen opens it: every player plans,
        // and the start event comes later.
        net->SetRequestedPhase(PhaseDeployment);
        net->SetPhase(PhaseDeployment);
        net->StartTurnClock();
        // The battle's clock starts with the start event, whatever an
        // earlier battle left running.
        net->SetBattleClockRunning(false);
        QAI::CPlayerManager::PostInput(QAI::CPlayerManager::InputStart);
        QAI::CMapManager::Activate();
        return true;
    }
    net->SetPhase(PhaseBattle);
    net->StartTurnClock();
    net->SetBattleClockRunning(true);
    TheScenario->begin();
    return true;
}

bool ScriptedBattle::UseReplayLog(const std::string& path, std::string& error) {
    QV_Net::ReplayLog log;
    bool all_read = false;
    if (!log.Load(QV_Util::String(path.c_str()), &all_read)) {
        error = path + ": not a replay log";
        return false;
    }
    // A battle run on part of its orders is not the battle recorded.
    if (!all_read) {
        error = path + ": damaged: its object " + std::to_string(log.GetCount() + 1) + " cannot be read";
        return false;
    }
    replay_.clear();
    for (int32_t i = 0; i < log.GetCount(); ++i) {
        QV_Util::Object* object = log.Get(i);
        if (object && object->IsKindOf(&QV_Net::Order::StaticClassInfo()))
            replay_.emplace_back(static_cast<QV_Net::Order*>(object));
    }
    replaying_ = true;
    replay_path_ = path;
    return true;
}

void ScriptedBattle::ReadReplayAgainstTheBattle() {
    // An order's selected soldier is kept only when the unit table holds
    // him: read once the battle is built, the orders are as recorded.
    QV_Net::ReplayLog log;
    bool all_read = false;
    if (!log.Load(QV_Util::String(replay_path_.c_str()), &all_read) || !all_read) return;
    std::vector<QV_Util::Ref<QV_Net::Order>> orders;
    for (int32_t i = 0; i < log.GetCount(); ++i) {
        QV_Util::Object* object = log.Get(i);
        if (object && object->IsKindOf(&QV_Net::Order::StaticClassInfo()))
            orders.emplace_back(static_cast<QV_Net::Order*>(object));
    }
    if (orders.size() == replay_.size()) replay_ = std::move(orders);
}

QV_Net::Order* ScriptedBattle::MakeOrder(const battle_script_order& o) const {
    QV_AI::SelectList selection;
    for (int32_t g : o.groups) selection.Add(g);
    selection.SetPrimary(o.primary);
    switch (o.order_class) {
    case script_order_class::move:
        return new QV_Net::OrderMove(o.player, selection, o.mode, o.append, o.point);
    case script_order_class::defend:
        return new QV_Net::OrderDefend(o.player, selection, o.mode, o.append, o.point);
    case script_order_class::attack_location:
        return new QV_Net::OrderAttackLocation(o.player, selection, o.mode, o.append, o.point);
    case script_order_class::attack_group:
        return new QV_Net::OrderAttackGroup(o.player, selection, o.mode, o.append, o.target_group);
    case script_order_class::support:
        return new QV_Net::OrderSupport(o.player, o.mode, o.append, o.point);
    }
    return nullptr;
}

void ScriptedBattle::IssueDueOrders() {
    QV_Net::NetManager* net = TheNetManager;
    if (!built_ || !net) return;
    const int64_t turn = net->GetCurrentTurn();
    const int64_t interval = net->GetFrameInterval();
    const bool deployment = OpensInDeployment();
    if (deployment && !start_sent_ && net->GetPhase() == PhaseDeployment) {
        // Sent at the first turn of a frame's window, the start runs with
        // that frame: at the recorded turn again.
        const bool due = replay_start_ >= 0 ? turn >= replay_start_ - (interval - 1)
                                            : script_.start_turn >= 0 && turn >= script_.start_turn;
        // The player's start switch may have been first.
        if (due && !StartUnderWay(*net)) {
            net->SendStartGame();
            started_by_script_ = true;
        }
        if (due) start_sent_ = true;
    }
    if (replaying_) {
        // A recorded stamp S was issued within S - 8 .. S, which all run at
        // S + 10; S - 8 puts it there again.
        while (next_order_ < replay_.size()) {
            QV_Net::Order* order = replay_[next_order_].Get();
            // Opened in deployment, the turns count again from the battle's
            // start: an order waits for its own phase.
            if (deployment && order->GetPhase() != net->GetPhase()) break;
            if (order->GetTurn() - (interval - 2) > turn) break;
            // Recorded as the recording run recorded it: the replay's own log
            // is the one it plays.
            if (player_ < 0 || order->GetPlayer() == player_) net->EnqueueAndRecord(order);
            ++next_order_;
        }
        return;
    }
    // Opened in deployment, the script's turns count from the battle's start.
    if (deployment && net->GetPhase() != PhaseBattle) return;
    if (opens_frame_window(turn, interval)) return;
    while (next_order_ < script_.orders.size() && script_.orders[next_order_].turn <= turn) {
        const battle_script_order& o = script_.orders[next_order_++];
        if (player_ >= 0 && o.player != player_) continue;
        QV_Util::Ref<QV_Net::Order> order(MakeOrder(o));
        net->EnqueueAndRecord(order.Get());
    }
}

void ScriptedBattle::Tick() {
    IssueDueOrders();
    QV_Net::NetManager* net = TheNetManager;
    QV_Net::ReplayLog& log = net->GetReplayLog();
    const int32_t logged = log.GetCount();
    RunToolTick(net->GetMsPerTurn());
    QV_Net::Update();
    RestampFramedOrders(logged);
    ++ticks_;
}

void ScriptedBattle::RestampFramedOrders(int32_t logged) {
    QV_Net::NetManager* net = TheNetManager;
    // In a session the frame has gone to the other machine as it was
    // filled: restamped here, this machine would run another order than
    // the other (the stamp is kept in the groups' orders).
    if (!built_ || replaying_ || !net || net->IsSessionActive()) return;
    // An order the computer issued just before a frame was filled runs in
    // that frame, at its stamp rather than a frame later: stamped a frame
    // earlier, its stamp tells a replay which frame ran it.
    QV_Net::ReplayLog& log = net->GetReplayLog();
    const QV_Net::HostFrame* frame = net->GetHostFrame();
    if (!frame) return;
    for (int32_t i = std::max<int32_t>(logged, 0); i < log.GetCount(); ++i) {
        auto* order = dynamic_cast<QV_Net::Order*>(log.Get(i));
        if (!order || order->GetTurn() != frame->GetTurn() || InQueue(*net, *order)) continue;
        order->SetTurn(order->GetTurn() - net->GetFrameInterval());
    }
}

void ScriptedBattle::Destroy() {
    if (!built_) return;
    built_ = false;
    QAI::CPlayerManager::SetComputerPlayersForTest(-1);
    QAI::CPlayerManager::SetDropOrders(false);
    if (BattleScene) destroy_battle();
    QV_GameSystem::SetCurrentCampaign(nullptr);
}

std::vector<std::string> scripted_battle_casualties() {
    std::vector<std::string> lines;
    if (!TheScenario) return lines;
    for (int32_t side = 0; side < 2; ++side) {
        int32_t health[5] = {};
        int32_t knocked_out = 0, destroyed = 0;
        for (const soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) {
            if (u->side != side) continue;
            if (u->is_vehicle_unit()) continue;
            if (known_health(u->health)) ++health[u->health];
        }
        for (int32_t v = 0; v < std::min(TheScenario->vehicle_count, int32_t(MaxVehicles)); ++v) {
            const vehicle* record = vehicle_table[v];
            if (!record || record->side != side) continue;
            knocked_out += record->knocked_out ? 1 : 0;
            destroyed += record->destroyed ? 1 : 0;
        }
        lines.push_back("side " + std::to_string(side) + " units fit " + std::to_string(health[1]) + " wounded " +
                        std::to_string(health[2]) + " incapacitated " + std::to_string(health[3]) + " dead " +
                        std::to_string(health[4]) + " vehicles knocked out " + std::to_string(knocked_out) +
                        " destroyed " + std::to_string(destroyed));
    }
    return lines;
}

std::string replay_stamp_path(const std::string& log) { return log + ".battle"; }

std::string replay_stamp(uint64_t start_hash, int64_t start_turn) {
    char line[96];
    std::snprintf(line, sizeof line, "battle %016" PRIx64 "\n", start_hash);
    std::string text = line;
    if (start_turn >= 0) text += "start " + std::to_string(start_turn) + "\n";
    return text;
}

bool read_replay_stamp(const std::string& text, std::string& battle_line, int64_t& start_turn) {
    start_turn = -1;
    const size_t end = text.find('\n');
    if (end == std::string::npos) return false;
    battle_line = text.substr(0, end + 1);
    const std::string rest = text.substr(end + 1);
    if (rest.empty()) return true;
    const std::string prefix = "start ";
    if (rest.compare(0, prefix.size(), prefix) != 0 || rest.back() != '\n') return false;
    const std::string digits = rest.substr(prefix.size(), rest.size() - prefix.size() - 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    start_turn = std::stoll(digits);
    return true;
}

bool save_replay_with_stamp(const std::string& log, uint64_t start_hash, int64_t start_turn) {
    if (!TheNetManager || !TheNetManager->GetReplayLog().Save(QV_Util::String(log.c_str()))) return false;
    const std::string text = replay_stamp(start_hash, start_turn);
    return win::WriteFileSafely(replay_stamp_path(log), text.data(), text.size());
}
