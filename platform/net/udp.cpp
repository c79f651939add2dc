// The transport over UDP with ENet: one service thread per endpoint, one
// lock around every ENet call, arrivals copied into the endpoint's inbox.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "net/enet.h"
#include "net/inbox.h"
#include "net/net.h"

namespace net {
namespace {

// Game messages on one channel; the hello and its answer on the other, so
// that nothing a peer says before it is admitted can pass for a message.
enum Channel : uint8_t { kGameChannel = 0, kHelloChannel = 1, kChannelCount = 2 };
// What a peer that closes its end says; a peer that times out says 0.
constexpr enet_uint32 kByeData = 0x51564259;
// Room beyond the admitted clients for peers still saying hello, so that
// one too many hears "session full" rather than nothing.
constexpr size_t kSparePeers = 4;
// ENet assembles nothing larger; a message over kMaxMessageSize cuts the
// peer off as soon as it is whole.
constexpr size_t kEnetPacketLimit = 2 * kMaxMessageSize;
constexpr enet_uint32 kServiceWaitMs = 5;
constexpr auto kJoinWait = std::chrono::milliseconds(3000);

bool StartEnet() {
    static const bool started = enet_initialize() == 0;
    return started;
}

std::string DottedAddress(const ENetAddress& address) {
    // The host is kept in network order: its bytes are the dotted parts.
    const auto* part = reinterpret_cast<const uint8_t*>(&address.host);
    char text[24];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", part[0], part[1], part[2], part[3]);
    return std::string(text).substr(0, kMaxAddressLength);
}

class UdpEndpoint;

// Rides on every packet we send, to tell its owner when ENet lets it go.
struct SendContext {
    UdpEndpoint* owner;
    PeerId peer;
    uint64_t sendId;
};

class UdpEndpoint : public Endpoint {
public:
    UdpEndpoint(ENetHost* host, const AppId& app, size_t noticeCapacity, int clients)
        : host_(host), inbox_(noticeCapacity), app_(app), clients_(clients) {
        host_->maximumPacketSize = kEnetPacketLimit;
    }
    ~UdpEndpoint() override;

    SendResult Send(PeerId peer, const uint8_t* bytes, size_t count, uint64_t sendId) override;
    bool Receive(Message& message) override { return inbox_.TakeMessage(message); }
    bool TakeNotice(Notice& notice) override { return inbox_.TakeNotice(notice); }
    void Drop(PeerId peer) override;

    void StartService() { thread_ = std::thread([this] { Service(); }); }
    // Client: connects to the host and waits for its answer to the hello.
    JoinResult Join(const ENetAddress& address, const JoinOptions& options);

private:
    struct PeerRecord {
        PeerId id;
        ENetPeer* peer;
        bool answered = false;  // host: its hello was answered
        bool admitted = false;
    };
    enum class JoinState { Waiting, Joined, Full, Failed };

    void Service();
    void Handle(const ENetEvent& event);
    void OnReceive(PeerRecord& record, const ENetPacket& packet, uint8_t channel);
    void OnHello(PeerRecord& record, const ENetPacket& packet);
    void OnAnswer(PeerRecord& record, const ENetPacket& packet);
    void OnDisconnect(PeerRecord& record, enet_uint32 data);
    void SendOn(ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& bytes);
    void CutOff(PeerRecord& record);
    void Forget(PeerRecord& record);
    void FlushFailedSends();
    void SetJoinState(JoinState state);
    PeerRecord* Find(PeerId id);
    static void OnPacketFreed(ENetPacket* packet);

    std::mutex enetLock_;  // around every ENet call, and the state below
    ENetHost* host_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool closing_ = false;  // packets freed while closing notify nothing
    Inbox inbox_;
    AppId app_;
    int clients_;
    int admitted_ = 0;
    PeerId nextId_ = kHostPeer + 1;
    std::map<PeerId, PeerRecord> peers_;
    std::vector<Notice> failedSends_;  // told after the end of their connection
    bool isClient_ = false;
    std::string name_;
    std::vector<std::vector<uint8_t>> sentBeforeHello_;

