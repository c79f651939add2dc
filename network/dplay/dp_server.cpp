// The session layer's server: hosts the session, keeps the players table,
// sends to every client and confirms each send.
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "network/dplay/directplay.h"
#include "network/dplay/dp_local.h"

namespace {

// Hosts one session over a net endpoint and tracks who is in it and which sends are still
// unconfirmed, all in one shared g_server. server_host opens the endpoint but creates no player:
// the first server_process_messages puts the server's own in slot 0, and Joined notices append
// clients behind it. server_send_all leaves a pending record per client, which a later
// SendComplete notice clears. Callbacks run inside the drain, inside a send that finds no
// connection and inside a player's removal. They may shut the server down, so code after a
// callback must look at g_server afresh.
constexpr int32_t kPlayerTableSize = 8;
constexpr size_t kServerNotifications = 40;
constexpr size_t kMaxSessionName = 255;
// The server's own player; clients get the transport's peer ids, from 1.
constexpr int32_t kServerPlayerId = net::kHostPeer;

struct Server {
    bool created = false;
    bool hosting = false;
    // Set by server_host and cleared by the first drain or by shutdown; until that drain count is
    // 0 and server_players gives an empty list.
    bool ownPlayerToCreate = false;
    std::unique_ptr<net::Endpoint> endpoint;
    DpNotifyCallback notify;
    // Only slots 0 to count - 1 are in use, without gaps. The loops over clients start at slot 1,
    // as slot 0 is filled with the server's own player.
    std::array<DpPlayer, kPlayerTableSize> players{};
    int32_t count = 0;
    int32_t sendCounter = 0;
    std::deque<DpPendingSend> pending;  // newest first
    int32_t lastSender = 0;
};

Server g_server;

void Notify(int32_t type, const void* data) {
    // A copy: the callback may shut the layer down, dropping the stored one.
    const DpNotifyCallback notify = g_server.notify;
    if (notify)
        notify(type, data);
}

bool IsTcpIp(int32_t providerType) { return providerType == 2 || providerType == 3 || providerType == 6; }

int32_t FindPlayer(int32_t id) {
    for (int32_t i = 0; i < g_server.count; ++i)
        if (g_server.players[i].id == id)
            return i;
    return -1;
}

// Closes the gap and keeps the order: with 5 players, removing index 2 moves slots 3 and 4 to 2
// and 3, sets count to 4 and blanks slot 4 for the next join. The index must be below count.
void RemovePlayerAt(int32_t index) {
    std::move(g_server.players.begin() + index + 1, g_server.players.begin() + g_server.count,
              g_server.players.begin() + index);
    --g_server.count;
    g_server.players[g_server.count] = DpPlayer{};
}

void CreatePlayer(int32_t id, const std::string& name, const std::string& address) {
    // A join that finds all 8 slots used is dropped without a log line or a callback.
    if (g_server.count >= kPlayerTableSize)
        return;
    DpPlayer& player = g_server.players[g_server.count];
    player.id = id;
    // The test is on the count, not the id, so the server's own player must be created before the
    // first Joined notice is handled.
    if (g_server.count == 0) {
        // The server's own: named when it hosted.
        g_server.count = 1;
        Notify(kDpServerPlayer, nullptr);
        return;
    }
    dp_local::CopyCut(player.name, name);
    dp_local::CopyCut(player.address, address);
    dp_log("%s joined", player.name);
    ++g_server.count;
    // The callback gets a copy, since it may drop players and so shift the table under a pointer
    // into it. The pointer is good only during the call.
    const DpPlayer copy = player;
    Notify(kDpClientJoined, &copy);
}

// Records of the player's sends older than the given one are dropped
// unannounced.
void ForgetSendsBefore(int32_t playerId, int64_t newest) {
    // With sends 5, 8 and 11 pending for one player, a confirmation of 8 removes 5 here; 11 stays,
    // and so do other players' records.
    std::erase_if(g_server.pending, [playerId, newest](const DpPendingSend& p) {
        return p.playerId == playerId && p.sendId < newest;
    });
}

void SendComplete(uint64_t sendId, bool confirmed) {
    auto record = std::find_if(g_server.pending.begin(), g_server.pending.end(),
                               [sendId](const DpPendingSend& p) { return static_cast<uint64_t>(p.sendId) == sendId; });
    if (!confirmed) {
        // The player of that send leaves the table; the send's record stays
        // and is named at shutdown with the others never confirmed.
        dp_log("send_complete : failed");
        if (record == g_server.pending.end())
            return;
        const int32_t index = FindPlayer(record->playerId);
        // Index 0 is the server's own player and -1 one already gone; neither is removed. No
        // callback tells of this removal.
        if (index > 0)
            RemovePlayerAt(index);
        return;
    }
    if (record == g_server.pending.end())
        return;
    // Copied before the erase, which ends the record's life; the id, the player and the callback's
    // data are all needed after it.
    const DpPendingSend copy = *record;
    g_server.pending.erase(record);
    // Sends arrive in order: the player has every older one too, even when
    // its confirmation found the notification queue full.
    ForgetSendsBefore(copy.playerId, copy.sendId);
    Notify(kDpSendComplete, &copy);
}

}  // namespace

