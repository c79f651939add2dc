// The transport half of the game's net seam: forwards to the session layer.
#include "network/dplay_seam.h"

#include <utility>

#include "network/dplay/directplay.h"

namespace QV_Net {

// Passes each seam call straight to the session layer's free functions and keeps no state of its
// own, so every instance drives the same one server and one client.
void DirectPlaySeam::ProcessMessages() { dp_process_messages(); }
bool DirectPlaySeam::IsHost() { return dp_is_host(); }
bool DirectPlaySeam::IsNetworkGame() { return dp_is_network_game(); }
void DirectPlaySeam::ShutdownTransport() { dp_shutdown(); }
bool DirectPlaySeam::ServerSendAll(const uint8_t* bytes, int32_t length) { return server_send_all(bytes, length); }
bool DirectPlaySeam::ClientSend(const uint8_t* bytes, int32_t length) { return client_send(bytes, length); }
bool DirectPlaySeam::ServerReceive(std::vector<uint8_t>& bytes) { return server_receive(bytes); }
bool DirectPlaySeam::ClientReceive(std::vector<uint8_t>& bytes) { return client_receive(bytes); }
bool DirectPlaySeam::HostTransport(const char* playerName, const DpSettings& settings, int32_t maxPlayers,
                                   DpNotifyCallback notify) {
    return server_host(playerName, settings, maxPlayers, "", std::move(notify));
}
bool DirectPlaySeam::JoinTransport(const char* playerName, const char* address, int32_t port) {
    return client_connect(playerName, address, port);
}
void DirectPlaySeam::SetClientNotifyCallback(DpNotifyCallback notify) {
    client_set_notify_callback(std::move(notify));
}
// Only a full session gives a code here; a join that got no answer leaves 0, so JoinTransport's
// result must be checked first.
int32_t DirectPlaySeam::LastJoinError() { return client_last_error(); }
// Means the sender of the message last taken by ServerReceive, so call it before taking another.
void DirectPlaySeam::DropLastSender() { server_drop_player(server_last_sender()); }
// Keeps the latest recorded reason, even into a later session, until another end replaces it.
std::string DirectPlaySeam::LinkEnd() { return dp_link_end(); }

}  // namespace QV_Net
