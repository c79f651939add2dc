// Tests: the relay of a lossy, forged link between a client and its host.
#include "net/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace net {
namespace {

// Carries UDP datagrams between one client and the host on a single thread, through two sockets:
// front_ faces the client and back_ is connected to the host. Run reads whichever socket has data,
// Take decides whether the datagram is lost, and Delay queues the survivors until Run finds them
// due. Open must succeed before the thread starts, because Run uses its sockets without checking
// them. From then on the queue, client address and random state belong to that thread; only
// stopping_ and the locked forged queues are shared.
class Relay final : public LossyRelay {
public:
    Relay(const Lossy& lossy, std::shared_ptr<ForgedDatagrams> forged)
        : lossy_(lossy), forged_(std::move(forged)), random_(lossy.seed) {}
    ~Relay() override {
        // The flag must be set before the join, or Run would never end. The sockets are closed
        // after it, since Run still sends what is queued, which can take about delayMs.
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {front_, back_})
            if (fd >= 0)
                close(fd);
    }
    ENetAddress Address() const override { return address_; }

private:
    friend class net::LossyRelay;

    struct Datagram {
        std::chrono::steady_clock::time_point due;
        bool toHost;
        std::vector<uint8_t> bytes;
    };

    // On failure the sockets already made stay open for the destructor to close.
    bool Open(const ENetAddress& host) {
        front_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        back_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (front_ < 0 || back_ < 0)
            return false;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(local);
        // The port is left at zero, so the system picks a free one and getsockname reads it back
        // for Address.
        if (bind(front_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            getsockname(front_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            return false;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        // ENet keeps the host in network order but the port in the machine's order, so only the
        // port is converted.
        target.sin_addr.s_addr = host.host;
        target.sin_port = htons(host.port);
        // Connecting a UDP socket fixes where send goes and lets recv take datagrams from the
        // host's address alone.
        if (connect(back_, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
            return false;
        address_.host = local.sin_addr.s_addr;
        address_.port = ntohs(local.sin_port);
        return true;
    }

    void Run() {
        std::vector<uint8_t> buffer(65536);
        // What is on its way when the relay stops still arrives, as it
        // would over a real link: the client's last words.
        while (!stopping_ || !queue_.empty()) {
            pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
            // poll skips negative descriptors and clears their revents, so a stopping relay takes
            // nothing new and the queue can only drain.
            if (stopping_)
                fds[0].fd = fds[1].fd = -1;
            // The 1 ms limit keeps due datagrams, forged ones and a stop from waiting for traffic.
            poll(fds, 2, 1);
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                const ssize_t n = recvfrom(front_, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &length);
                if (n >= 0) {
                    // Replies go to whoever wrote last, so the client's port need not be known
                    // beforehand.
                    client_ = from;
                    haveClient_ = true;
                    Take(true, buffer.data(), size_t(n));
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(back_, buffer.data(), buffer.size(), 0);
                if (n >= 0)
                    Take(false, buffer.data(), size_t(n));
            }
            SendForged();
            const auto now = std::chrono::steady_clock::now();
            while (!queue_.empty() && queue_.front().due <= now) {
                const Datagram& d = queue_.front();
                if (d.toHost)
                    send(back_, d.bytes.data(), d.bytes.size(), 0);
                else if (haveClient_)
                    sendto(front_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client_),
                           sizeof(client_));
                queue_.pop_front();
            }
        }
    }

    // Sent at once, lost never: from the socket the peer's datagrams leave.
    void SendForged() {
        if (!forged_)
            return;
        std::lock_guard<std::mutex> hold(forged_->lock);
        for (const auto& [toHost, bytes] : forged_->waiting) {
            if (toHost)
                send(back_, bytes.data(), bytes.size(), 0);
            else if (haveClient_)
                sendto(front_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client_),
                       sizeof(client_));
        }
        forged_->waiting.clear();
    }

    void Take(bool toHost, const uint8_t* bytes, size_t count) {
        if (forged_)
            forged_->See(toHost, bytes, count);
        // With loss 0.25 a draw of 0.1 drops the datagram and 0.6 lets it pass; loss 0 drops none.
        if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) < lossy_.loss)
            return;
        if (!toHost && !answered_) {
            answered_ = true;
            answeredAt_ = std::chrono::steady_clock::now();
        }
        const auto from = lossy_.silentAfterAnswer ? answeredAt_ : started_;
        const auto since = std::chrono::steady_clock::now() - from;
        // Until an answer gets past the loss draw, answeredAt_ is unset and no silence can be
        // measured from it.
        if (lossy_.silentAfterAnswer && !answered_)
            return Delay(toHost, bytes, count);
        // The end is exclusive: from 1000 for 500 loses arrivals at 1000 ms up to just under 1500.
        // Arrival counts, so a datagram queued earlier still goes out during the silence.
        if (since >= std::chrono::milliseconds(lossy_.silentFromMs) &&
            since < std::chrono::milliseconds(lossy_.silentFromMs + lossy_.silentMs))
            return;
        Delay(toHost, bytes, count);
    }

    // One fixed delay keeps the order: the queue stays sorted by time.
    void Delay(bool toHost, const uint8_t* bytes, size_t count) {
        // The bytes are copied because Run reuses its buffer for the next datagram.
        queue_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(lossy_.delayMs), toHost,
                          std::vector<uint8_t>(bytes, bytes + count)});
    }

    Lossy lossy_;
    std::shared_ptr<ForgedDatagrams> forged_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool answered_ = false;
    std::chrono::steady_clock::time_point answeredAt_;
    std::mt19937 random_;
    int front_ = -1, back_ = -1;
    ENetAddress address_{};
    sockaddr_in client_{};
    bool haveClient_ = false;
    std::deque<Datagram> queue_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LossyRelay> LossyRelay::Start(const ENetAddress& host, const Lossy& lossy,
                                              std::shared_ptr<ForgedDatagrams> forged) {
    auto relay = std::make_unique<Relay>(lossy, std::move(forged));
    if (!relay->Open(host))
        return nullptr;
    // The raw pointer stays valid because the destructor joins the thread before any member goes.
    relay->thread_ = std::thread([r = relay.get()] { r->Run(); });
    return relay;
}

}  // namespace net
