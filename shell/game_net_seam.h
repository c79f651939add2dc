#pragma once
// The net manager's seam in the game: the session layer, the player manager,
// the menus' message window, the task-force selection and the in-battle
// screens.
#include "network/net_seam.h"

class GameNetSeam : public QV_Net::NetSeam {
public:
    void ProcessMessages() override;
    bool IsHost() override;
    bool IsNetworkGame() override;
    void ShutdownTransport() override;
    bool ServerSendAll(const uint8_t* bytes, int32_t length) override;
    bool ClientSend(const uint8_t* bytes, int32_t length) override;
    bool ServerReceive(std::vector<uint8_t>& bytes) override;
    bool ClientReceive(std::vector<uint8_t>& bytes) override;
    bool IsMultiplayer() override;
    int32_t GetLocalPlayerIndex() override;
    void SetupSinglePlayer() override;
    void CloseMessageBox() override;
    void ShowLostConnection(const char* text) override;
    bool HostTransport(const char* playerName, const DpSettings& settings, int32_t maxPlayers,
                       DpNotifyCallback notify) override;
    bool JoinTransport(const char* playerName, const char* address, int32_t port) override;
    void SetClientNotifyCallback(DpNotifyCallback notify) override;
    int32_t LastJoinError() override;
    void DropLastSender() override;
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
