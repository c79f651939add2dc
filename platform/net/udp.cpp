// The endpoint over UDP with ENet: one service thread per endpoint, one
// lock around every ENet call, arrivals copied into the endpoint's inbox;
// the join's challenge and its bounds on the host. Its datagrams are
// sealed by datagram.h; tests' links pass relay.h.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "net/challenge.h"
#include "net/datagram.h"
#include "net/enet.h"
#include "net/inbox.h"
#include "net/net.h"
#include "net/relay.h"
#include "net/testing.h"

namespace net {
namespace {

// Game messages on one channel; the hello and its answer on the other, so
// that nothing a peer says before it is admitted can pass for a message.
enum Channel : uint8_t { kGameChannel = 0, kHelloChannel = 1, kChannelCount = 2 };
// What a peer that closes its end says; a peer that times out says 0.
constexpr enet_uint32 kByeData = 0x51564259;
// Room beyond the admitted clients for peers still saying hello, so that
// one too many hears "session full" rather than nothing, and so that
// strangers who never say hello do not keep a real client out meanwhile.
constexpr size_t kSparePeers = 16;
// A source whose connections went without a hello this often lately keeps
// only its newest one waiting; it is slowed, not barred, since a forged
// source may be a real client's address.
constexpr int kStrikesToSlow = 2;
constexpr auto kStrikeMemory = std::chrono::seconds(60);
// ENet assembles nothing larger; a message over kMaxMessageSize cuts the
// peer off as soon as it is whole.
constexpr size_t kEnetPacketLimit = 2 * kMaxMessageSize;
constexpr enet_uint32 kServiceWaitMs = 5;
// How long a closing endpoint waits for its peers to acknowledge its bye.
constexpr int kByeWaitMs = 2000;
// A joiner asks for its challenge again until the answer comes.
constexpr auto kChallengeResend = std::chrono::milliseconds(200);
// A cookie holds for its period and the next.
constexpr auto kCookiePeriod = std::chrono::seconds(20);
// How long a joiner's connection request waits behind its key.
constexpr auto kKeyHeadStart = std::chrono::milliseconds(20);
// Joiner keys a source may have waiting for their connection requests.
constexpr size_t kJoinerKeysPerSource = 4;
// A peer that has acknowledged nothing for kLostAfterMs is lost, however
// lossy the link: a retry goes at least every kRetryCapMs (or two round
// trips), where ENet would wait twice as long after each.
constexpr enet_uint32 kRetryCapMs = 500;
// A peer whose connection this end ended is told at once (or once it has
// acknowledged what was sent before), then again at this pace for a
// while, and a few times more when this end closes, as nothing is said
// after that: a lost datagram, or a peer stopped meanwhile, need not wait
// out its own time-out.
constexpr auto kDropRetell = std::chrono::milliseconds(250);
constexpr int kDropTellings = 8;
constexpr int kClosingTellings = 3;
// A peer that has not said hello by then loses its slot. A real client
// says it the moment it is connected, but a lossy link may hold up the
// connection and the hello as long as it may hold up anything else.
constexpr auto kHelloWait = std::chrono::milliseconds(kLostAfterMs);
// A host that has not answered the challenge by then is not there. One
// that has may take as long to admit us as the link lets it.
constexpr auto kAnswerWait = std::chrono::milliseconds(3000);
constexpr auto kJoinWait = std::chrono::milliseconds(kLostAfterMs);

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
int InterceptDatagram(ENetHost* host, ENetEvent* event);
enet_uint32 EnetDatagramMac(const ENetBuffer* buffers, size_t count);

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
        // A datagram of a connection grows by its counter: room for it
        // within the size ENet would send.
        host_->mtu -= kCounterSize;
        host_->intercept = InterceptDatagram;
        host_->checksum = EnetDatagramMac;
    }
    ~UdpEndpoint() override;

    SendResult Send(PeerId peer, const uint8_t* bytes, size_t count, uint64_t sendId) override;
    bool Receive(Message& message) override { return inbox_.TakeMessage(message); }
    bool TakeNotice(Notice& notice) override { return inbox_.TakeNotice(notice); }
    void Drop(PeerId peer) override;

