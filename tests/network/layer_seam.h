#pragma once
// One machine's side of the process's one session layer: the host talks
// through the server, the other machine through the client; the rest goes
// to the layer as in the game. Tests add the player manager's names and
// sides they need.
#include <cstdint>
#include <string>
#include <vector>

#include "network/dplay/directplay.h"
#include "network/dplay_seam.h"

namespace net_test {

class LayerSeam : public QV_Net::DirectPlaySeam {
public:
    explicit LayerSeam(bool host) : host_(host) {}

    void ProcessMessages() override { host_ ? server_process_messages() : client_process_messages(); }
    bool IsHost() override { return host_; }
    bool IsNetworkGame() override { return host_ ? server_is_active() : joined_; }
    void ShutdownTransport() override {
        host_ ? server_shutdown() : client_shutdown();
        joined_ = false;
    }
    bool IsMultiplayer() override { return multiplayer; }
    int32_t GetLocalPlayerIndex() override { return multiplayer && !host_ ? 1 : 0; }
    void SetupSinglePlayer() override { multiplayer = false; }
    void CloseMessageBox() override {}
    void ShowLostConnection(const char* text) override { shown.emplace_back(text); }

    bool JoinTransport(const char* name, const char* address, int32_t port) override {
        joined_ = DirectPlaySeam::JoinTransport(name, address, port);
        return joined_;
    }

    bool multiplayer = false;
    // The session-ending texts shown, in order.
    std::vector<std::string> shown;

private:
    bool host_;
    bool joined_ = false;
};

}  // namespace net_test
