#pragma once
// The session layer as the game calls it: start-up and its log, a server
// that hosts a two-player session, a client that joins one, guaranteed
// sends, receive queues, and notifications handled on the game thread.
//
// The transport beneath (platform/net) copies arrivals into its queues on
// its own thread; everything here runs on the game thread. The server's
// notifications reach its callback in dp_process_messages; a send that
// finds no connection calls the callback with type 3 from inside the send.
#include <cstdint>
#include <functional>
#include <vector>

namespace net {
class Network;
}

// DirectPlay's result for a join refused because the session is full.
constexpr int32_t DPNERR_SESSIONFULL = static_cast<int32_t>(0x80158610u);
constexpr int32_t kDpGamePort = 1944;
// TCP/IP: the one provider the game uses.
constexpr int32_t kDpProviderTcpIp = 2;

// What a session is hosted or joined with.
struct DpSettings {
    int32_t providerType = kDpProviderTcpIp;
    int32_t adapter = 1;
    char ipAddress[16] = {};
    int32_t port = kDpGamePort;
};

// A player of the server's table: entry 0 is the server's own.
struct DpPlayer {
    int32_t id = 0;
    char name[256] = {};
    char address[16] = {};  // dotted IPv4
};

// A guaranteed send of the server not yet confirmed.
struct DpPendingSend {
    int32_t sendId = 0;
    int32_t playerId = 0;
    uint8_t firstByte = 0;
};

// The types a notification callback gets, with its data.
enum DpNotification : int32_t {
    kDpClientJoined = 0,    // DpPlayer (server only)
    kDpServerPlayer = 1,    // none (server only)
    kDpPlayerLeft = 2,      // DpPlayer (server only)
    kDpConnectionLost = 3,  // none: a send found no connection
    kDpSendComplete = 4,    // DpPendingSend on the server, none on the client
};
using DpNotifyCallback = std::function<void(int32_t type, const void* data)>;

// Deletes "dp_log.txt", logs the start and the provider found; true.
bool dp_startup();
// Shuts the server and the client down and logs the end.
void dp_shutdown();
// Handles the server's notifications, then the client's.
void dp_process_messages();
// True while the server exists.
bool dp_is_host();
// The server is hosting, or (without a server) the client is connected.
bool dp_is_network_game();
// One line "DP: " + the formatted text (cut at 4,095 characters) appended to
// "dp_log.txt" in the working folder. Texts from outside go in as arguments.
void dp_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Joins the session at the address, waiting about 3 s for an answer and up
// to 15 s for the join to go through on a lossy link; false when refused
// (client_last_error: DPNERR_SESSIONFULL) or unanswered (0).
bool client_connect(const char* playerName, const char* address, int32_t port);
// Guaranteed send to the host; under 8 bytes goes out padded to 8.
bool client_send(const uint8_t* bytes, int32_t count);
// The oldest received message; false when none waits.
bool client_receive(std::vector<uint8_t>& bytes);
// The error of the latest connect attempt; 0 when it was not refused.
int32_t client_last_error();
void client_set_notify_callback(DpNotifyCallback callback);
void client_process_messages();
void client_shutdown();

// Hosts a session for maxPlayers (the server's own player included); the
// callback gets the server's notifications.
bool server_host(const char* playerName, const DpSettings& settings, int32_t maxPlayers, const char* sessionName,
                 DpNotifyCallback callback);
// Guaranteed send to every client of the table; true with none.
bool server_send_all(const uint8_t* bytes, int32_t count);
bool server_receive(std::vector<uint8_t>& bytes);
bool server_is_active();
void server_process_messages();
// Takes the player out of the table, telling the callback; logs when no
// such player is in it. Records of its unconfirmed sends are dropped.
void server_destroy_player(int32_t playerId);
// The sender of the message server_receive took last.
int32_t server_last_sender();
// Closes a client's connection (it sees the session end) and takes it out
// of the table as above; nothing for the server's own or an unknown player.
void server_drop_player(int32_t playerId);
// Ends the session; unconfirmed sends are logged, newest first.
void server_shutdown();

// Sends not yet confirmed (nor gone with their player).
int32_t server_unconfirmed_sends();

// The players table as it stands (entry 0 first).
std::vector<DpPlayer> server_players();

// Why the transport last let a connection go (a peer closed its end, went
// silent, or a send found none), for the log of the session it ends; empty
// until one has gone. Set before the callback hears of it.
const char* dp_link_end();

// Tests: the transport beneath; null for UDP.
void dp_set_network_for_test(net::Network* network);