    void StartService() { thread_ = std::thread([this] { Service(); }); }
    // Every datagram, before ENet reads it; true when it goes no further.
    bool Intercept(const ENetAddress& from, const uint8_t* bytes, size_t count);
    // The MAC ENet puts in the MAC field of a datagram it sends (whose
    // counter it adds), or compares with the one a datagram it takes
    // carries.
    enet_uint32 DatagramMac(const ENetBuffer* buffers, size_t count);
    // Client: connects to the host and waits for its answer to the hello.
    JoinResult Join(const ENetAddress& address, const JoinOptions& options);

private:
    struct PeerRecord {
        PeerId id;
        ENetPeer* peer;
        bool answered = false;  // host: its hello was answered
        bool admitted = false;
        // The session's keys and where the peer is, to tell it of a drop
        // after ENet has forgotten it.
        SessionKeys keys{};
        ENetAddress address{};
    };
    // A peer whose connection this end ended, still to be told so: once it
    // has acknowledged what was sent before the bye (while byePeer, with
    // that connection's id, still waits to say the bye), so that the word
    // never overtakes it.
    struct Dropped {
        ENetAddress address;
        SessionKey sendKey;
        bool lost;
        int tellingsLeft;
        std::chrono::steady_clock::time_point next;
        const ENetPeer* byePeer = nullptr;
        enet_uint32 byeConnectId = 0;
    };
    enum class JoinState { Waiting, Joined, Full, Failed };
    // A peer's word that it ended our connection: lost or left.
    struct DropNoticed {
        PeerId peer;
        bool lost;
    };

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
    // Host: frees the slots of peers that have not said hello in time.
    void ExpireStrangers();
    // Host: whether a datagram to no peer is a connection request with the
    // cookie of its source, whose key came before; the connection's id and
    // the session's keys. ENet takes nothing else from no peer.
    bool CarriesCookie(const ENetAddress& from, const uint8_t* bytes, size_t count, enet_uint32& connectId,
                       SessionKeys& keys) const;
    // Host: whether the cookie is the source's for this public key, now or
    // in the period before.
    bool CookieHolds(const ENetAddress& from, uint32_t cookie, const PublicKey& joiner) const;
    // Host: a joiner's key said with its cookie, kept to wait its source's
    // turn for the exchange when it passes the cheap refusals (JoinBudget).
    void OfferJoinerKey(const ENetAddress& from, uint32_t cookie, const PublicKey& joiner);
    // Host: makes the session's keys of the joiners whose turn it is,
    // outside the lock every send takes, and keeps them.
    void MakeJoinerKeys();
    // Host: a connection request with its cookie finds the table full: the
    // oldest peer not yet admitted gives up its slot, so that no one who
    // merely fills the table keeps a real join waiting.
    void MakeRoomFor(const ENetAddress& from, enet_uint32 connectId);
    void ForgetStaleJoinerKeys();
    // Client: asks for the challenge again, or connects once it came;
    // says its key again until the host answers the connection.
    void Challenge();
    // A datagram outside the session protocol.
    void SendOutside(const ENetAddress& to, const std::vector<uint8_t>& bytes);
    // Retries of unacknowledged sends at least every kRetryCapMs.
    void CapRetries();
    void SetTimeouts(ENetPeer* peer) const { enet_peer_timeout(peer, 0, lostAfterMs_, lostAfterMs_); }
    // Tells the peer its connection was ended, now (or once it has
    // acknowledged what was sent, when afterBye) and later.
    void TellDropped(const PeerRecord& record, bool lost, bool afterBye = false);
    void RetellDrops(bool all);
    // Peers said they ended our connections.
    void EndNoticedDrops();
    static uint64_t CookiePeriod() {
        return static_cast<uint64_t>(Clock::now().time_since_epoch() / kCookiePeriod);
    }
    void SetJoinState(JoinState state);
    PeerRecord* Find(PeerId id);
    static void OnPacketFreed(ENetPacket* packet);

