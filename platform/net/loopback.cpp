// The transport in process: endpoints linked directly, for tests that step
// two peers by hand. It keeps the UDP transport's rules: the hello and its
// answer, one session full, the limits on what a peer may send.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "net/inbox.h"
#include "net/net.h"

namespace net {
namespace {

// Links endpoints of one process by plain pointers, with State as their shared registry. Join
// finds the host by port and Admit enters the link on both sides; Send then pushes straight into
// the other end's Inbox and records the send in held_ until it is acknowledged or the link ends.
// Unlink undoes both sides at once. Calls on one end change the links_ and held_ of the other
// without a lock, so linked endpoints must be driven from one thread.
class LoopEndpoint;

}  // namespace

struct Loopback::State {
    bool holdAcknowledgements = false;
    // Neither container owns its endpoints: each endpoint enters itself when constructed and takes
    // itself out when destroyed.
    std::map<uint16_t, LoopEndpoint*> hosts;
    std::set<LoopEndpoint*> endpoints;
};

namespace {

class LoopEndpoint : public Endpoint {
public:
    LoopEndpoint(std::shared_ptr<Loopback::State> state, const AppId& app, size_t noticeCapacity, int clients,
                 int port)
        : state_(std::move(state)), inbox_(noticeCapacity), app_(app), clients_(clients), port_(port) {
        state_->endpoints.insert(this);
        if (port_ >= 0)
            state_->hosts[static_cast<uint16_t>(port_)] = this;
    }

    ~LoopEndpoint() override {
        // Unlink erases the entry, so the loop ends. It also removes the other ends' pointers to
        // this endpoint before it is gone.
        while (!links_.empty())
            Unlink(links_.begin()->first, Notice::Left);
        state_->endpoints.erase(this);
        if (port_ >= 0)
            state_->hosts.erase(static_cast<uint16_t>(port_));
    }

    SendResult Send(PeerId peer, const uint8_t* bytes, size_t count, uint64_t sendId) override {
        if (count > kMaxMessageSize)
            return SendResult::TooLarge;
        auto link = links_.find(peer);
        if (link == links_.end())
            return SendResult::NoConnection;
        // Recorded before the push, so that if the other end refuses the message, Unlink finds
        // this send and reports it as SendFailed.
        held_.emplace_back(peer, sendId);
        LoopEndpoint* other = link->second.other;
        if (!other->inbox_.PushMessage(link->second.idThere, bytes, count)) {
            // The other end cuts us off, as a UDP peer would.
            other->Unlink(link->second.idThere, Notice::Lost);
            // The link iterator is dead by now, as Unlink erased this side's entry too. The caller
            // learns the outcome from the notices.
            return SendResult::Sent;
        }
        // Unless held, SendComplete is already in the sender's own inbox when Send returns.
        if (!state_->holdAcknowledgements)
            AcknowledgeAll();
        return SendResult::Sent;
    }

    bool Receive(Message& message) override { return inbox_.TakeMessage(message); }
    bool TakeNotice(Notice& notice) override { return inbox_.TakeNotice(notice); }
    void Drop(PeerId peer) override {
        if (links_.count(peer))
            Unlink(peer, Notice::Left, false);
    }

    void AcknowledgeAll() {
        for (const auto& [peer, sendId] : held_)
            PushSendNotice(Notice::SendComplete, peer, sendId);
        held_.clear();
    }

    // Host side of a join.
    JoinResult Admit(LoopEndpoint& client, const AppId& app, const std::string& name) {
        // Tested before the room, so a client of another application gets NoAnswer even from a
        // full host.
        if (app != app_)
            return JoinResult::NoAnswer;
        if (static_cast<int>(links_.size()) >= clients_)
            return JoinResult::SessionFull;
        AppId sentApp;
        std::string sentName;
        // The same bytes a UDP client sends, so names are cut alike.
        const std::vector<uint8_t> hello = WriteHello(app, name);
        ReadHello(hello.data(), hello.size(), sentApp, sentName);
        // Ids count up from 1 and are not given out again when a link ends, so a late notice
        // cannot be taken for a newer peer's.
        const PeerId id = nextId_++;
        // The two entries mirror each other: for the first client the host holds {client, 0} under
        // 1, and the client holds {host, 1} under 0.
        links_[id] = Link{&client, kHostPeer};
        client.links_[kHostPeer] = Link{this, id};
        Notice notice;
        notice.kind = Notice::Joined;
        notice.peer = id;
        notice.name = sentName;
        notice.address = "127.0.0.1";
        inbox_.PushNotice(std::move(notice));
        return JoinResult::Joined;
    }

private:
    struct Link {
        LoopEndpoint* other;
        // The id under which the other end knows this one, needed to push into its inbox and to
        // erase its entry.
        PeerId idThere;
    };

