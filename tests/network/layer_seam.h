#pragma once
// One machine's side of the process's one session layer: the host talks
// through the server, the other machine through the client. Tests add the
// player manager's names and sides they need.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "network/dplay/directplay.h"
#include "network/net_seam.h"

namespace net_test {

class LayerSeam : public QV_Net::NetSeam {
public:
    explicit LayerSeam(bool host) : host_(host) {}

    void ProcessMessages() override { host_ ? server_process_messages() : client_process_messages(); }
    bool IsHost() override { return host_; }
    bool IsNetworkGame() override { return host_ ? server_is_active() : joined_; }
    void ShutdownTransport() override {
        host_ ? server_shutdown() : client_shutdown();
        joined_ = false;
    }
    bool ServerSendAll(const uint8_t* bytes, int32_t length) override { return server_send_all(bytes, length); }
    bool ClientSend(const uint8_t* bytes, int32_t length) override { return client_send(bytes, length); }
    bool ServerReceive(std::vector<uint8_t>& bytes) override { return server_receive(bytes); }
    bool ClientReceive(std::vector<uint8_t>& bytes) override { return client_receive(bytes); }
    bool IsMultiplayer() override { return multiplayer; }
    int32_t GetLocalPlayerIndex() override { return multiplayer && !host_ ? 1 : 0; }
    void SetupSinglePlayer() override { multiplayer = false; }
    void CloseMessageBox() override {}
    void ShowLostConnection(const char* text) override { shown.emplace_back(text); }

    bool HostTransport(const char* name, const DpSettings& settings, int32_t maxPlayers,
                       DpNotifyCallback notify) override {
        return server_host(name, settings, maxPlayers, "", std::move(notify));
    }
    bool JoinTransport(const char* name, const char* address, int32_t port) override {
        joined_ = client_connect(name, address, port);
        return joined_;
    }
    void SetClientNotifyCallback(DpNotifyCallback notify) override { client_set_notify_callback(std::move(notify)); }
    int32_t LastJoinError() override { return client_last_error(); }
    void DropLastSender() override { server_drop_player(server_last_sender()); }

    bool multiplayer = false;
    // The session-ending texts shown, in order.
    std::vector<std::string> shown;

private:
    bool host_;
    bool joined_ = false;
};

}  // namespace net_test