    std::mutex enetLock_;  // around every ENet call, and the state below
    ENetHost* host_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool closing_ = false;  // packets freed while closing notify nothing
    std::chrono::steady_clock::time_point nextChores_;
    Inbox inbox_;
    AppId app_;
    int clients_;
    int admitted_ = 0;
    enet_uint32 lostAfterMs_ = kLostAfterMs;
    std::shared_ptr<const std::atomic<bool>> pausedForTest_;
    std::vector<Dropped> dropped_;
    std::vector<DropNoticed> dropsNoticed_;
    PeerId nextId_ = kHostPeer + 1;
    std::map<PeerId, PeerRecord> peers_;
    std::vector<Notice> failedSends_;  // told after the end of their connection
    bool isClient_ = false;
    std::string name_;
    std::vector<std::vector<uint8_t>> sentBeforeHello_;

    std::mutex joinLock_;
    std::condition_variable joinChanged_;
    JoinState joinState_ = JoinState::Waiting;
    bool hostAnswered_ = false;  // the challenge's answer came

    using Clock = std::chrono::steady_clock;
    // Host: when each peer not yet admitted was first seen.
    std::map<ENetPeer*, Clock::time_point> strangers_;
    struct Strikes {
        int count = 0;
        Clock::time_point last;
    };
    std::map<enet_uint32, Strikes> strikes_;  // by source address
    ChallengeKey key_ = NewChallengeKey();
    // This end's key pair: the host's for the endpoint's life, the
    // joiner's for its join.
    KeyPair keyPair_ = NewKeyPair();
    // Host: the session's keys of each joiner that said its key with its
    // cookie, by source and cookie, until its cookie is out of date.
    struct JoinerKey {
        PublicKey publicKey;
        SessionKeys keys{};
        Clock::time_point taken;
    };
    std::map<std::tuple<enet_uint32, enet_uint16, uint32_t>, JoinerKey> joinerKeys_;
    // Host: each source's newest key waiting its turn for the exchange, and
    // what each source and all of them together may still have exchanged.
    struct OfferedKey {
        ENetAddress from;
        uint32_t cookie;
        PublicKey joiner;
    };
    std::map<enet_uint32, OfferedKey> offered_;
    JoinBudget budget_;
    std::shared_ptr<KeyExchanges> exchangesForTest_;
    // The keys, counters and windows of this end's connections.
    DatagramSeals seals_{app_};
    // Client: where it joins, and its challenge until it connects.
    ENetAddress target_{};
    bool challenging_ = false;
    bool cookieArrived_ = false;
    bool keySaid_ = false;
    uint32_t cookie_ = 0;
    SessionKeys joinKeys_;
    Clock::time_point nextChallenge_;
    std::shared_ptr<ForgedDatagrams> forgedForTest_;

    // Tests: the relay every datagram of a client passes through.
    std::unique_ptr<LossyRelay> relay_;

public:
    void SetRelay(std::unique_ptr<LossyRelay> relay, std::shared_ptr<ForgedDatagrams> forged) {
        relay_ = std::move(relay);
        forgedForTest_ = std::move(forged);
    }
    void SetForTest(const TestLink& link) {
        lostAfterMs_ = static_cast<enet_uint32>(std::max(link.lostAfterMs, 1));
        pausedForTest_ = link.paused;
        exchangesForTest_ = link.exchanges;
    }
};

// The endpoint whose ENet host this thread is servicing, for the
// intercept, which ENet calls with the host alone.
thread_local UdpEndpoint* t_servicing = nullptr;

int InterceptDatagram(ENetHost* host, ENetEvent*) {
    return t_servicing && t_servicing->Intercept(host->receivedAddress, host->receivedData, host->receivedDataLength)
               ? 1
               : 0;
}

enet_uint32 EnetDatagramMac(const ENetBuffer* buffers, size_t count) {
    // Outside an endpoint's call no key is known: a MAC that holds nothing.
    return t_servicing ? t_servicing->DatagramMac(buffers, count) : 0;
}