bool dp_local::ServerHosting() { return g_server.hosting; }

bool server_host(const char* playerName, const DpSettings& settings, int32_t maxPlayers, const char* sessionName,
                 DpNotifyCallback callback) {
    g_server.notify = std::move(callback);
    // Set before the checks because server_shutdown returns at once when it is false; the failure
    // paths rely on it to drop the callback again.
    g_server.created = true;
    const bool named = !sessionName || std::strlen(sessionName) <= kMaxSessionName;
    if (!dp_local::Started() || !IsTcpIp(settings.providerType) || maxPlayers < 2 || !named) {
        server_shutdown();
        return false;
    }
    net::HostOptions options;
    options.port = static_cast<uint16_t>(settings.port);
    // The server takes one place itself: 4 players leave room for 3 clients, and 12 are cut to 8,
    // leaving 7.
    options.clients = std::min(maxPlayers, kPlayerTableSize) - 1;
    options.app = dp_local::AppId();
    options.noticeCapacity = kServerNotifications;
    g_server.endpoint = dp_local::Network().Host(options);
    if (!g_server.endpoint) {
        server_shutdown();
        return false;
    }
    g_server.players = {};
    g_server.count = 0;
    // Must follow the clearing of the table. CreatePlayer later fills in slot 0's id and leaves
    // this name alone.
    dp_local::CopyCut(g_server.players[0].name, playerName ? playerName : "");
    // Its creation is told at the next drain, as the first notification.
    g_server.ownPlayerToCreate = true;
    g_server.hosting = true;
    return true;
}

bool server_send_all(const uint8_t* bytes, int32_t count) {
    uint8_t padded[dp_local::kLeastSend] = {};
    if (!dp_local::PadShortSend(bytes, count, padded))
        return false;
    // With no clients there is nothing to send, which counts as success.
    if (g_server.count < 2)
        return true;
    for (int32_t i = 1; i < g_server.count; ++i) {
        // Reading the first byte is sound even for a count of 0: PadShortSend has by then pointed
        // bytes at the 8-byte padded copy. The counter is not reset between sessions.
        const DpPendingSend record{g_server.sendCounter++, g_server.players[i].id, bytes[0]};
        g_server.pending.push_front(record);
        const net::SendResult result =
            g_server.endpoint ? g_server.endpoint->Send(record.playerId, bytes, static_cast<size_t>(count),
                                                        static_cast<uint64_t>(static_cast<uint32_t>(record.sendId)))
                              : net::SendResult::NoConnection;
        if (result == net::SendResult::NoConnection) {
            dp_local::SetLinkEnd(dp_local::kLinkNone);
            Notify(kDpConnectionLost, nullptr);
            return false;
        }
        // The first send that fails ends the loop, so clients in earlier slots have been sent the
        // message and those in later slots have not.
        if (result != net::SendResult::Sent)
            return false;
    }
    return true;
}

