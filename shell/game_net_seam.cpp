// The net manager's seam in the game: forwards to the real functions above
// the network folder.
#include "shell/game_net_seam.h"

#include "ai/player_manager.h"
#include "battle/options.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_screen.h"
#include "screens/debriefing_screen.h"
#include "screens/lobby.h"
#include "screens/message_box_screen.h"
#include "screens/task_force_screen.h"
#include "ui/current_screen.h"

// Answers the net manager's questions and passes its events on to the player manager, the message
// window, the lobby, and the task-force, debriefing and in-battle screens. The class adds no state
// of its own: its answers are read from globals and static functions at the moment of the call.
// Two methods serve both battle windows and pick the screen by their argument.
GameNetSeam TheGameNetSeam;

namespace {
// These ids are compared with CurrentScreenId and must follow its numbering; a renumbered screen
// would make the two checks answer wrongly without a compile error.
constexpr int kHostLobbyScreenId = 6;
constexpr int kDebriefingScreenId = 14;
}  // namespace

bool GameNetSeam::IsMultiplayer() { return QAI::CPlayerManager::IsMultiplayer(); }
int32_t GameNetSeam::GetLocalPlayerIndex() { return QAI::CPlayerManager::GetLocalPlayerIndex(); }
void GameNetSeam::SetupSinglePlayer() { QAI::CPlayerManager::SetupSinglePlayer(); }
void GameNetSeam::CloseMessageBox() { MessageBoxScreen::Close(); }
void GameNetSeam::ShowLostConnection(const char* text) {
    // The leading :: picks the global function. Inside this class the bare name means the member
    // of the same name, which cannot serve as a plain callback.
    MessageBoxScreen::Show(text, MessageBoxScreen::OkButton, ::HandleLostSession, nullptr);
}
std::string GameNetSeam::GetPlayerName(int32_t index) { return QAI::CPlayerManager::GetPlayerName(index); }
std::string GameNetSeam::GetOptionsPlayerName() {
    // Before the options exist the player is called "Player", so the caller gets a usable name
    // either way.
    return TheOptions ? TheOptions->player_name.GetNarrow() : std::string("Player");
}
int32_t GameNetSeam::GetGameMode() { return TheOptions ? TheOptions->game_mode : 0; }
void GameNetSeam::SetupHost() { QAI::CPlayerManager::SetupHost(); }
void GameNetSeam::SetupClient() { QAI::CPlayerManager::SetupClient(); }
void GameNetSeam::SetGuestPlayer(const char* name) { QAI::CPlayerManager::SetGuestPlayer(name); }
void GameNetSeam::SetHostPlayer(const char* name, int32_t side) { QAI::CPlayerManager::SetHostPlayer(name, side); }
bool GameNetSeam::IsHostLobbyCurrent() { return CurrentScreenId == kHostLobbyScreenId; }
int32_t GameNetSeam::GetPlayerSide(int32_t index) { return QAI::CPlayerManager::GetPlayerSide(index); }
void GameNetSeam::StartComputerPlayers() { QAI::CPlayerManager::StartComputerPlayers(); }
// With both callbacks null, closing this message triggers nothing further here.
void GameNetSeam::ShowMessage(const char* text, int32_t mode) { MessageBoxScreen::Show(text, mode, nullptr, nullptr); }
void GameNetSeam::OnSurrender() { InGameScreen::OnSurrender(); }
void GameNetSeam::OnEndBattle() { InGameScreen::OnEndBattle(); }
void GameNetSeam::OnContinueReady() { DebriefingScreen::SetContinueReady(); }
bool GameNetSeam::IsOnWindowStack(BattleWindow window) {
    // A value other than InGame is taken for the briefing window, here and in OnStartInGameFade,
    // so a further BattleWindow value needs its own branch in both.
    return window == BattleWindow::InGame ? InGameScreen::IsOnWindowStack() : InGameBriefingScreen::IsOnWindowStack();
}
void GameNetSeam::OnStartInGameFade(BattleWindow window) {
    if (window == BattleWindow::InGame)
        InGameScreen::OnStartInGameFade();
    else
        InGameBriefingScreen::OnStartInGameFade();
}
void GameNetSeam::OnDataLoaded() { TaskForceScreen::SetDataLoaded(); }
bool GameNetSeam::IsDebriefingCurrent() { return CurrentScreenId == kDebriefingScreenId; }
void GameNetSeam::ShowWaitWithCancel(const char* text) {
    // The callback sits in the fourth place, paired with the Cancel button, where
    // ShowLostConnection passes its own in the third with OK.
    MessageBoxScreen::Show(text, MessageBoxScreen::CancelButton, nullptr, SendClientCanceled);
}
// Without the :: this would call itself without end.
void GameNetSeam::HandleLostSession() { ::HandleLostSession(); }
void GameNetSeam::RequestNextScreen() { MPJoinScreen::RequestNextScreen(); }
void GameNetSeam::ReturnToJoinLobby() { MPJoinScreen::Reopen(); }
void GameNetSeam::SetClientReady() { MPHostScreen::SetClientReady(); }
void GameNetSeam::SetScenarioReceived(bool received) { ScenarioDataReceived = received; }
void GameNetSeam::ClearGroupLists() { QAI::CPlayerManager::ClearGroupLists(); }
void GameNetSeam::SetRemoteTaskForce(const QAI::GroupList& reserve, const QAI::GroupList& force, int32_t points) {
    TaskForceScreen::SetRemoteTaskForce(reserve, force, points);
}
void GameNetSeam::SetTaskForcesExchanged() { TaskForceScreen::SetTaskForcesExchanged(); }