struct Servicing {
    UdpEndpoint* outer = t_servicing;
    explicit Servicing(UdpEndpoint* endpoint) { t_servicing = endpoint; }
    ~Servicing() { t_servicing = outer; }
    Servicing(const Servicing&) = delete;
    Servicing& operator=(const Servicing&) = delete;
};

UdpEndpoint::~UdpEndpoint() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> hold(enetLock_);
    const Servicing servicing(this);
    closing_ = true;
    // A bye sent once is lost with the datagram that carries it, and the
    // other side then waits out its time-out: each peer is asked to
    // acknowledge it, for a moment, before the connection is cut, and is
    // told of the end besides, as a peer dropped is (Drop). Peers dropped
    // before are still closing.
    for (auto& entry : peers_) {
        PeerRecord& record = entry.second;
        record.peer->data = nullptr;
        if (record.peer->state != ENET_PEER_STATE_CONNECTED)
            continue;
        enet_peer_disconnect_later(record.peer, kByeData);
        if (record.admitted)
            TellDropped(record, false, true);
    }
    peers_.clear();
    const auto closing = [this] {
        return std::any_of(host_->peers, host_->peers + host_->peerCount, [](const ENetPeer& peer) {
            return peer.state == ENET_PEER_STATE_DISCONNECT_LATER || peer.state == ENET_PEER_STATE_DISCONNECTING;
        });
    };
    const auto deadline = Clock::now() + std::chrono::milliseconds(kByeWaitMs);
    ENetEvent event;
    while (closing() && Clock::now() < deadline) {
        if (enet_host_service(host_, &event, kServiceWaitMs) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        RetellDrops(false);
        CapRetries();
    }
    for (size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_disconnect_now(&host_->peers[i], kByeData);
    for (int i = 0; i < kClosingTellings; ++i)
        RetellDrops(true);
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
    const Servicing servicing(this);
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
    const Servicing servicing(this);
    PeerRecord* record = Find(peer);
    if (!record)
        return;
    // The bye follows what was sent before, once the peer has it: a bye
    // taken with it in one pass would make ENet drop it unread. So does our
    // word of the drop: the peer that took it would drop what is still to
    // come again.
    enet_peer_disconnect_later(record->peer, kByeData);
    enet_host_flush(host_);
    TellDropped(*record, false, true);
    Forget(*record);
    FlushFailedSends();
}

void UdpEndpoint::Service() {
    const Servicing servicing(this);
    while (!stopping_) {
        if (pausedForTest_ && *pausedForTest_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kServiceWaitMs));
            continue;
        }
        // Wait outside the lock, so that sends never wait for the network.
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(host_->socket, &condition, kServiceWaitMs);
        {
            std::lock_guard<std::mutex> hold(enetLock_);
            ENetEvent event;
            while (!stopping_ && enet_host_service(host_, &event, 0) > 0)
                Handle(event);
            FlushFailedSends();
            EndNoticedDrops();
            RetellDrops(false);
            if (isClient_)
                Challenge();
            // The rest once a wait at most: a flood of datagrams wakes this
            // thread for each, and must cost no more than taking them.
            if (const Clock::time_point now = Clock::now(); now >= nextChores_) {
                nextChores_ = now + std::chrono::milliseconds(kServiceWaitMs);
                if (!isClient_) {
                    ExpireStrangers();
                    ForgetStaleJoinerKeys();
                }
                seals_.ForgetStale(*host_);
                CapRetries();
            }
        }
        MakeJoinerKeys();
    }
}

