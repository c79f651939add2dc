// The session layer's client: joins a host, sends to it, takes what it
// sent, and handles the confirmations of its sends.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "network/dplay/directplay.h"
#include "network/dplay/dp_local.h"
#include "net/testing.h"

namespace {

// Notifications a client keeps waiting for the game thread.
constexpr size_t kClientNotifications = 32;

struct Client {
    bool created = false;
    bool connected = false;
    std::unique_ptr<net::Endpoint> endpoint;
    int32_t lastError = 0;
    DpNotifyCallback notify;
    // What the host sent before it went, still to be taken while the loss
    // is being told.
    std::deque<std::vector<uint8_t>> leftovers;
};

Client g_client;

void Notify(int32_t type) {
    // A copy: the callback may shut the layer down, dropping the stored one.
    const DpNotifyCallback notify = g_client.notify;
    if (notify)
        notify(type, nullptr);
}

// QOVA_NET_LOSS=PERCENT,MS: tests run the session through a link that
// loses that share of the datagrams each way and delays the rest.
std::shared_ptr<const net::TestLink> LossyFromEnvironment() {
    const char* text = std::getenv("QOVA_NET_LOSS");
    int percent = 0, delayMs = 0;
    if (!text || std::sscanf(text, "%d,%d", &percent, &delayMs) != 2 || percent < 0 || percent >= 100 ||
        delayMs < 0 || delayMs > 10000)
        return nullptr;
    auto link = std::make_shared<net::TestLink>();
    link->lossy.loss = percent / 100.0;
    link->lossy.delayMs = delayMs;
    return link;
}

}  // namespace

bool dp_local::ClientConnected() { return g_client.connected; }

bool client_connect(const char* playerName, const char* address, int32_t port) {
    if (!dp_local::Started())
        return false;
    g_client.lastError = 0;
    g_client.created = true;
    g_client.connected = false;
    g_client.endpoint.reset();
    g_client.leftovers.clear();

    DpSettings settings;
    dp_local::CopyCut(settings.ipAddress, address ? address : "");
    settings.port = port;
    net::JoinOptions options;
    options.address = settings.ipAddress;
    options.port = static_cast<uint16_t>(settings.port);
    options.app = dp_local::AppId();
    options.name = playerName ? playerName : "";
    options.noticeCapacity = kClientNotifications;
    options.forTest = LossyFromEnvironment();
    net::JoinResult result = net::JoinResult::NoAnswer;
    g_client.endpoint = dp_local::Network().Join(options, result);
    if (result == net::JoinResult::SessionFull)
        g_client.lastError = DPNERR_SESSIONFULL;
    g_client.connected = g_client.endpoint != nullptr;
    return g_client.connected;
}

bool client_send(const uint8_t* bytes, int32_t count) {
    uint8_t padded[dp_local::kLeastSend] = {};
    if (!dp_local::PadShortSend(bytes, count, padded))
        return false;
    const net::SendResult result =
        g_client.endpoint ? g_client.endpoint->Send(net::kHostPeer, bytes, static_cast<size_t>(count), 0)
                          : net::SendResult::NoConnection;
    if (result == net::SendResult::NoConnection) {
        dp_local::SetLinkEnd(dp_local::kLinkNone);
        Notify(kDpConnectionLost);
        return false;
    }
    return result == net::SendResult::Sent;
}

bool client_receive(std::vector<uint8_t>& bytes) {
    if (!g_client.leftovers.empty()) {
        bytes = std::move(g_client.leftovers.front());
        g_client.leftovers.pop_front();
        return true;
    }
    net::Message message;
    if (!g_client.endpoint || !g_client.endpoint->Receive(message))
        return false;
    bytes = std::move(message.bytes);
    return true;
}

int32_t client_last_error() { return g_client.lastError; }

void client_set_notify_callback(DpNotifyCallback callback) { g_client.notify = std::move(callback); }

void client_process_messages() {
    net::Notice notice;
    while (g_client.endpoint && g_client.endpoint->TakeNotice(notice)) {
        switch (notice.kind) {
        case net::Notice::SendComplete:
            Notify(kDpSendComplete);
            break;
        case net::Notice::SendFailed:
        case net::Notice::Left:
        case net::Notice::Lost: {
            // The host is gone, or a send it never confirmed cut us off:
            // told at once, so that no one waits for a frame that cannot
            // come. The endpoint goes first (the callback may shut down);
            // what arrived before stays receivable, and the session counts
            // as up, until the callback returns.
            net::Message message;
            while (g_client.endpoint->Receive(message))
                g_client.leftovers.push_back(std::move(message.bytes));
            g_client.endpoint.reset();
            dp_local::SetLinkEnd(notice.kind == net::Notice::Left   ? dp_local::kLinkClosed
                                 : notice.kind == net::Notice::Lost ? dp_local::kLinkSilent
                                                                    : dp_local::kLinkUnacknowledged);
            Notify(kDpConnectionLost);
            g_client.connected = false;
            g_client.leftovers.clear();
            return;
        }
        case net::Notice::Joined:
            break;
        }
    }
}

void client_shutdown() {
    g_client.endpoint.reset();
    g_client.leftovers.clear();
    g_client.connected = false;
    g_client.created = false;
}