    void PushSendNotice(Notice::Kind kind, PeerId peer, uint64_t sendId) {
        Notice notice;
        notice.kind = kind;
        notice.peer = peer;
        notice.sendId = sendId;
        inbox_.PushNotice(std::move(notice));
    }

    // Ends the link on both sides: this side is told `here` (unless quiet),
    // the other side the same kind, and then unacknowledged sends fail on
    // both, as over UDP.
    void Unlink(PeerId peer, Notice::Kind here, bool noticeHere = true) {
        // A copy, since the next line destroys the entry.
        const Link link = links_.at(peer);
        links_.erase(peer);
        if (noticeHere)
            PushLinkNotice(here, peer);
        // Comes after the link notice, so the owner reads of the ended link before its failed
        // sends. Drop silences only the link notice; these still arrive.
        FailHeld(peer);
        LoopEndpoint* other = link.other;
        other->links_.erase(link.idThere);
        other->PushLinkNotice(here, link.idThere);
        other->FailHeld(link.idThere);
    }

    void FailHeld(PeerId peer) {
        // Stable, so failures are reported in the order sent. With (1,10), (2,11), (1,12) held,
        // FailHeld(1) reports 10, then 12, and keeps (2,11).
        auto gone = std::stable_partition(held_.begin(), held_.end(), [peer](const auto& h) { return h.first != peer; });
        for (auto h = gone; h != held_.end(); ++h)
            PushSendNotice(Notice::SendFailed, h->first, h->second);
        held_.erase(gone, held_.end());
    }

    void PushLinkNotice(Notice::Kind kind, PeerId peer) {
        Notice notice;
        notice.kind = kind;
        notice.peer = peer;
        inbox_.PushNotice(std::move(notice));
    }

    // Shared, so the registry outlives the Loopback while any endpoint still has to take itself
    // out of it.
    std::shared_ptr<Loopback::State> state_;
    Inbox inbox_;
    AppId app_;
    int clients_;
    int port_;  // -1 on a client
    PeerId nextId_ = kHostPeer + 1;
    std::map<PeerId, Link> links_;
    std::vector<std::pair<PeerId, uint64_t>> held_;
};

}  // namespace

Loopback::Loopback() : state_(std::make_shared<State>()) {}
Loopback::~Loopback() = default;

std::unique_ptr<Endpoint> Loopback::Host(const HostOptions& options) {
    // A port stays taken until the endpoint hosting on it is destroyed.
    if (options.clients < 1 || state_->hosts.count(options.port))
        return nullptr;
    return std::make_unique<LoopEndpoint>(state_, options.app, options.noticeCapacity, options.clients,
                                          options.port);
}

std::unique_ptr<Endpoint> Loopback::Join(const JoinOptions& options, JoinResult& result) {
    result = JoinResult::NoAnswer;
    auto host = state_->hosts.find(options.port);
    if (host == state_->hosts.end())
        return nullptr;
    // Port -1 keeps the client out of hosts. If it is not admitted it has no links, and its
    // destruction only removes it from endpoints.
    auto client = std::make_unique<LoopEndpoint>(state_, options.app, options.noticeCapacity, 1, -1);
    result = host->second->Admit(*client, options.app, options.name);
    if (result != JoinResult::Joined)
        return nullptr;
    return client;
}

void Loopback::HoldAcknowledgements(bool hold) {
    state_->holdAcknowledgements = hold;
    // AcknowledgeAll only queues notices, so the set does not change under the loop.
    if (!hold)
        for (LoopEndpoint* endpoint : state_->endpoints)
            endpoint->AcknowledgeAll();
}

}  // namespace net