bool UdpEndpoint::Intercept(const ENetAddress& from, const uint8_t* bytes, size_t count) {
    if (LooksLikeDropNotice(bytes, count, app_)) {
        // Only from where the peer is, under its key, for a live session.
        bool lost = false;
        for (const auto& [id, record] : peers_)
            if (record.admitted && record.address.host == from.host && record.address.port == from.port &&
                ReadDropNotice(bytes, count, app_, record.keys.receive, lost))
                dropsNoticed_.push_back({id, lost});
        return true;
    }
    uint32_t cookie = 0;
    PublicKey publicKey{};
    if (isClient_) {
        if (ReadChallengeAnswer(bytes, count, app_, cookie, publicKey)) {
            if (challenging_ && !cookieArrived_ && from.host == target_.host && from.port == target_.port &&
                JoinerSessionKeys(keyPair_, publicKey, joinKeys_)) {
                cookie_ = cookie;
                cookieArrived_ = true;
                std::lock_guard<std::mutex> hold(joinLock_);
                hostAnswered_ = true;
                joinChanged_.notify_all();
            }
            return true;
        }
    } else if (ReadChallengeRequest(bytes, count, app_, publicKey)) {
        // Stateless: the answer is all the host does for it.
        SendOutside(from, WriteChallengeAnswer(app_, MakeCookie(key_, from.host, from.port, publicKey, CookiePeriod()),
                                               keyPair_.publicKey));
        return true;
    } else if (ReadJoinerKey(bytes, count, app_, cookie, publicKey)) {
        OfferJoinerKey(from, cookie, publicKey);
        return true;
    }
    if (!MacFieldAt(bytes, count))
        return true;
    const auto header = static_cast<enet_uint16>((bytes[0] << 8) | bytes[1]);
    // Nothing here is ever compressed.
    if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return true;
    const enet_uint16 peerId = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        enet_uint32 connectId = 0;
        SessionKeys keys{};
        if (isClient_ || !seals_.Open(*host_, 0) || !CarriesCookie(from, bytes, count, connectId, keys))
            return true;
        // A request sent again finds its keys kept; none replaces another's.
        if (connectId != 0)
            seals_.Keep(connectId, keys);
        MakeRoomFor(from, connectId);
        return false;
    }
    // ENet checks the source against the peer's address as well.
    if (peerId >= host_->peerCount)
        return true;
    const ENetPeer& peer = host_->peers[peerId];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE)
        return true;
    return !seals_.Open(*host_, peer.connectID);
}

enet_uint32 UdpEndpoint::DatagramMac(const ENetBuffer* buffers, size_t count) {
    if (count == 0)
        return 0;
    // ENet checks a datagram it takes with the same call; Intercept has
    // checked it under the key of its way already.
    if (buffers[0].data == host_->receivedData)
        return seals_.Taken();
    // ENet sends what it gives here: its own buffers.
    if (buffers != host_->buffers || count != host_->bufferCount)
        return 0;
    return seals_.Seal(*host_);
}

bool UdpEndpoint::CookieHolds(const ENetAddress& from, uint32_t cookie, const PublicKey& joiner) const {
    const uint64_t period = CookiePeriod();
    return cookie == MakeCookie(key_, from.host, from.port, joiner, period) ||
           cookie == MakeCookie(key_, from.host, from.port, joiner, period - 1);
}

void UdpEndpoint::OfferJoinerKey(const ENetAddress& from, uint32_t cookie, const PublicKey& joiner) {
    // Said again until the connection is answered: the keys are made once.
    // The cheap refusals first; the key then waits its source's turn.
    const Clock::time_point now = Clock::now();
    if (!budget_.Holds(from.host, now) || joinerKeys_.count(std::make_tuple(from.host, from.port, cookie)) ||
        !CookieHolds(from, cookie, joiner) || !budget_.Wait(from.host, now))
        return;
    offered_[from.host] = {from, cookie, joiner};
}

