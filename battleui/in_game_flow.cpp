// The in-battle screen's logic that draws nothing.
#include "battleui/in_game_flow.h"

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battleui/in_game_panel.h"
#include "network/data_sync.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "simulation/selection.h"

namespace {

constexpr int kPhaseDeployment = 3;
constexpr int kPhaseBattle = 4;
constexpr int64_t kCountdownMs = 120000;
constexpr int kBattleEventAllLocations = 4;

int64_t GameClock() { return TheNetManager ? int64_t(TheNetManager->GetGameClock()) : 0; }

int64_t PauseIntervalMs() { return TheOptions ? int64_t(TheOptions->auto_pause_interval) * 1000 : 0; }

// A battle without victory locations has no countdown: holding all of none
// is no capture.
bool HasVictoryLocations() {
    const QAI::COwnershipMap* map = QAI::CMapManager::GetCurrentMap();
    return map && !map->GetVictoryLocations().empty();
}

// A side with no group at all is beaten at the battle's first check, on
// the tick the start runs, while the battle phase is still being agreed.
// Its end goes with the battle phase's queue: sent with the deployment's,
// it would never run, and the battle would never end.
bool EndWaitsForTheBattlePhase(const QV_Net::NetManager& net) {
    return net.GetPhase() == kPhaseDeployment && TheScenario && TheScenario->started && TheScenario->side_beaten &&
           TheScenario->side_holds_no_group(TheScenario->beaten_side);
}

}  // namespace

void InGameFlow::Reset() {
    countdownRunning_ = false;
    debriefingDelay_ = 1.0f;
    battleOver_ = false;
    endReason_ = EndReason::None;
    endDataArrived_ = false;
    endSent_ = false;
    debriefed_ = false;
    lastPausePoint_ = GameClock();
    nextPausePoint_ = GameClock() + PauseIntervalMs();
}

void InGameFlow::Start() {
    Reset();
    if (TheOptions) TheOptions->overlay_map_shown = 0;
    QAI::CPlayerManager::PostInput(QAI::CPlayerManager::InputStart);
    QAI::CMapManager::Activate();
    TheSelection.Clear();
    QV_Net::NetManager* net = TheNetManager;
    if (net) {
        net->ClearQueue(kPhaseDeployment);
        net->ClearQueue(kPhaseBattle);
        net->StartTurnClock();
    }
    QV_Net::TakeElapsedTime();
    // Only the host side sends the fade, so both machines show the
    // battlefield from the same frame on.
    if (net && net->IsHostSide()) {
        QV_Util::Ref<QV_Net::Event> fade(
            new QV_Net::EventStartInGameFade(net->GetPhase(), net->GetNextFrameTurn(), -1));
        net->Enqueue(fade.Get());
    }
    if (TheOptions) TheOptions->overlay_rotation = QAI::CPlayerManager::GetLocalSide() == 0 ? 2 : 0;
}

void InGameFlow::EndBattleHere(EndReason reason) {
    if (!battleOver_) endReason_ = reason;
    battleOver_ = true;
    InGamePanel::SetLocked(true);
}

void InGameFlow::VictoryCountdown(int64_t clock) {
    int32_t holder = -1;
    if (HasVictoryLocations()) {
        if (QAI::CMapManager::AllVictoryLocationsHeldBy(0))
            holder = 0;
        else if (QAI::CMapManager::AllVictoryLocationsHeldBy(1))
            holder = 1;
    }
    if (holder < 0 || battleOver_) {
        countdownRunning_ = false;
        return;
    }
    if (!countdownRunning_) {
        // With the option off the end keeps moving ahead.
        countdownEnd_ = clock + kCountdownMs;
        // Not while the battle still loads either: whether the screen's
        // first update comes before the deployment phase is a matter of
        // wall-clock time, and the message belongs to the battle.
        if (!deployment_ && !loading_ && TheOptions && TheOptions->all_locations_win) {
            countdownRunning_ = true;
            if (TheScenario) TheScenario->messages.post_battle_event(kBattleEventAllLocations, holder);
        }
    }
    if (clock >= countdownEnd_) {
        EndBattleHere(EndReason::VictoryCountdown);
        countdownRunning_ = false;
    }
}

