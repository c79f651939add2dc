#pragma once
// What the parts of the session layer share.
#include <cstdint>
#include <string_view>

#include "net/net.h"

namespace dp_local {

// The transport in use.
net::Network& Network();
// Set by dp_startup: the TCP/IP provider was found.
bool Started();
// This game's sessions; hosts of other programs are not joined.
const net::AppId& AppId();
// Copies text into a fixed field, cut to fit with its terminator.
template <size_t N>
void CopyCut(char (&field)[N], std::string_view text) {
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, length);
    field[length] = '\0';
}

}  // namespace dp_local

namespace dp_local {

// A session is hosted / the client is connected.
bool ServerHosting();
bool ClientConnected();
// Remembers why a connection went (dp_link_end).
void SetLinkEnd(const char* why);
constexpr const char* kLinkClosed = "the other machine closed its end";
constexpr const char* kLinkSilent = "the other machine went silent for 15 s, or gave this one up";
constexpr const char* kLinkUnacknowledged = "the other machine never acknowledged a message";
constexpr const char* kLinkNone = "a send found no connection";
// Sends shorter than this go out padded to it: DirectPlay's least message.
constexpr int32_t kLeastSend = 8;
// Points bytes and count at a copy padded to kLeastSend when shorter; false
// for a negative count or no bytes.
bool PadShortSend(const uint8_t*& bytes, int32_t& count, uint8_t (&padded)[kLeastSend]);

}  // namespace dp_local
