// The campaign road windowless: each battle set up from the strategic
// map's preparation and the task-force selection's load, played to its end
// by the computer on both sides, closed as the in-battle screen and the
// debriefing close it, and saved as Next battle saves it.
#include "tools/qova-battle/campaign.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battleui/in_game_flow.h"
#include "core/counted_ref.h"
#include "core/random.h"
#include "network/event.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "screens/debriefing_screen.h"
#include "screens/save_popup_screen.h"
#include "screens/strategic_screen.h"
#include "screens/task_force_screen.h"
#include "shell/game_tick.h"
#include "shell/scripted_battle.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {

using QAI::CPlayerManager;
using QV_GameSystem::Campaign;

// The tool's own save name: the popup takes letters, digits and spaces
// only, so no player's save is ever this one.
constexpr char kSaveName[] = "qova-battle";
// Turns a hand-shake of this machine with itself may take: a few frames.
constexpr int kHandShakeTurns = 200;
constexpr int32_t kBothComputers = 3;

int Fail(const std::string& text) {
    std::printf("qova-battle: %s\n", text.c_str());
    return 1;
}

void Tick() {
    RunToolTick(TheNetManager->GetMsPerTurn());
    QV_Net::Update();
}

// Ticks until done holds; false when it does not within the turns.
bool TickUntil(const std::function<bool()>& done, int turns) {
    for (int i = 0; i < turns && !done(); ++i) Tick();
    return done();
}

// Sees one event execute.
struct ExecutionWatch : QV_Net::NetObserver {
    const QV_Net::Event* watched = nullptr;
    bool executed = false;
    void OnEventExecuted(const QV_Net::Event& event) override { executed = executed || &event == watched; }
    void OnFrameExecuted(int64_t) override {}
};