void UdpEndpoint::MakeJoinerKeys() {
    // Only this thread offers keys, and keyPair_ never changes.
    std::vector<std::pair<OfferedKey, JoinerKey>> made;
    uint32_t source = 0;
    uint64_t passedBy = 0;
    while (made.size() < JoinBudget::kWaiting && budget_.Next(Clock::now(), source, passedBy)) {
        const auto offer = offered_.find(source);
        if (offer == offered_.end())
            continue;
        JoinerKey taken{offer->second.joiner, {}, Clock::now()};
        if (HostSessionKeys(keyPair_, offer->second.joiner, taken.keys))
            made.emplace_back(offer->second, taken);
        if (exchangesForTest_) {
            std::lock_guard<std::mutex> hold(exchangesForTest_->lock);
            exchangesForTest_->made.push_back({source, passedBy});
        }
        offered_.erase(offer);
    }
    if (made.empty())
        return;
    std::lock_guard<std::mutex> hold(enetLock_);
    for (const auto& [offer, taken] : made) {
        // A source keeps its newest few: only a machine that receives at its
        // address gets a cookie, and it needs one at a time.
        size_t ofSource = 0;
        auto oldest = joinerKeys_.end();
        for (auto entry = joinerKeys_.begin(); entry != joinerKeys_.end(); ++entry) {
            if (std::get<0>(entry->first) != offer.from.host)
                continue;
            ++ofSource;
            if (oldest == joinerKeys_.end() || entry->second.taken < oldest->second.taken)
                oldest = entry;
        }
        if (ofSource >= kJoinerKeysPerSource)
            joinerKeys_.erase(oldest);
        joinerKeys_.emplace(std::make_tuple(offer.from.host, offer.from.port, offer.cookie), taken);
    }
}

void UdpEndpoint::MakeRoomFor(const ENetAddress& from, enet_uint32 connectId) {
    const Clock::time_point now = Clock::now();
    ENetPeer* oldest = nullptr;
    Clock::time_point oldestSeen = now;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
            return;
        // The same request sent again: ENet knows it already.
        if (peer->address.host == from.host && peer->address.port == from.port && peer->connectID == connectId)
            return;
        const auto* record = static_cast<PeerRecord*>(peer->data);
        const bool halfOpen = (peer->state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
                               peer->state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED) ||
                              (peer->state == ENET_PEER_STATE_CONNECTED && record && !record->answered);
        if (!halfOpen)
            continue;
        const auto seen = strangers_.find(peer);
        const Clock::time_point since = seen == strangers_.end() ? now : seen->second;
        if (!oldest || since < oldestSeen) {
            oldest = peer;
            oldestSeen = since;
        }
    }
    if (!oldest)
        return;
    strangers_.erase(oldest);
    if (auto* record = static_cast<PeerRecord*>(oldest->data))
        Forget(*record);
    enet_peer_reset(oldest);
}

void UdpEndpoint::ForgetStaleJoinerKeys() {
    const Clock::time_point now = Clock::now();
    std::erase_if(joinerKeys_, [now](const auto& entry) { return now - entry.second.taken > 2 * kCookiePeriod; });
    budget_.ForgetStale(now);
    std::erase_if(offered_, [this](const auto& entry) { return !budget_.IsWaiting(entry.first); });
}

bool UdpEndpoint::CarriesCookie(const ENetAddress& from, const uint8_t* bytes, size_t count, enet_uint32& connectId,
                                SessionKeys& keys) const {
    const size_t field = MacFieldAt(bytes, count);
    ENetProtocolConnect connect;
    if (!field || count < field + sizeof(enet_uint32) + sizeof(connect))
        return false;
    std::memcpy(&connect, bytes + field + sizeof(enet_uint32), sizeof(connect));
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return false;
    const enet_uint32 cookie = ENET_NET_TO_HOST_32(connect.data);
    const auto joiner = joinerKeys_.find(std::make_tuple(from.host, from.port, cookie));
    if (joiner == joinerKeys_.end() || !CookieHolds(from, cookie, joiner->second.publicKey))
        return false;
    keys = joiner->second.keys;
    // As ENet keeps it: the bytes as they came.
    connectId = connect.connectID;
    return true;
}

