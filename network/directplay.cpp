// The session layer: no network game until the transport is built.
#include "network/directplay.h"

void dp_process_messages() {
    // stand-in: no session layer, so no notifications arrive.
}

bool dp_is_host() {
    // stand-in: no session layer; this machine counts as the host.
    return true;
}

bool dp_is_network_game() {
    // stand-in: no session layer, so no network game is ever up.
    return false;
}

bool dp_startup() {
    // stand-in: no session layer, so none starts.
    return false;
}

void dp_shutdown() {
    // stand-in: no session layer, so nothing to close.
}

bool server_send_all(const uint8_t*, int32_t) {
    // stand-in: no players connected; a send to nobody succeeds.
    return true;
}

bool client_send(const uint8_t*, int32_t) {
    // stand-in: no session layer, so no host to send to.
    return false;
}

bool server_receive(std::vector<uint8_t>&) {
    // stand-in: no session layer, so nothing is received.
    return false;
}

bool client_receive(std::vector<uint8_t>&) {
    // stand-in: no session layer, so nothing is received.
    return false;
}