    std::mutex joinLock_;
    std::condition_variable joinChanged_;
    JoinState joinState_ = JoinState::Waiting;
};

UdpEndpoint::~UdpEndpoint() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> hold(enetLock_);
    closing_ = true;
    for (auto& entry : peers_) {
        entry.second.peer->data = nullptr;
        enet_peer_disconnect_now(entry.second.peer, kByeData);
    }
    peers_.clear();
    enet_host_destroy(host_);
}

UdpEndpoint::PeerRecord* UdpEndpoint::Find(PeerId id) {
    auto found = peers_.find(id);
    return found == peers_.end() ? nullptr : &found->second;
}

SendResult UdpEndpoint::Send(PeerId peer, const uint8_t* bytes, size_t count, uint64_t sendId) {
    if (count > kMaxMessageSize)
        return SendResult::TooLarge;
    std::lock_guard<std::mutex> hold(enetLock_);
    PeerRecord* record = Find(peer);
    if (!record || !record->admitted || record->peer->state != ENET_PEER_STATE_CONNECTED)
        return SendResult::NoConnection;
    ENetPacket* packet = enet_packet_create(bytes, count, ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return SendResult::NoConnection;
    packet->userData = new SendContext{this, peer, sendId};
    packet->freeCallback = OnPacketFreed;
    if (enet_peer_send(record->peer, kGameChannel, packet) < 0) {
        delete static_cast<SendContext*>(packet->userData);
        packet->userData = nullptr;
        enet_packet_destroy(packet);
        return SendResult::NoConnection;
    }
    enet_host_flush(host_);
    return SendResult::Sent;
}

void UdpEndpoint::OnPacketFreed(ENetPacket* packet) {
    auto* context = static_cast<SendContext*>(packet->userData);
    if (!context)
        return;
    packet->userData = nullptr;
    UdpEndpoint* owner = context->owner;
    if (!owner->closing_) {
        // ENet marks a packet sent once every peer has acknowledged it; one
        // freed without the mark went down with its connection. ENet frees
        // those before it reports the connection's end, which is told first.
        Notice notice;
        notice.kind = (packet->flags & ENET_PACKET_FLAG_SENT) ? Notice::SendComplete : Notice::SendFailed;
        notice.peer = context->peer;
        notice.sendId = context->sendId;
        if (notice.kind == Notice::SendFailed)
            owner->failedSends_.push_back(std::move(notice));
        else
            owner->inbox_.PushNotice(std::move(notice));
    }
    delete context;
}

void UdpEndpoint::Drop(PeerId peer) {
    std::lock_guard<std::mutex> hold(enetLock_);
    PeerRecord* record = Find(peer);
    if (!record)
        return;
    enet_peer_disconnect_now(record->peer, kByeData);
    Forget(*record);
    FlushFailedSends();
}

void UdpEndpoint::Service() {
    while (!stopping_) {
        // Wait outside the lock, so that sends never wait for the network.
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(host_->socket, &condition, kServiceWaitMs);
        std::lock_guard<std::mutex> hold(enetLock_);
        ENetEvent event;
        while (!stopping_ && enet_host_service(host_, &event, 0) > 0)
            Handle(event);
        FlushFailedSends();
    }
}

void UdpEndpoint::Handle(const ENetEvent& event) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (isClient_) {
            if (PeerRecord* record = Find(kHostPeer)) {
                for (const std::vector<uint8_t>& early : sentBeforeHello_)
                    SendOn(record->peer, kGameChannel, early);
                SendOn(record->peer, kHelloChannel, WriteHello(app_, name_));
            }
        } else {
            const PeerId id = nextId_++;
            PeerRecord& record = peers_.emplace(id, PeerRecord{id, event.peer}).first->second;
            event.peer->data = &record;
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        if (auto* record = static_cast<PeerRecord*>(event.peer->data))
            OnReceive(*record, *event.packet, event.channelID);
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (auto* record = static_cast<PeerRecord*>(event.peer->data))
            OnDisconnect(*record, event.data);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
    FlushFailedSends();
}

void UdpEndpoint::FlushFailedSends() {
    for (Notice& notice : failedSends_)
        inbox_.PushNotice(std::move(notice));
    failedSends_.clear();
}

void UdpEndpoint::OnReceive(PeerRecord& record, const ENetPacket& packet, uint8_t channel) {
    if (channel == kHelloChannel) {
        if (isClient_)
            OnAnswer(record, packet);
        else
            OnHello(record, packet);
        return;
    }
    // Nothing counts from a peer that has not been admitted.
    if (channel != kGameChannel || !record.admitted)
        return;
    if (!inbox_.PushMessage(record.id, packet.data, packet.dataLength))
        CutOff(record);
}

void UdpEndpoint::OnHello(PeerRecord& record, const ENetPacket& packet) {
    if (record.answered)
        return;
    AppId app;
    std::string name;
    if (!ReadHello(packet.data, packet.dataLength, app, name) || app != app_) {
        // Another program, or garbage: no answer at all.
        enet_peer_disconnect_now(record.peer, 0);
        Forget(record);
        return;
    }
    record.answered = true;
    if (admitted_ >= clients_) {
        SendOn(record.peer, kHelloChannel, WriteAnswer(app_, JoinResult::SessionFull));
        enet_peer_disconnect_later(record.peer, 0);
        return;
    }
    record.admitted = true;
    ++admitted_;
    SendOn(record.peer, kHelloChannel, WriteAnswer(app_, JoinResult::Joined));
    Notice notice;
    notice.kind = Notice::Joined;
    notice.peer = record.id;
    notice.name = std::move(name);
    notice.address = DottedAddress(record.peer->address);
    inbox_.PushNotice(std::move(notice));
}

void UdpEndpoint::OnAnswer(PeerRecord& record, const ENetPacket& packet) {
    JoinResult result;
    if (record.admitted || !ReadAnswer(packet.data, packet.dataLength, app_, result))
        return;
    if (result == JoinResult::Joined) {
        record.admitted = true;
        ++admitted_;
        SetJoinState(JoinState::Joined);
    } else {
        SetJoinState(JoinState::Full);
    }
}

void UdpEndpoint::OnDisconnect(PeerRecord& record, enet_uint32 data) {
    if (isClient_)
        SetJoinState(JoinState::Failed);  // only while waiting: see SetJoinState
    if (record.admitted) {
        Notice notice;
        notice.kind = data == kByeData ? Notice::Left : Notice::Lost;
        notice.peer = record.id;
        inbox_.PushNotice(std::move(notice));
    }
    Forget(record);
}

void UdpEndpoint::SendOn(ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& bytes) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(peer, channel, packet) < 0)
        enet_packet_destroy(packet);
    enet_host_flush(host_);
}