void UdpEndpoint::Challenge() {
    const Clock::time_point now = Clock::now();
    if (!challenging_) {
        // The joiner's key, again while the connection waits for its answer:
        // the host takes no connection request before it.
        const PeerRecord* record = Find(kHostPeer);
        if (!record || record->peer->state != ENET_PEER_STATE_CONNECTING || now < nextChallenge_)
            return;
        nextChallenge_ = now + kChallengeResend;
        SendOutside(target_, WriteJoinerKey(app_, cookie_, keyPair_.publicKey));
        return;
    }
    if (cookieArrived_ && !keySaid_) {
        // The host makes its keys between two passes: the connection request
        // waits a moment behind the key, not a resend.
        keySaid_ = true;
        SendOutside(target_, WriteJoinerKey(app_, cookie_, keyPair_.publicKey));
        nextChallenge_ = now + kKeyHeadStart;
        return;
    }
    if (keySaid_) {
        if (now < nextChallenge_)
            return;
        challenging_ = false;
        nextChallenge_ = now + kChallengeResend;
        ENetPeer* peer = enet_host_connect(host_, &target_, kChannelCount, cookie_);
        if (!peer) {
            SetJoinState(JoinState::Failed);
            return;
        }
        SetTimeouts(peer);
        PeerRecord& record = peers_.emplace(kHostPeer, PeerRecord{kHostPeer, peer}).first->second;
        record.keys = joinKeys_;
        record.address = target_;
        peer->data = &record;
        seals_.Keep(peer->connectID, joinKeys_);
        if (forgedForTest_) {
            std::lock_guard<std::mutex> hold(forgedForTest_->lock);
            forgedForTest_->clientKeys = joinKeys_;
            forgedForTest_->clientKeysKnown = true;
        }
        return;
    }
    if (now < nextChallenge_)
        return;
    nextChallenge_ = now + kChallengeResend;
    SendOutside(target_, WriteChallengeRequest(app_, keyPair_.publicKey));
}

void UdpEndpoint::SendOutside(const ENetAddress& to, const std::vector<uint8_t>& bytes) {
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(host_->socket, &to, &buffer, 1);
}

void UdpEndpoint::CapRetries() {
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
            continue;
        const enet_uint32 cap = std::max(kRetryCapMs, 2 * peer->roundTripTime);
        for (ENetListIterator at = enet_list_begin(&peer->sentReliableCommands);
             at != enet_list_end(&peer->sentReliableCommands); at = enet_list_next(at)) {
            auto* command = reinterpret_cast<ENetOutgoingCommand*>(at);
            command->roundTripTimeout = std::min(command->roundTripTimeout, cap);
            // ENet looks at its sends again only at nextTimeout, which it
            // set from the doubled time-out.
            const enet_uint32 due = command->sentTime + command->roundTripTimeout;
            if (static_cast<int32_t>(due - peer->nextTimeout) < 0)
                peer->nextTimeout = due;
        }
    }
}

void UdpEndpoint::ExpireStrangers() {
    const Clock::time_point now = Clock::now();
    std::map<enet_uint32, ENetPeer*> newestOfSlowed;
    std::vector<ENetPeer*> expired;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        const auto* record = static_cast<PeerRecord*>(peer->data);
        const bool waiting = (peer->state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
                              peer->state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED) ||
                             (peer->state == ENET_PEER_STATE_CONNECTED && record && !record->answered);
        if (!waiting) {
            strangers_.erase(peer);
            continue;
        }
        const Clock::time_point seen = strangers_.emplace(peer, now).first->second;
        if (now - seen >= kHelloWait) {
            expired.push_back(peer);
            continue;
        }
        auto strikes = strikes_.find(peer->address.host);
        if (strikes == strikes_.end() || strikes->second.count < kStrikesToSlow)
            continue;
        // Of a slowed source only the newest waits.
        ENetPeer*& newest = newestOfSlowed[peer->address.host];
        if (!newest) {
            newest = peer;
        } else {
            expired.push_back(strangers_[newest] <= seen ? newest : peer);
            if (strangers_[newest] <= seen)
                newest = peer;
        }
    }
    for (ENetPeer* peer : expired) {
        Strikes& strikes = strikes_[peer->address.host];
        strikes.count = now - strikes.last > kStrikeMemory ? 1 : strikes.count + 1;
        strikes.last = now;
        strangers_.erase(peer);
        if (auto* record = static_cast<PeerRecord*>(peer->data))
            Forget(*record);
        enet_peer_reset(peer);
    }
    std::erase_if(strikes_, [now](const auto& entry) { return now - entry.second.last > kStrikeMemory; });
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
            SetTimeouts(event.peer);
            const PeerId id = nextId_++;
            PeerRecord& record = peers_.emplace(id, PeerRecord{id, event.peer}).first->second;
            // The connection request came with the joiner's key (CarriesCookie).
            if (const SessionKeys* keys = seals_.Keys(event.peer->connectID))
                record.keys = *keys;
            record.address = event.peer->address;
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
        // A peer silent this long may only be stopped: ENet says nothing
        // to a peer it times out.
        if (data != kByeData)
            TellDropped(record, true);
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
        TellDropped(record, true);
    }
    Forget(record);
}

