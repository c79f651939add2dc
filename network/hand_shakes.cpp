// The hand-shake events' executions: the pair rule and what each does once
// complete.
#include "network/hand_shakes.h"

#include <string>

#include "battle/scenario.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "simulation/display_seam.h"
#include "win/resources.h"

namespace QV_Net {
namespace {

constexpr int kWaitForDeploymentTextId = 59;

// Marks the player's flag in a two-player game; true once both are set.
// Single play is complete at once. The caller clears the pair.
bool BothReady(uint8_t (&pair)[2], int32_t player, NetSeam& seam) {
    if (!seam.IsMultiplayer())
        return true;
    pair[player] = 1;
    return pair[0] != 0 && pair[1] != 0;
}

bool IsPairPlayer(int32_t player) { return player == 0 || player == 1; }

const std::string& WaitForDeploymentText() {
    static const std::string text = [] {
        char buffer[256];
        const int length = win::LoadStringResource(kWaitForDeploymentTextId, buffer, sizeof(buffer));
        return std::string(buffer, static_cast<size_t>(length));
    }();
    return text;
}

}  // namespace

void EventStartGame::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !IsPairPlayer(GetPlayer()))
        return;
    NetSeam& seam = manager->GetSeam();
    uint8_t(&pair)[2] = manager->GetHandShakes().StartGameReady;
    if (!BothReady(pair, GetPlayer(), seam)) {
        if (GetPlayer() == seam.GetLocalPlayerIndex())
            seam.ShowMessage(WaitForDeploymentText().c_str(), 0);
        return;
    }
    pair[0] = pair[1] = 0;
    seam.CloseMessageBox();
    manager->SendPhaseChange(PhaseBattle);
    seam.StartComputerPlayers();
    if (TheScenario)
        TheScenario->begin();
    manager->SetBattleClockRunning(true);
    BattleDisplay().ClearOwnershipOutlines();
}

void EventDataLoaded::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !IsPairPlayer(GetPlayer()))
        return;
    uint8_t(&pair)[2] = manager->GetHandShakes().DataLoadedReady;
    if (!BothReady(pair, GetPlayer(), manager->GetSeam()))
        return;
    pair[0] = pair[1] = 0;
    manager->GetSeam().OnDataLoaded();
}

void EventPhaseChange::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !IsPairPlayer(GetPlayer()))
        return;
    uint8_t(&pair)[2] = manager->GetHandShakes().PhaseChangeReady;
    if (!BothReady(pair, GetPlayer(), manager->GetSeam()))
        return;
    pair[0] = pair[1] = 0;
    manager->SetPhase(manager->GetRequestedPhase());
    manager->ResetTurnCounter();
}

void EventEndBattle::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !IsPairPlayer(GetPlayer()))
        return;
    uint8_t(&pair)[2] = manager->GetHandShakes().EndBattleReady;
    if (!BothReady(pair, GetPlayer(), manager->GetSeam()))
        return;
    // Both machines run both ends in the same frame: the battle ends at this
    // turn on both, the client's included (the host's data sync is no
    // signal: it runs a frame earlier on some turns).
    pair[0] = pair[1] = 0;
    manager->GetSeam().OnEndBattle();
}

void EventContinueOp::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !IsPairPlayer(GetPlayer()))
        return;
    uint8_t(&pair)[2] = manager->GetHandShakes().ContinueOpReady;
    if (!BothReady(pair, GetPlayer(), manager->GetSeam()))
        return;
    pair[0] = pair[1] = 0;
    manager->GetSeam().OnContinueReady();
}

}  // namespace QV_Net