void UdpEndpoint::CutOff(PeerRecord& record) {
    enet_peer_disconnect_now(record.peer, 0);
    if (record.admitted) {
        Notice notice;
        notice.kind = Notice::Lost;
        notice.peer = record.id;
        inbox_.PushNotice(std::move(notice));
    }
    Forget(record);
}

void UdpEndpoint::Forget(PeerRecord& record) {
    if (record.admitted)
        --admitted_;
    record.peer->data = nullptr;
    peers_.erase(record.id);
}

void UdpEndpoint::SetJoinState(JoinState state) {
    std::lock_guard<std::mutex> hold(joinLock_);
    // Only the first outcome counts; a later disconnect is a notice.
    if (joinState_ != JoinState::Waiting)
        return;
    joinState_ = state;
    joinChanged_.notify_all();
}

JoinResult UdpEndpoint::Join(const ENetAddress& address, const JoinOptions& options) {
    {
        std::lock_guard<std::mutex> hold(enetLock_);
        isClient_ = true;
        name_ = options.name;
        sentBeforeHello_ = options.sentBeforeHelloForTest;
        ENetPeer* peer = enet_host_connect(host_, &address, kChannelCount, 0);
        if (!peer)
            return JoinResult::NoAnswer;
        PeerRecord& record = peers_.emplace(kHostPeer, PeerRecord{kHostPeer, peer}).first->second;
        peer->data = &record;
    }
    StartService();
    std::unique_lock<std::mutex> wait(joinLock_);
    joinChanged_.wait_for(wait, kJoinWait, [this] { return joinState_ != JoinState::Waiting; });
    switch (joinState_) {
    case JoinState::Joined:
        return JoinResult::Joined;
    case JoinState::Full:
        return JoinResult::SessionFull;
    default:
        return JoinResult::NoAnswer;
    }
}

class UdpNetwork : public Network {
public:
    std::unique_ptr<Endpoint> Host(const HostOptions& options) override {
        if (!StartEnet() || options.clients < 1)
            return nullptr;
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = options.port;
        ENetHost* host =
            enet_host_create(&address, static_cast<size_t>(options.clients) + kSparePeers, kChannelCount, 0, 0);
        if (!host)
            return nullptr;
        auto endpoint = std::make_unique<UdpEndpoint>(host, options.app, options.noticeCapacity, options.clients);
        endpoint->StartService();
        return endpoint;
    }

    std::unique_ptr<Endpoint> Join(const JoinOptions& options, JoinResult& result) override {
        result = JoinResult::NoAnswer;
        if (!StartEnet())
            return nullptr;
        ENetAddress address;
        if (enet_address_set_host(&address, options.address.c_str()) != 0)
            return nullptr;
        address.port = options.port;
        ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        if (!host)
            return nullptr;
        auto endpoint = std::make_unique<UdpEndpoint>(host, options.app, options.noticeCapacity, 1);
        result = endpoint->Join(address, options);
        if (result != JoinResult::Joined)
            return nullptr;
        return endpoint;
    }
};

}  // namespace

Network& Udp() {
    static UdpNetwork network;
    return network;
}

}  // namespace net
