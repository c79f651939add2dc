#pragma once
// The net manager's seam in the game: the session layer, the player manager
// and the menus' message window.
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
};

// The one the game's net manager uses.
extern GameNetSeam TheGameNetSeam;