// Sends the event and ticks until it has run.
bool RunEvent(QV_Net::Event* event) {
    QV_Util::Ref<QV_Net::Event> held(event);
    ExecutionWatch watch;
    watch.watched = event;
    TheNetManager->SetObserver(&watch);
    TheNetManager->Enqueue(event);
    const bool ran = TickUntil([&watch] { return watch.executed; }, kHandShakeTurns);
    TheNetManager->SetObserver(nullptr);
    return ran;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The men of a group, vehicle units left out, quoted.
std::string MenOf(const full_group& group) {
    std::string men;
    for (const soldier* m = group.first_unit; m; m = m->next_in_group) {
        if (m->is_vehicle_unit()) continue;
        QV_Util::String name;
        m->get_name(name);
        men.append(" ").append(Quoted(name.GetNarrow()));
    }
    return men;
}

// The built battle's groups with their men, and each side's groups by type.
void PrintForces() {
    std::map<int32_t, int32_t> by_type[2];
    for (int32_t g = 0; g < std::min<int32_t>(TheScenario->group_count, MaxGroups); ++g) {
        const full_group* group = group_table[g];
        if (!group) continue;
        std::printf("group %d side %d player %d type %d men%s\n", g, group->side, group->owning_player,
                    group->type_code, MenOf(*group).c_str());
        if (group->side == 0 || group->side == 1) ++by_type[group->side][group->type_code];
    }
    for (int32_t side = 0; side < 2; ++side) {
        std::string types;
        for (const auto& [type, count] : by_type[side])
            types.append(" ").append(std::to_string(type)).append("x").append(std::to_string(count));
        std::printf("side %d groups%s\n", side, types.c_str());
    }
}

// A save of the tool's name found before the run: its bytes, put back
// over whatever the run wrote there.
struct SaveFound {
    bool there = false;
    std::vector<char> bytes;
};

SaveFound ReadSave(const std::string& path) {
    SaveFound found;
    FILE* file = win::FOpen(path, "rb");
    if (!file) return found;
    found.there = true;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) found.bytes.insert(found.bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return found;
}

// The after-battle groups that carry on, with their men, as the save
// writes them.
void PrintCarryOver() {
    for (const full_group* g = TheScenario->first_saved_group; g; g = g->next_group)
        if (g->status == GroupInPlay)
            std::printf("carry over group %d side %d type %d men%s\n", g->index, g->side, g->type_code,
                        MenOf(*g).c_str());
}

// The save file's bytes to the kept folder, through the safe writer.
bool KeepSave(const std::string& folder, int32_t battle) {
    std::ifstream in(win::ResolvePath(TheOptions->GetSavePath().GetNarrow()), std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return win::WriteFileSafely(folder + "/battle-" + std::to_string(battle) + ".sav", bytes.data(), bytes.size());
}

// A file inside the installation by the game's own name for it
// ("game\\operations\\x.op"), as the scenario selection names it and
// the save records it; any other file as given.
std::string GamePath(const std::string& file, const std::string& install) {
    namespace fs = std::filesystem;
    // By the names alone: the installation may be made of links.
    const fs::path relative = fs::path(file).lexically_normal().lexically_relative(fs::path(install).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return file;
    std::string name = relative.generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// The scenario selection's choices and Next: the options' set-up, the
// file loaded as the current campaign, the players for single play.
bool SelectCampaign(const CampaignRunOptions& o, std::string& error) {
    const std::string& f = o.file;
    const bool is_campaign = f.size() > 4 && win::MatchWildcard("*.cpn", f);
    TheOptions->SetDefaults();
    TheOptions->SetGameMode(is_campaign ? 2 : 1);
    TheOptions->side = o.local_side;
    TheOptions->save_name = QV_Util::String(kSaveName);
    const QV_Util::String name(GamePath(f, o.install).c_str());
    std::string fault;
    QV_Util::Ref<Campaign> campaign(is_campaign ? Campaign::LoadCampaign(name, 2, &fault)
                                                : Campaign::LoadOperation(name, 1, &fault));
    if (!campaign) {
        error = f + ": not an operation or campaign that can be played: " + fault;
        return false;
    }
    QV_GameSystem::SetCurrentCampaign(campaign.Get());
    TheNetManager->SetTimeLimit(int32_t(o.time_limit));
    CPlayerManager::CreatePlayers();
    CPlayerManager::SetupSinglePlayer();
    CPlayerManager::SetComputerPlayersForTest(kBothComputers);
    CPlayerManager::SetPlayerSide(0, o.local_side);
    CPlayerManager::SetPlayerSide(1, OpposingSide(o.local_side));
    return true;
}

// The task-force selection's opening and its Next with nothing moved: the
// lobby phase asked for, the lists back into the players, the battle's
// world, the battle, the data-loaded event; then the in-battle screen's
// opening in deployment. Single play waits for none of the events: they
// run once the in-battle screen's turn clock runs.
bool LoadBattle(std::string& error) {
    QV_Net::NetManager& net = *TheNetManager;
    if (net.GetPhase() != QV_Net::PhaseLobby) net.SendPhaseChange(QV_Net::PhaseLobby);
    TaskForceScreen& forces = TaskForceScreen::Get();
    forces.LoadPlayerLists(-1);
    forces.StorePlayerLists();
    const std::string world = QV_GameSystem::TheCampaign->GetWorldFile().GetNarrow();
    if (world.empty() || !win::FileExists(world)) return (error = world + ": no such world"), false;
    if (WorldLoaded()) UnloadBattleWorld();
    LoadBattleWorld(world.c_str());
    if (!create_battle() || !TheScenario) return (error = "the battle is not made"), false;
    QV_Util::Ref<QV_Net::Event> loaded(
        new QV_Net::EventDataLoaded(net.GetPhase(), net.GetNextFrameTurn(), CPlayerManager::GetLocalPlayerIndex()));
    net.Enqueue(loaded.Get());
    net.SendPhaseChange(QV_Net::PhaseLoading);
    InGameFlow::Start();
    return true;
}

// Deployment, the start after start_turn turns of it, and the battle to
// the debriefing; the tick it ended at, counted from the battle's load as
// the limit is, or -1.
int64_t PlayBattle(const CampaignRunOptions& o) {
    QV_Net::NetManager& net = *TheNetManager;
    bool start_sent = false;
    for (int64_t played = 0; played < o.ticks; ++played) {
        if (!start_sent && net.GetPhase() == QV_Net::PhaseLoading && net.GetCurrentTurn() >= o.start_turn) {
            net.SendStartGame();
            start_sent = true;
        }
        Tick();
        const InGameFlow::Step step = InGameFlow::Update(float(net.GetMsPerTurn()) / 1000.0f, false);
        if (step == InGameFlow::Step::Debriefing) return played + 1;
    }
    return -1;
}

// The debriefing's Next battle: the continue hand-shake, the automatic
// save, the battle torn down.
bool NextBattle(const CampaignRunOptions& o, int32_t battle, bool& saved, std::string& error) {
    if (!RunEvent(new QV_Net::EventContinueOp(QV_Net::PhaseDebriefing, TheNetManager->GetNextFrameTurn(),
                                              CPlayerManager::GetLocalPlayerIndex())))
        return (error = "the continue hand-shake does not complete"), false;
    // A failed write may have left part of one.
    saved = true;
    if (!SaveCampaign()) return (error = std::string(TheOptions->GetSavePath().GetNarrow()) + ": not written"), false;
    std::printf("saved \"%s\"\n", TheOptions->GetSavePath().GetNarrow());
    if (!o.keep.empty() && !KeepSave(o.keep, battle)) return (error = o.keep + ": the save cannot be kept"), false;
    destroy_battle();
    return true;
}

}  // namespace

int RunCampaign(const CampaignRunOptions& o) {
    std::string error;
    if (!StartWindowless(o.install, error)) {
        StopWindowless();
        return Fail(error);
    }
    reset_used_soldier_names();
    SeedCrtRand(int32_t(o.seed));
    SeedKitRand(int32_t(o.seed));
    int result = 0;
    const std::string save = SelectCampaign(o, error) ? std::string(TheOptions->GetSavePath().GetNarrow()) : "";
    if (save.empty()) result = Fail(error);
    const SaveFound before = save.empty() ? SaveFound{} : ReadSave(save);
    bool saved = false;
    for (int32_t battle = 1; result == 0 && !QV_GameSystem::TheCampaign->IsFinished(); ++battle) {
        const Campaign& campaign = *QV_GameSystem::TheCampaign;
        StrategicScreen::PreparePlayers();
        std::printf("battle %d file \"%s\" world %d \"%s\"\n", battle, campaign.GetBattleFileName().GetNarrow(),
                    campaign.GetWorldIndex(), campaign.GetWorldName().GetNarrow());
        if (!LoadBattle(error)) {
            result = Fail("battle " + std::to_string(battle) + ": " + error);
            break;
        }
        PrintForces();
        const int64_t ended = PlayBattle(o);
        if (ended < 0) {
            result = Fail("battle " + std::to_string(battle) + " does not end within " + std::to_string(o.ticks) +
                          " turns");
            break;
        }
        std::printf("tick %" PRId64 " battle ended\n", ended);
        CloseAndScore(ended);
        PrintDebriefing();
        PrintCarryOver();
        if (QV_GameSystem::TheCampaign->IsFinished()) break;
        if (!NextBattle(o, battle, saved, error)) result = Fail("battle " + std::to_string(battle) + ": " + error);
    }
    if (result == 0) std::printf("campaign finished\n");
    // The installation is left as it was found: only a save this run wrote
    // goes, and one that was there before comes back.
    if (saved && before.there)
        win::WriteFileSafely(save, before.bytes.data(), before.bytes.size());
    else if (saved)
        win::RemoveFile(save);
    CPlayerManager::SetComputerPlayersForTest(-1);
    if (TheScenario) destroy_battle();
    QV_GameSystem::SetCurrentCampaign(nullptr);
    StopWindowless();
    return result;
}