bool server_receive(std::vector<uint8_t>& bytes) {
    net::Message message;
    if (!g_server.endpoint || !g_server.endpoint->Receive(message))
        return false;
    // Kept for server_drop_player's caller, who must ask before the next message taken overwrites
    // it.
    g_server.lastSender = message.peer;
    bytes = std::move(message.bytes);
    return true;
}

// True from the start of server_host, whereas ServerHosting turns true only once the endpoint is
// open.
bool server_is_active() { return g_server.created; }

void server_process_messages() {
    if (g_server.ownPlayerToCreate) {
        // Cleared before the callback runs, so that a drain started from inside it does not create
        // the player twice.
        g_server.ownPlayerToCreate = false;
        CreatePlayer(kServerPlayerId, "", "");
    }
    net::Notice notice;
    // The endpoint is tested on every turn because a callback in the loop may have shut the server
    // down and reset it.
    while (g_server.endpoint && g_server.endpoint->TakeNotice(notice)) {
        switch (notice.kind) {
        case net::Notice::Joined:
            CreatePlayer(notice.peer, notice.name, notice.address);
            break;
        case net::Notice::Left:
            dp_local::SetLinkEnd(dp_local::kLinkClosed);
            server_destroy_player(notice.peer);
            break;
        case net::Notice::Lost:
            // Gone without a word (killed, or cut off): the host lobby,
            // which waits on for one that leaves, is told as well.
            dp_local::SetLinkEnd(dp_local::kLinkSilent);
            server_destroy_player(notice.peer);
            // The callback for the player's leaving may already have ended the session; the loss
            // is then not told.
            if (g_server.created)
                Notify(kDpConnectionLost, nullptr);
            break;
        case net::Notice::SendComplete:
        case net::Notice::SendFailed:
            SendComplete(notice.sendId, notice.kind == net::Notice::SendComplete);
            break;
        }
    }
}

void server_destroy_player(int32_t playerId) {
    const int32_t index = FindPlayer(playerId);
    if (index < 0) {
        dp_log("server_destroy_player : player not found");
        return;
    }
    dp_log("%s left", g_server.players[index].name);
    // Copied before the removal, which overwrites or blanks the slot.
    const DpPlayer copy = g_server.players[index];
    RemovePlayerAt(index);
    Notify(kDpPlayerLeft, &copy);
}

int32_t server_last_sender() { return g_server.lastSender; }

void server_drop_player(int32_t playerId) {
    // Refuses an unknown id (-1) as well as the server's own player in slot 0.
    if (FindPlayer(playerId) <= 0)
        return;
    if (g_server.endpoint)
        g_server.endpoint->Drop(playerId);
    server_destroy_player(playerId);
}

void server_shutdown() {
    if (!g_server.created)
        return;
    // Clients are dropped while count and the endpoint still stand; both are cleared right after.
    if (g_server.endpoint)
        for (int32_t i = 1; i < g_server.count; ++i)
            g_server.endpoint->Drop(g_server.players[i].id);
    g_server.count = 0;
    g_server.endpoint.reset();
    // The callback goes without being called, so a shutdown tells the game nothing. The table
    // keeps its old entries, hidden by the count of 0, until the next server_host blanks it.
    g_server.notify = nullptr;
    for (const DpPendingSend& record : g_server.pending)
        dp_log("server_shutdown : send id : %d", record.sendId);
    g_server.pending.clear();
    g_server.ownPlayerToCreate = false;
    g_server.hosting = false;
    g_server.created = false;
}

int32_t server_unconfirmed_sends() { return static_cast<int32_t>(g_server.pending.size()); }

std::vector<DpPlayer> server_players() {
    return std::vector<DpPlayer>(g_server.players.begin(), g_server.players.begin() + g_server.count);
}