void UdpEndpoint::TellDropped(const PeerRecord& record, bool lost, bool afterBye) {
    Dropped drop{record.address, record.keys.send, lost, kDropTellings, Clock::now()};
    if (afterBye) {
        drop.byePeer = record.peer;
        drop.byeConnectId = record.peer->connectID;
    }
    dropped_.push_back(drop);
    RetellDrops(false);
}

void UdpEndpoint::RetellDrops(bool all) {
    const Clock::time_point now = Clock::now();
    for (Dropped& drop : dropped_) {
        if (!all && now < drop.next)
            continue;
        // ENet moves on from waiting to say the bye once the peer has
        // acknowledged everything before it (or the peer is lost, or this
        // end closes: then nothing more will come).
        if (!all && drop.byePeer && drop.byePeer->connectID == drop.byeConnectId &&
            drop.byePeer->state == ENET_PEER_STATE_DISCONNECT_LATER)
            continue;
        drop.byePeer = nullptr;
        SendOutside(drop.address, WriteDropNotice(app_, drop.sendKey, drop.lost));
        --drop.tellingsLeft;
        drop.next = now + kDropRetell;
    }
    std::erase_if(dropped_, [](const Dropped& drop) { return drop.tellingsLeft <= 0; });
}

void UdpEndpoint::EndNoticedDrops() {
    for (const DropNoticed& drop : dropsNoticed_) {
        PeerRecord* record = Find(drop.peer);
        if (!record)
            continue;
        // The peer has forgotten us: nothing to say back.
        enet_peer_reset(record->peer);
        Notice notice;
        notice.kind = drop.lost ? Notice::Lost : Notice::Left;
        notice.peer = record->id;
        inbox_.PushNotice(std::move(notice));
        Forget(*record);
    }
    dropsNoticed_.clear();
    FlushFailedSends();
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
        if (options.forTest)
            sentBeforeHello_ = options.forTest->sentBeforeHello;
        // The connection follows the challenge's answer (Challenge).
        target_ = address;
        challenging_ = true;
        nextChallenge_ = Clock::now();
    }
    const Clock::time_point start = Clock::now();
    StartService();
    std::unique_lock<std::mutex> wait(joinLock_);
    joinChanged_.wait_until(wait, start + kAnswerWait,
                            [this] { return joinState_ != JoinState::Waiting || hostAnswered_; });
    if (hostAnswered_)
        joinChanged_.wait_until(wait, start + kJoinWait, [this] { return joinState_ != JoinState::Waiting; });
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
        if (options.forTest)
            endpoint->SetForTest(*options.forTest);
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
        if (const TestLink* link = options.forTest.get()) {
            endpoint->SetForTest(*link);
            if (link->lossy.loss > 0.0 || link->lossy.delayMs > 0 || link->lossy.silentMs > 0 || link->forged) {
                std::unique_ptr<LossyRelay> relay = LossyRelay::Start(address, link->lossy, link->forged);
                if (!relay)
                    return nullptr;
                address = relay->Address();
                endpoint->SetRelay(std::move(relay), link->forged);
            }
        }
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