void InGameFlow::PeriodicPause(int64_t clock) {
    if (clock <= nextPausePoint_) return;
    if (TheOptions && TheOptions->auto_pause && TheNetManager) TheNetManager->SendPauseGame();
    lastPausePoint_ = nextPausePoint_;
    nextPausePoint_ += PauseIntervalMs();
}

void InGameFlow::SendEnd() {
    QV_Net::NetManager* net = TheNetManager;
    if (!net) return;
    if (net->IsHostSide()) {
        QV_Util::Ref<QV_Net::DataSync> sync(new QV_Net::DataSync(kPhaseBattle, -1, 0));
        sync->FillFromUnitTable();
        net->Enqueue(sync.Get());
    }
    // A later phase's event is stamped 0, as the orders are, and runs with
    // the first frame of its phase.
    const bool later = EndWaitsForTheBattlePhase(*net);
    QV_Util::Ref<QV_Net::Event> end(new QV_Net::EventEndBattle(later ? kPhaseBattle : net->GetPhase(),
                                                               later ? 0 : net->GetNextFrameTurn(),
                                                               QAI::CPlayerManager::GetLocalPlayerIndex()));
    net->Enqueue(end.Get());
    endSent_ = true;
}

InGameFlow::Step InGameFlow::Update(float seconds, bool first) {
    QV_Net::NetManager* net = TheNetManager;
    const int64_t clock = GameClock();
    deployment_ = net && net->GetPhase() == kPhaseDeployment;
    loading_ = net && net->GetPhase() < kPhaseDeployment;
    VictoryCountdown(clock);
    PeriodicPause(clock);
    if (net && net->GetBattleTimeLimit() != -1 && int64_t(net->GetBattleTimeLimit()) - clock <= 0)
        EndBattleHere(EndReason::TimeLimit);
    if (TheScenario && TheScenario->side_beaten) EndBattleHere(EndReason::SideDefeated);
    if (!battleOver_ || debriefed_) return Step::None;
    if (!endSent_) {
        SendEnd();
        return Step::None;
    }
    if (!endDataArrived_) return Step::None;
    // Each turn run since the end counts once, however many updates (a
    // waiting machine's among them) saw it.
    const int64_t turn = net ? net->GetCurrentTurn() : countedTurn_ + 1;
    const float turnSeconds = net ? float(net->GetMsPerTurn()) / 1000.0f : seconds;
    for (; countedTurn_ < turn; ++countedTurn_)
        if (!first) debriefingDelay_ -= turnSeconds;
    if (debriefingDelay_ > 0.0f) return Step::None;
    if (TheScenario) TheScenario->stop();
    if (net && net->IsPaused()) net->SendUnpauseGame();
    if (net) net->SetBattleClockRunning(false);
    debriefed_ = true;
    return Step::Debriefing;
}

void InGameFlow::Close() {
    if (QV_Net::NetManager* net = TheNetManager) {
        net->ClearQueue(kPhaseDeployment);
        net->ClearQueue(kPhaseBattle);
    }
    QAI::CMapManager::Deactivate();
    QAI::CPlayerManager::EndBattle();
}

void InGameFlow::OnSurrender() { EndBattleHere(EndReason::Surrender); }

const char* InGameFlow::EndReasonName(EndReason reason) {
    switch (reason) {
    case EndReason::TimeLimit: return "time_limit";
    case EndReason::SideDefeated: return "side_defeated";
    case EndReason::VictoryCountdown: return "victory_countdown";
    case EndReason::Surrender: return "surrender";
    case EndReason::None: break;
    }
    return "none";
}
void InGameFlow::OnEndBattle() {
    if (endDataArrived_) return;
    endDataArrived_ = true;
    const QV_Net::NetManager* net = QV_Net::ExecutingManager();
    countedTurn_ = net ? net->GetCurrentTurn() : 0;
}
