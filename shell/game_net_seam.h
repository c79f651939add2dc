#pragma once
// The net manager's seam in the game: over the session layer's transport,
// the player manager, the menus' message window, the task-force selection
// and the in-battle screens.
#include "network/dplay_seam.h"

class GameNetSeam : public QV_Net::DirectPlaySeam {
public:
    bool IsMultiplayer() override;
    int32_t GetLocalPlayerIndex() override;
    void SetupSinglePlayer() override;
    void CloseMessageBox() override;
    void ShowLostConnection(const char* text) override;
    std::string GetPlayerName(int32_t index) override;
    std::string GetOptionsPlayerName() override;
    int32_t GetGameMode() override;
    void SetupHost() override;
    void SetupClient() override;
    void SetGuestPlayer(const char* name) override;
    void SetHostPlayer(const char* name, int32_t side) override;
    bool IsHostLobbyCurrent() override;
    int32_t GetPlayerSide(int32_t index) override;
    void StartComputerPlayers() override;
    void ShowMessage(const char* text, int32_t mode) override;
    void OnSurrender() override;
    void OnEndBattle() override;
    void OnContinueReady() override;
    bool IsOnWindowStack(BattleWindow window) override;
    void OnStartInGameFade(BattleWindow window) override;
    void OnDataLoaded() override;
    bool IsDebriefingCurrent() override;
    void ShowWaitWithCancel(const char* text) override;
    void HandleLostSession() override;
    void RequestNextScreen() override;
    void ReturnToJoinLobby() override;
    void SetClientReady() override;
    void SetScenarioReceived(bool received) override;
    void ClearGroupLists() override;
    void SetRemoteTaskForce(const QAI::GroupList& reserve, const QAI::GroupList& force, int32_t points) override;
    void SetTaskForcesExchanged() override;
};

// The one the game's net manager uses.
extern GameNetSeam TheGameNetSeam;
