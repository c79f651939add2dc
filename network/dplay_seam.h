#pragma once
// The net seam's transport half on the session layer, so that the net
// manager's bytes go to the DirectPlay module without leaving this folder.
// The game's seam adds what lies above: players, message window, screens.
#include "network/net_seam.h"

namespace QV_Net {

class DirectPlaySeam : public NetSeam {
public:
    void ProcessMessages() override;
    bool IsHost() override;
    bool IsNetworkGame() override;
    void ShutdownTransport() override;
    bool ServerSendAll(const uint8_t* bytes, int32_t length) override;
    bool ClientSend(const uint8_t* bytes, int32_t length) override;
    bool ServerReceive(std::vector<uint8_t>& bytes) override;
    bool ClientReceive(std::vector<uint8_t>& bytes) override;
    bool HostTransport(const char* playerName, const DpSettings& settings, int32_t maxPlayers,
                       DpNotifyCallback notify) override;
    bool JoinTransport(const char* playerName, const char* address, int32_t port) override;
    void SetClientNotifyCallback(DpNotifyCallback notify) override;
    int32_t LastJoinError() override;
    void DropLastSender() override;
    std::string LinkEnd() override;
};

}  // namespace QV_Net
