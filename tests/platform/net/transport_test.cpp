// The session transport, over UDP on 127.0.0.1 and over the in-process
// loopback: joining, refusals, ordered messages, acknowledgements, and
// peers leaving or being cut off.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <thread>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/challenge.h"
#include "net/datagram.h"
#include "net/inbox.h"
#include "net/net.h"
#include "net/testing.h"
#include "support/polling.h"

namespace {

using Bytes = std::vector<uint8_t>;

const net::AppId kApp{0x51, 0x4f, 0x56, 0x41, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const net::AppId kOtherApp{0x51, 0x4f, 0x56, 0x41, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};

TEST(Hello, BytesAreTheIdThenTheNameWithItsLength) {
    const Bytes hello = net::WriteHello(kApp, "Ann");
    Bytes expected(kApp.begin(), kApp.end());
    expected.insert(expected.end(), {3, 'A', 'n', 'n'});
    EXPECT_EQ(hello, expected);

    // A 300-character name goes out as its first 255.
    const Bytes longHello = net::WriteHello(kApp, std::string(300, 'x'));
    ASSERT_EQ(longHello.size(), 16u + 1 + 255);
    EXPECT_EQ(longHello[16], 255);
    net::AppId app{};
    std::string name;
    ASSERT_TRUE(net::ReadHello(longHello.data(), longHello.size(), app, name));
    EXPECT_EQ(name, std::string(255, 'x'));
    EXPECT_EQ(app, kApp);
}

TEST(Hello, ReaderRefusesAnythingButOneWholeHello) {
    Bytes good(kApp.begin(), kApp.end());
    good.insert(good.end(), {2, 'J', 'o'});
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
    };
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    const Case cases[] = {
        {"whole", good, true},
        {"empty name", with([](Bytes& b) { b.resize(17); b[16] = 0; }), true},
        {"empty", {}, false},
        {"id only", Bytes(kApp.begin(), kApp.end()), false},
        {"name cut short", with([](Bytes& b) { b.pop_back(); }), false},
        {"a byte too many", with([](Bytes& b) { b.push_back('!'); }), false},
        {"length past the end", with([](Bytes& b) { b[16] = 200; }), false},
        {"NUL in the name", with([](Bytes& b) { b[18] = 0; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net::AppId app{};
        std::string name = "unchanged";
        EXPECT_EQ(net::ReadHello(c.bytes.data(), c.bytes.size(), app, name), c.accepted);
        if (c.accepted) { EXPECT_EQ(app, kApp); }
    }
}

TEST(Hello, AnswerIsReadOnlyForOurApplication) {
    net::JoinResult result{};
    Bytes answer(kApp.begin(), kApp.end());
    answer.push_back(1);
    EXPECT_EQ(net::WriteAnswer(kApp, net::JoinResult::SessionFull), answer);
    ASSERT_TRUE(net::ReadAnswer(answer.data(), answer.size(), kApp, result));
    EXPECT_EQ(result, net::JoinResult::SessionFull);
    answer.back() = 0;
    ASSERT_TRUE(net::ReadAnswer(answer.data(), answer.size(), kApp, result));
    EXPECT_EQ(result, net::JoinResult::Joined);
    EXPECT_FALSE(net::ReadAnswer(answer.data(), answer.size(), kOtherApp, result));
    answer.back() = 2;
    EXPECT_FALSE(net::ReadAnswer(answer.data(), answer.size(), kApp, result));
    answer.pop_back();
    EXPECT_FALSE(net::ReadAnswer(answer.data(), answer.size(), kApp, result));
}

TEST(Inbox, CutsOffAPeerPastItsLimitsAndDropsNoticesWhenFull) {
    net::Inbox inbox(2);
    const Bytes big(net::kMaxMessageSize + 1, 7);
    EXPECT_FALSE(inbox.PushMessage(1, big.data(), big.size()));
    EXPECT_TRUE(inbox.PushMessage(1, big.data(), net::kMaxMessageSize));
    const uint8_t b = 9;
    for (size_t i = 1; i < net::kMaxWaitingMessages; ++i) ASSERT_TRUE(inbox.PushMessage(1, &b, 1));
    EXPECT_FALSE(inbox.PushMessage(1, &b, 1));  // the 1,025th of one peer
    EXPECT_TRUE(inbox.PushMessage(2, &b, 1));   // another peer's own count
    net::Message m;
    ASSERT_TRUE(inbox.TakeMessage(m));
    EXPECT_EQ(m.bytes.size(), net::kMaxMessageSize);
    EXPECT_TRUE(inbox.PushMessage(1, &b, 1));

    for (int kind = 0; kind < 3; ++kind) {
        net::Notice n;
        n.peer = kind;
        inbox.PushNotice(n);
    }
    net::Notice n;
    ASSERT_TRUE(inbox.TakeNotice(n));
    EXPECT_EQ(n.peer, 0);
    ASSERT_TRUE(inbox.TakeNotice(n));
    EXPECT_EQ(n.peer, 1);
    EXPECT_FALSE(inbox.TakeNotice(n));  // the third found two waiting
}

// Both transports must behave alike.
class Transport : public ::testing::TestWithParam<bool> {
protected:
    bool Udp() const { return GetParam(); }
    net::Network& Network() { return Udp() ? net::Udp() : loopback_; }

    std::unique_ptr<net::Endpoint> Host(int clients = 1, uint16_t port = 0) {
        net::HostOptions options;
        options.port = port ? port : port_;
        options.clients = clients;
        options.app = kApp;
        options.noticeCapacity = 4096;
        return Network().Host(options);
    }
    std::unique_ptr<net::Endpoint> Join(const std::string& name, net::JoinResult& result, const net::AppId& app = kApp,
                                        std::vector<Bytes> early = {}) {
        net::JoinOptions options;
        options.address = "127.0.0.1";
        options.port = port_;
        options.app = app;
        options.name = name;
        options.noticeCapacity = 4096;
        auto link = std::make_shared<net::TestLink>();
        options.forTest = link;
        link->sentBeforeHello = std::move(early);
        return Network().Join(options, result);
    }
    // A host with Ann joined: her peer id on the host, or -1.
    net::PeerId StartSession(std::unique_ptr<net::Endpoint>& host, std::unique_ptr<net::Endpoint>& client) {
        host = Host();
        net::JoinResult result{};
        if (host) client = Join("Ann", result);
        net::Notice joined;
        if (!client || !NextNotice(*host, joined) || joined.kind != net::Notice::Joined) return -1;
        return joined.peer;
    }
    static bool NextNotice(net::Endpoint& endpoint, net::Notice& notice, bool skipSends = true) {
        return polling::WaitUntil([&] {
            while (endpoint.TakeNotice(notice))
                if (!skipSends || (notice.kind != net::Notice::SendComplete && notice.kind != net::Notice::SendFailed))
                    return true;
            return false;
        });
    }
    static bool NextMessage(net::Endpoint& endpoint, net::Message& message) {
        return polling::WaitUntil([&] { return endpoint.Receive(message); });
    }

    net::Loopback loopback_;
    uint16_t port_ = polling::FreeUdpPort();
};

Bytes Numbered(int i) {
    // Sizes from 1 byte to past one UDP datagram, so some are split.
    Bytes bytes(static_cast<size_t>(1 + (i * 397) % 5000));
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i + k);
    return bytes;
}

// A UDP host of this game on the port, and a joiner "Ann" for it.
net::HostOptions HostOn(uint16_t port) {
    net::HostOptions options;
    options.port = port;
    options.app = kApp;
    return options;
}

net::JoinOptions JoinAt(uint16_t port) {
    net::JoinOptions options;
    options.address = "127.0.0.1";
    options.port = port;
    options.app = kApp;
    options.name = "Ann";
    return options;
}

// A UDP host and Ann joined to it, each with its options: her peer id on
// the host, or -1.
net::PeerId StartUdpSession(const net::HostOptions& hostOptions, const net::JoinOptions& options,
                            std::unique_ptr<net::Endpoint>& host, std::unique_ptr<net::Endpoint>& client) {
    host = net::Udp().Host(hostOptions);
    net::JoinResult result{};
    if (host) client = net::Udp().Join(options, result);
    net::Notice n;
    if (!client || !polling::WaitUntil([&] { return host->TakeNotice(n) && n.kind == net::Notice::Joined; }))
        return -1;
    return n.peer;
}

}  // namespace

TEST_P(Transport, AClientJoinsByNameAndMessagesArriveWholeAndInOrder) {
    ASSERT_NE(port_, 0);
    auto host = Host();
    ASSERT_TRUE(host);
    net::JoinResult result{};
    auto client = Join("Ann", result);
    ASSERT_EQ(result, net::JoinResult::Joined);
    ASSERT_TRUE(client);

    net::Notice joined;
    ASSERT_TRUE(NextNotice(*host, joined));
    EXPECT_EQ(joined.kind, net::Notice::Joined);
    EXPECT_EQ(joined.name, "Ann");
    EXPECT_EQ(joined.address, "127.0.0.1");
    const net::PeerId ann = joined.peer;
    EXPECT_NE(ann, net::kHostPeer);

    for (int i = 0; i < 100; ++i) {
        const Bytes b = Numbered(i);
        ASSERT_EQ(host->Send(ann, b.data(), b.size(), 1000 + i), net::SendResult::Sent);
        ASSERT_EQ(client->Send(net::kHostPeer, b.data(), b.size(), 2000 + i), net::SendResult::Sent);
    }
    for (int i = 0; i < 100; ++i) {
        net::Message m;
        ASSERT_TRUE(NextMessage(*client, m));
        EXPECT_EQ(m.peer, net::kHostPeer);
        ASSERT_EQ(m.bytes, Numbered(i)) << i;
        ASSERT_TRUE(NextMessage(*host, m));
        EXPECT_EQ(m.peer, ann);
        ASSERT_EQ(m.bytes, Numbered(i)) << i;
    }

    // Every send is acknowledged, by its id, on the side that sent it.
    for (auto* side : {host.get(), client.get()}) {
        std::vector<uint64_t> acknowledged;
        ASSERT_TRUE(polling::WaitUntil([&] {
            net::Notice n;
            while (side->TakeNotice(n)) {
                EXPECT_EQ(n.kind, net::Notice::SendComplete);
                acknowledged.push_back(n.sendId);
            }
            return acknowledged.size() >= 100;
        }));
        const uint64_t first = side == host.get() ? 1000 : 2000;
        std::sort(acknowledged.begin(), acknowledged.end());
        for (size_t i = 0; i < acknowledged.size(); ++i) EXPECT_EQ(acknowledged[i], first + i);
    }
}

TEST_P(Transport, OnlyOneClientAndOnlyOurApplicationIsAdmitted) {
    auto host = Host();
    ASSERT_TRUE(host);
    // Another program is not answered, even with room for a client.
    net::JoinResult result{};
    auto stranger = Join("Eve", result, kOtherApp);
    EXPECT_EQ(result, net::JoinResult::NoAnswer);
    EXPECT_FALSE(stranger);

    auto first = Join("Ann", result);
    ASSERT_EQ(result, net::JoinResult::Joined);
    auto second = Join("Bob", result);
    EXPECT_EQ(result, net::JoinResult::SessionFull);
    EXPECT_FALSE(second);

    // Only Ann's arrival was told, and the session still carries messages.
    const uint8_t b[] = {1, 2, 3};
    ASSERT_EQ(first->Send(net::kHostPeer, b, 3, 1), net::SendResult::Sent);
    net::Message m;
    ASSERT_TRUE(NextMessage(*host, m));
    net::Notice n;
    std::vector<std::string> names;
    while (host->TakeNotice(n))
        if (n.kind == net::Notice::Joined) names.push_back(n.name);
    EXPECT_EQ(names, std::vector<std::string>{"Ann"});
}

TEST_P(Transport, NothingListeningIsNoAnswer) {
    net::JoinResult result = net::JoinResult::Joined;
    EXPECT_FALSE(Join("Ann", result));
    EXPECT_EQ(result, net::JoinResult::NoAnswer);
}

TEST_P(Transport, APeerClosingItsEndIsSeenToLeave) {
    std::unique_ptr<net::Endpoint> host, client;
    ASSERT_NE(StartSession(host, client), -1);
    net::Notice n;
    client.reset();
    ASSERT_TRUE(NextNotice(*host, n));
    EXPECT_EQ(n.kind, net::Notice::Left);
    const uint8_t b[] = {1};
    EXPECT_EQ(host->Send(n.peer, b, 1, 5), net::SendResult::NoConnection);

    // Now the host goes: the client hears it leave and can send no more.
    net::JoinResult result{};
    client = Join("Ann", result);
    ASSERT_TRUE(client);
    host.reset();
    ASSERT_TRUE(NextNotice(*client, n));
    EXPECT_EQ(n.kind, net::Notice::Left);
    EXPECT_EQ(client->Send(net::kHostPeer, b, 1, 6), net::SendResult::NoConnection);
}

TEST_P(Transport, APeerWithTooManyWaitingIsCutOffAsLost) {
    std::unique_ptr<net::Endpoint> host, client;
    ASSERT_NE(StartSession(host, client), -1);
    net::Notice n;
    const uint8_t b[] = {4, 5};
    for (size_t i = 0; i <= net::kMaxWaitingMessages; ++i)
        ASSERT_EQ(client->Send(net::kHostPeer, b, 2, i), net::SendResult::Sent);
    ASSERT_TRUE(NextNotice(*host, n));
    EXPECT_EQ(n.kind, net::Notice::Lost);
    ASSERT_TRUE(NextNotice(*client, n));
    EXPECT_EQ(n.kind, net::Notice::Lost);
    // What had arrived before the cut stays to be read.
    size_t received = 0;
    net::Message m;
    while (host->Receive(m)) ++received;
    EXPECT_EQ(received, net::kMaxWaitingMessages);

    const Bytes big(net::kMaxMessageSize + 1);
    EXPECT_EQ(client->Send(net::kHostPeer, big.data(), big.size(), 1), net::SendResult::TooLarge);
}

INSTANTIATE_TEST_SUITE_P(UdpAndLoopback, Transport, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Udp" : "Loopback"; });

TEST(UdpTransport, MessagesBeforeTheHelloAreIgnored) {
    const uint16_t port = polling::FreeUdpPort();
    net::HostOptions hostOptions = HostOn(port);
    auto host = net::Udp().Host(hostOptions);
    ASSERT_TRUE(host);
    net::JoinOptions options = JoinAt(port);
    auto link = std::make_shared<net::TestLink>();
    options.forTest = link;
    link->sentBeforeHello = {{1, 2, 3, 4, 5, 6, 7, 8}, {9}};
    net::JoinResult result{};
    auto client = net::Udp().Join(options, result);
    ASSERT_TRUE(client);
    const uint8_t after[] = {42};
    ASSERT_EQ(client->Send(net::kHostPeer, after, 1, 1), net::SendResult::Sent);
    net::Message m;
    ASSERT_TRUE(polling::WaitUntil([&] { return host->Receive(m); }));
    EXPECT_EQ(m.bytes, Bytes{42});
    EXPECT_FALSE(host->Receive(m));
}

TEST(LoopbackTransport, HeldAcknowledgementsComeOnReleaseOrFailWithTheLink) {
    net::Loopback loopback;
    net::HostOptions hostOptions;
    hostOptions.port = 1944;
    hostOptions.app = kApp;
    auto host = loopback.Host(hostOptions);
    ASSERT_TRUE(host);
    EXPECT_FALSE(loopback.Host(hostOptions));  // the port is taken
    net::JoinOptions options;
    options.port = 1944;
    options.app = kApp;
    net::JoinResult result{};
    auto client = loopback.Join(options, result);
    ASSERT_TRUE(client);
    net::Notice n;
    ASSERT_TRUE(host->TakeNotice(n));

    loopback.HoldAcknowledgements(true);
    const uint8_t b[] = {1};
    host->Send(n.peer, b, 1, 7);
    host->Send(n.peer, b, 1, 8);
    EXPECT_FALSE(host->TakeNotice(n));
    loopback.HoldAcknowledgements(false);
    std::vector<std::pair<int, uint64_t>> seen;
    while (host->TakeNotice(n)) seen.emplace_back(n.kind, n.sendId);
    EXPECT_EQ(seen, (std::vector<std::pair<int, uint64_t>>{{net::Notice::SendComplete, 7}, {net::Notice::SendComplete, 8}}));

    loopback.HoldAcknowledgements(true);
    client->Send(net::kHostPeer, b, 1, 9);
    host.reset();
    seen.clear();
    while (client->TakeNotice(n)) seen.emplace_back(n.kind, n.sendId);
    EXPECT_EQ(seen, (std::vector<std::pair<int, uint64_t>>{{net::Notice::Left, 0}, {net::Notice::SendFailed, 9}}));
}

namespace {

// A UDP connection request as a peer's first datagram carries it, written
// field by field (big-endian): no peer id yet, the send time, the MAC of
// a request (under no secret), then the connect command asking for an
// acknowledgement, on no channel, sequence 1, and its settings. 56 bytes;
// nothing after it is ever needed to take a slot, so its source may be
// forged.
Bytes ConnectRequest(uint32_t connectId, uint32_t cookie = 0) {
    Bytes b;
    auto u16 = [&b](uint16_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto u32 = [&b](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
    u16(0x0FFF | 0x8000);  // peer id "none", send time follows
    u16(0x1234);           // send time
    u32(0);                 // the MAC field, hashed as 0
    b.push_back(0x80 | 2);  // connect, acknowledge
    b.push_back(0xFF);      // no channel
    u16(1);                 // reliable sequence number
    u16(0);                 // the sender's peer id
    b.push_back(0xFF);      // incoming session
    b.push_back(0xFF);      // outgoing session
    u32(1400);              // MTU
    u32(32768);             // window
    u32(2);                 // channels
    u32(0);                 // incoming bandwidth
    u32(0);                 // outgoing bandwidth
    u32(5000);              // throttle interval
    u32(2);                 // throttle acceleration
    u32(2);                 // throttle deceleration
    u32(connectId);
    u32(cookie);            // data: the challenge's cookie
    net::SipHash mac(net::ConnectRequestMacKey(kApp));
    mac.Add(b.data(), b.size());
    const uint32_t folded = net::Fold(mac.Finish());
    for (size_t k = 0; k < 4; ++k) b[4 + k] = uint8_t(folded >> (24 - 8 * k));
    return b;
}

}  // namespace

// Requests that are never followed by a hello (their source may be forged,
// so no answer is needed) must not keep a real client out; without the
// challenge's cookie the host does not even answer them.
TEST(UdpTransport, FiveConnectionRequestsWithoutAHelloLeaveRoomForARealJoin) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::HostOptions hostOptions = HostOn(port);
    auto host = net::Udp().Host(hostOptions);
    ASSERT_TRUE(host);

    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (uint32_t k = 0; k < 5; ++k) {
        const Bytes request = ConnectRequest(0x5100 + k);
        ASSERT_EQ(request.size(), 56u);
        ASSERT_EQ(sendto(sender, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
                  56);
    }

    net::JoinOptions options = JoinAt(port);
    net::JoinResult result{};
    auto client = net::Udp().Join(options, result);
    EXPECT_EQ(result, net::JoinResult::Joined);
    ASSERT_TRUE(client);
    net::Notice n;
    ASSERT_TRUE(polling::WaitUntil([&] { return host->TakeNotice(n); }));
    EXPECT_EQ(n.kind, net::Notice::Joined);
    EXPECT_EQ(n.name, "Ann");
    // By now any answer to the five would have come.
    pollfd fd{sender, POLLIN, 0};
    EXPECT_EQ(poll(&fd, 1, 0), 0);
    close(sender);
}

// Forty sources, each its own address in 127.0.0.0/8, send connection
// requests every 0.5 to 2 s and read nothing, as forged sources cannot:
// they must take no slot, so ten joins in a row all get in.
TEST(UdpTransport, ConnectionRequestsFromFortyForgedSourcesKeepNoJoinOut) {
    constexpr int kSources = 40;
    constexpr int kJoins = 10;
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::HostOptions hostOptions = HostOn(port);
    auto host = net::Udp().Host(hostOptions);
    ASSERT_TRUE(host);

    std::vector<int> senders;
    for (int i = 0; i < kSources; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        senders.push_back(fd);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | (uint32_t(1 + i / 8) << 8) | uint32_t(2 + (i % 8) * 16));
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0) << "source " << i;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        using Clock = std::chrono::steady_clock;
        std::mt19937 random(7);
        std::vector<Clock::time_point> due(kSources, Clock::now());
        uint32_t connectId = 0x9000;
        while (!stop) {
            for (int i = 0; i < kSources; ++i) {
                if (Clock::now() < due[static_cast<size_t>(i)]) continue;
                const Bytes request = ConnectRequest(++connectId);
                if (sendto(senders[static_cast<size_t>(i)], request.data(), request.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof(to)) > 0)
                    ++sent;
                due[static_cast<size_t>(i)] = Clock::now() + std::chrono::milliseconds(500 + random() % 1501);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The slots would be full by now.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    int joined = 0;
    for (int k = 0; k < kJoins; ++k) {
        net::JoinOptions options;
        options.address = "127.0.0.1";
        options.port = port;
        options.app = kApp;
        options.name = "Ann" + std::to_string(k);
        net::JoinResult result{};
        auto client = net::Udp().Join(options, result);
        if (!client) continue;
        ++joined;
        net::Notice n;
        ASSERT_TRUE(polling::WaitUntil([&] { return host->TakeNotice(n) && n.kind == net::Notice::Joined; }));
        EXPECT_EQ(n.name, options.name);
        client.reset();
        ASSERT_TRUE(polling::WaitUntil([&] { return host->TakeNotice(n) && n.kind == net::Notice::Left; }));
    }
    stop = true;
    flood.join();
    for (int fd : senders) close(fd);
    std::printf("%d of %d joins with %d forged requests from %d sources\n", joined, kJoins, sent.load(), kSources);
    EXPECT_EQ(joined, kJoins);
    EXPECT_GT(sent.load(), 2 * kSources);
}

// A link that carries nothing for 8 s, both ways: ENet's own rule (a peer
// lost after 5 s once a send has been retried five times) would end the
// session; it holds, and what was sent meanwhile arrives in order.
TEST(UdpTransport, ASessionOutlivesEightSecondsOfSilenceOnItsLink) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::HostOptions hostOptions = HostOn(port);
    hostOptions.noticeCapacity = 4096;
    net::JoinOptions options = JoinAt(port);
    options.noticeCapacity = 4096;
    auto link = std::make_shared<net::TestLink>();
    options.forTest = link;
    link->lossy.delayMs = 20;
    link->lossy.silentFromMs = 1500;
    link->lossy.silentMs = 8000;
    std::unique_ptr<net::Endpoint> host, client;
    const net::PeerId ann = StartUdpSession(hostOptions, options, host, client);
    ASSERT_NE(ann, -1);
    net::Notice n;

    // Both sides send through the silence, a message every 100 ms.
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(10500)) {
        const Bytes message = Numbered(sent);
        ASSERT_EQ(client->Send(net::kHostPeer, message.data(), message.size(), 0), net::SendResult::Sent) << sent;
        ASSERT_EQ(host->Send(ann, message.data(), message.size(), 0), net::SendResult::Sent) << sent;
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (net::Endpoint* end : {host.get(), client.get()}) {
        for (int i = 0; i < sent; ++i) {
            net::Message message;
            ASSERT_TRUE(polling::WaitUntil([&] { return end->Receive(message); })) << i;
            ASSERT_EQ(message.bytes, Numbered(i));
        }
        while (end->TakeNotice(n)) EXPECT_TRUE(n.kind == net::Notice::SendComplete) << int(n.kind);
    }
}

// A link silent both ways for 6 s while the client's one message waits
// for its acknowledgement: the client sends it again every 500 ms through
// the silence (ENet alone would wait twice as long after each try), and
// the message arrives once the link is back. The relay sees every
// datagram the client sends, lost or not; only the message's are as large
// (its pings, also retried, are small).
TEST(UdpTransport, AMessageUnacknowledgedThroughSilenceIsSentAgainEveryHalfSecond) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::JoinOptions options = JoinAt(port);
    auto link = std::make_shared<net::TestLink>();
    options.forTest = link;
    link->forged = std::make_shared<net::ForgedDatagrams>();
    link->lossy.delayMs = 5;
    link->lossy.silentFromMs = 1500;
    link->lossy.silentMs = 6000;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<net::Endpoint> host, client;
    const net::PeerId ann = StartUdpSession(HostOn(port), options, host, client);
    ASSERT_NE(ann, -1);
    const Bytes message(300, 0x5a);
    auto sentToHost = [&] {
        std::lock_guard<std::mutex> hold(link->forged->lock);
        return std::count_if(link->forged->seen.begin(), link->forged->seen.end(), [&](const auto& datagram) {
            return datagram.first && datagram.second.size() > message.size();
        });
    };
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    ASSERT_LT(std::chrono::steady_clock::now(), at(1600)) << "the session started too late for the silence";

    std::this_thread::sleep_until(at(1700));
    ASSERT_EQ(client->Send(net::kHostPeer, message.data(), message.size(), 0), net::SendResult::Sent);
    // Past the first tries (sooner, from the round trip), 4 s of the
    // silence: eight retries.
    std::this_thread::sleep_until(at(3300));
    const long before = sentToHost();
    std::this_thread::sleep_until(at(7300));
    const long tries = sentToHost() - before;
    EXPECT_GE(tries, 7);
    EXPECT_LE(tries, 9);
    net::Message received;
    ASSERT_TRUE(polling::WaitUntil([&] { return host->Receive(received); }));
    EXPECT_EQ(received.bytes, message);
}

// A link that falls silent for 3 s just after the host answered the
// challenge, with 400 ms each way: the connection and the hello arrive
// only after 5 s. The joiner must wait for them, since the host is there,
// and the host must keep the joiner's slot meanwhile.
TEST(UdpTransport, AJoinHeldUpBySilenceAfterTheAnswerStillGetsIn) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::HostOptions hostOptions = HostOn(port);
    auto host = net::Udp().Host(hostOptions);
    ASSERT_TRUE(host);
    net::JoinOptions options = JoinAt(port);
    auto link = std::make_shared<net::TestLink>();
    options.forTest = link;
    link->lossy.delayMs = 400;
    // From just after the answer, however late a busy machine sends it.
    link->lossy.silentAfterAnswer = true;
    link->lossy.silentFromMs = 200;
    link->lossy.silentMs = 3000;
    net::JoinResult result = net::JoinResult::NoAnswer;
    auto client = net::Udp().Join(options, result);
    EXPECT_EQ(result, net::JoinResult::Joined);
    ASSERT_TRUE(client);
    net::Notice n;
    ASSERT_TRUE(polling::WaitUntil([&] { return host->TakeNotice(n); }));
    EXPECT_EQ(n.kind, net::Notice::Joined);
    EXPECT_EQ(n.name, "Ann");
}

// A joiner stopped (its thread not run, as under SIGSTOP) while the host
// ends its connection, and the host closing at once, as the game does on a
// lost session. The joiner's own time-out is far off: it learns of the end
// only from what the host said, which waits in its socket until it runs.
TEST(UdpTransport, AJoinerStoppedWhileTheHostEndsItsConnectionIsToldWhenItRuns) {
    struct Case {
        const char* what;
        bool hostDrops;  // else the host loses the silent joiner
        net::Notice::Kind told;
    };
    for (const Case& c : {Case{"lost to silence", false, net::Notice::Lost}, Case{"dropped", true, net::Notice::Left}}) {
        SCOPED_TRACE(c.what);
        const uint16_t port = polling::FreeUdpPort();
        ASSERT_NE(port, 0);
        net::HostOptions hostOptions = HostOn(port);
        auto hostLink = std::make_shared<net::TestLink>();
        hostOptions.forTest = hostLink;
        hostLink->lostAfterMs = 1000;
        net::JoinOptions options = JoinAt(port);
        auto link = std::make_shared<net::TestLink>();
        options.forTest = link;
        link->lostAfterMs = 600000;
        auto paused = std::make_shared<std::atomic<bool>>(false);
        link->paused = paused;
        std::unique_ptr<net::Endpoint> host, client;
        const net::PeerId ann = StartUdpSession(hostOptions, options, host, client);
        ASSERT_NE(ann, -1);
        net::Notice n;

        *paused = true;
        if (c.hostDrops) {
            host->Drop(ann);
        } else {
            ASSERT_TRUE(polling::WaitUntil([&] { return host->TakeNotice(n) && n.kind == net::Notice::Lost; }));
            EXPECT_EQ(n.peer, ann);
        }
        host.reset();
        *paused = false;
        ASSERT_TRUE(polling::WaitUntil([&] {
            return client->TakeNotice(n) && n.kind != net::Notice::SendComplete && n.kind != net::Notice::SendFailed;
        }));
        EXPECT_EQ(n.kind, c.told);
        const uint8_t b[] = {1};
        EXPECT_EQ(client->Send(net::kHostPeer, b, 1, 1), net::SendResult::NoConnection);
    }
}

// The join's datagrams as bytes, and the cookie: one source's, for one
// public key, for one period, under one key.
TEST(Challenge, DatagramsAreTheMagicTheIdTheCookieAndThePublicKeys) {
    net::PublicKey joiner, hostKey;
    for (uint8_t k = 0; k < 32; ++k) {
        joiner[k] = uint8_t(0x80 + k);
        hostKey[k] = uint8_t(0xc0 + k);
    }
    Bytes request = net::WriteChallengeRequest(kApp, joiner);
    Bytes expected = {'Q', 'O', 'V', 'A', '?', 0x51, 0x4f, 0x56, 0x41, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (uint8_t k = 0; k < 32; ++k) expected.push_back(uint8_t(0x80 + k));
    expected.resize(64, 0);
    EXPECT_EQ(request, expected);
    net::PublicKey read{};
    EXPECT_TRUE(net::ReadChallengeRequest(request.data(), request.size(), kApp, read));
    EXPECT_EQ(read, joiner);
    EXPECT_FALSE(net::ReadChallengeRequest(request.data(), request.size(), kOtherApp, read));
    EXPECT_FALSE(net::ReadChallengeRequest(request.data(), request.size() - 1, kApp, read));
    request.back() = 1;
    EXPECT_FALSE(net::ReadChallengeRequest(request.data(), request.size(), kApp, read));

    const Bytes answer = net::WriteChallengeAnswer(kApp, 0x01020304, hostKey);
    Bytes answerExpected = {'Q', 'O', 'V', 'A', '!', 0x51, 0x4f, 0x56, 0x41, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                            1, 2, 3, 4};
    for (uint8_t k = 0; k < 32; ++k) answerExpected.push_back(uint8_t(0xc0 + k));
    EXPECT_EQ(answer, answerExpected);
    EXPECT_EQ(answer.size(), 57u);
    EXPECT_LT(answer.size(), expected.size()) << "never more back than was sent";
    uint32_t cookie = 0;
    EXPECT_TRUE(net::ReadChallengeAnswer(answer.data(), answer.size(), kApp, cookie, read));
    EXPECT_EQ(cookie, 0x01020304u);
    EXPECT_EQ(read, hostKey);
    EXPECT_FALSE(net::ReadChallengeAnswer(answer.data(), answer.size(), kOtherApp, cookie, read));
    EXPECT_FALSE(net::ReadChallengeAnswer(expected.data(), expected.size(), kApp, cookie, read));

    // The joiner's key with its cookie: the answer's layout under its own
    // magic, and neither is taken for the other.
    Bytes keyExpected = answerExpected;
    keyExpected[4] = '+';
    keyExpected[21] = 0xa1;
    for (uint8_t k = 0; k < 32; ++k) keyExpected[25 + k] = uint8_t(0x80 + k);
    const Bytes joinerKey = net::WriteJoinerKey(kApp, 0xa1020304, joiner);
    EXPECT_EQ(joinerKey, keyExpected);
    EXPECT_TRUE(net::ReadJoinerKey(joinerKey.data(), joinerKey.size(), kApp, cookie, read));
    EXPECT_EQ(cookie, 0xa1020304u);
    EXPECT_EQ(read, joiner);
    EXPECT_FALSE(net::ReadJoinerKey(answer.data(), answer.size(), kApp, cookie, read));
    EXPECT_FALSE(net::ReadChallengeAnswer(joinerKey.data(), joinerKey.size(), kApp, cookie, read));
    EXPECT_FALSE(net::ReadJoinerKey(joinerKey.data(), joinerKey.size(), kOtherApp, cookie, read));

    // An end's word of a drop: 1 lost or 0 closed, then the MAC of what
    // came before: BLAKE2b of 16 bytes keyed with the sender's key
    // 20 21 .. 3f.
    net::SessionKey key;
    for (uint8_t k = 0; k < 32; ++k) key[k] = uint8_t(0x20 + k);
    const Bytes drop = {'Q',  'O',  'V',  'A',  '-',  0x51, 0x4f, 0x56, 0x41, 1,    2,    3,    4,
                        5,    6,    7,    8,    9,    10,   11,   12,   1,    0xc6, 0x4e, 0xdc, 0x16,
                        0xab, 0x8d, 0x72, 0x86, 0x83, 0x54, 0x2d, 0xad, 0x31, 0x1e, 0x6f, 0x63};
    EXPECT_EQ(net::WriteDropNotice(kApp, key, true), drop);
    bool lost = false;
    EXPECT_TRUE(net::ReadDropNotice(drop.data(), drop.size(), kApp, key, lost));
    EXPECT_TRUE(lost);
    const Bytes closed = {'Q',  'O',  'V',  'A',  '-',  0x51, 0x4f, 0x56, 0x41, 1,    2,    3,    4,
                          5,    6,    7,    8,    9,    10,   11,   12,   0,    0x8c, 0xe7, 0x9c, 0x7c,
                          0x83, 0x07, 0x69, 0xf3, 0x2b, 0xaf, 0x64, 0x90, 0x93, 0x6a, 0x3a, 0x3f};
    EXPECT_EQ(net::WriteDropNotice(kApp, key, false), closed);
    EXPECT_TRUE(net::ReadDropNotice(closed.data(), closed.size(), kApp, key, lost));
    EXPECT_FALSE(lost);
    // The kind changed under the MAC, the MAC changed, another key, short.
    Bytes flipped = drop;
    flipped[21] = 0;
    Bytes badMac = drop;
    badMac.back() ^= 1;
    net::SessionKey otherKey = key;
    otherKey[0] ^= 1;
    for (const Bytes& bad : {flipped, badMac, Bytes(drop.begin(), drop.end() - 1), answer})
        EXPECT_FALSE(net::ReadDropNotice(bad.data(), bad.size(), kApp, key, lost));
    EXPECT_FALSE(net::ReadDropNotice(drop.data(), drop.size(), kApp, otherKey, lost));
    EXPECT_FALSE(net::ReadDropNotice(drop.data(), drop.size(), kOtherApp, key, lost));
    EXPECT_TRUE(net::LooksLikeDropNotice(badMac.data(), badMac.size(), kApp));
    EXPECT_FALSE(net::ReadChallengeAnswer(drop.data(), drop.size(), kApp, cookie, read));

    const net::ChallengeKey challengeKey{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    const uint32_t base = net::MakeCookie(challengeKey, 0x0100007f, 5000, joiner, 9);
    net::PublicKey otherJoiner = joiner;
    otherJoiner[31] ^= 1;
    EXPECT_EQ(net::MakeCookie(challengeKey, 0x0100007f, 5000, joiner, 9), base);
    EXPECT_NE(net::MakeCookie(challengeKey, 0x0200007f, 5000, joiner, 9), base);
    EXPECT_NE(net::MakeCookie(challengeKey, 0x0100007f, 5001, joiner, 9), base);
    EXPECT_NE(net::MakeCookie(challengeKey, 0x0100007f, 5000, otherJoiner, 9), base);
    EXPECT_NE(net::MakeCookie(challengeKey, 0x0100007f, 5000, joiner, 10), base);
    EXPECT_NE(net::MakeCookie({challengeKey.k0 ^ 1, challengeKey.k1}, 0x0100007f, 5000, joiner, 9), base);
}

// The session's keys: X25519 of one end's secret key and the other's
// public key, then BLAKE2b-512 of that, the joiner's public key and the
// host's; the joiner receives under the first half and sends under the
// second, the host the other way round. The keys 01 02 .. 20 (joiner) and
// 41 42 .. 60 (host).
TEST(Challenge, SessionKeysAreTheExchangeOfTheTwoKeyPairs) {
    net::KeyPair joiner, host;
    for (uint8_t k = 0; k < 32; ++k) {
        joiner.secretKey[k] = uint8_t(1 + k);
        host.secretKey[k] = uint8_t(0x41 + k);
    }
    joiner.publicKey = {0x07, 0xa3, 0x7c, 0xbc, 0x14, 0x20, 0x93, 0xc8, 0xb7, 0x55, 0xdc, 0x1b, 0x10, 0xe8, 0x6c, 0xb4,
                        0x26, 0x37, 0x4a, 0xd1, 0x6a, 0xa8, 0x53, 0xed, 0x0b, 0xdf, 0xc0, 0xb2, 0xb8, 0x6d, 0x1c, 0x7c};
    host.publicKey = {0x64, 0xb1, 0x01, 0xb1, 0xd0, 0xbe, 0x5a, 0x87, 0x04, 0xbd, 0x07, 0x8f, 0x98, 0x95, 0x00, 0x1f,
                      0xc0, 0x3e, 0x8e, 0x9f, 0x95, 0x22, 0xf1, 0x88, 0xdd, 0x12, 0x8d, 0x98, 0x46, 0xd4, 0x84, 0x66};
    const net::SessionKey joinerReceives = {0x15, 0xdc, 0x28, 0x3d, 0x94, 0x9c, 0xc8, 0xb8, 0xff, 0x3c, 0x52,
                                            0x81, 0xf7, 0x8f, 0x04, 0x80, 0xe4, 0x30, 0x88, 0x15, 0xbf, 0xd0,
                                            0x70, 0xb8, 0xe7, 0x33, 0xdd, 0x32, 0x77, 0xdc, 0xd5, 0xc1};
    const net::SessionKey joinerSends = {0x22, 0x9f, 0xa5, 0xa1, 0x9c, 0x7e, 0x27, 0xf6, 0xcb, 0x15, 0x64,
                                         0xfb, 0x8a, 0x65, 0x01, 0x50, 0xd2, 0x37, 0xcc, 0x1e, 0xac, 0x96,
                                         0x2c, 0xf4, 0x23, 0x44, 0xb5, 0x42, 0x81, 0x38, 0xee, 0x3f};
    net::SessionKeys ofJoiner, ofHost;
    ASSERT_TRUE(net::JoinerSessionKeys(joiner, host.publicKey, ofJoiner));
    ASSERT_TRUE(net::HostSessionKeys(host, joiner.publicKey, ofHost));
    EXPECT_EQ(ofJoiner.receive, joinerReceives);
    EXPECT_EQ(ofJoiner.send, joinerSends);
    EXPECT_EQ(ofHost.receive, joinerSends);
    EXPECT_EQ(ofHost.send, joinerReceives);
    // A public key of a small order gives no key at all.
    EXPECT_FALSE(net::JoinerSessionKeys(joiner, net::PublicKey{}, ofJoiner));
    EXPECT_FALSE(net::HostSessionKeys(host, net::PublicKey{}, ofHost));

    // Fresh pairs differ, and make keys both ends agree on.
    const net::KeyPair a = net::NewKeyPair(), b = net::NewKeyPair();
    EXPECT_NE(a.publicKey, b.publicKey);
    ASSERT_TRUE(net::JoinerSessionKeys(a, b.publicKey, ofJoiner));
    ASSERT_TRUE(net::HostSessionKeys(b, a.publicKey, ofHost));
    EXPECT_EQ(ofJoiner.send, ofHost.receive);
    EXPECT_EQ(ofJoiner.receive, ofHost.send);
    EXPECT_NE(ofJoiner.send, ofJoiner.receive);

    // A datagram's MAC key: BLAKE2b-128 of "datagram MAC" keyed with the
    // way's session key, as two little-endian words.
    net::SessionKey key;
    for (uint8_t k = 0; k < 32; ++k) key[k] = uint8_t(0x20 + k);
    const net::ChallengeKey mac = net::DatagramMacKey(key);
    EXPECT_EQ(mac.k0, 0x251d6c55c0038dd1ull);
    EXPECT_EQ(mac.k1, 0x1dff829bf93a627bull);
}

// The keyed hash the cookie and every datagram's check are made with: the
// published SipHash-2-4 values for the key 00 01 .. 0f and the messages
// 00 01 .. of 0, 7, 8 and 15 bytes, added whole and in pieces.
// The budget on a clock of its own. A source spends 4 at once and then 2 a
// second; all together 64 at once and 512 a second; the turn goes to the
// source never served, else served longest ago, else waiting longest.
TEST(Challenge, TheJoinBudgetGoesRoundTheSourcesAndHoldsEachToItsOwn) {
    using Clock = net::JoinBudget::Clock;
    const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
    const auto at = [t0](int ms) { return t0 + std::chrono::milliseconds(ms); };
    net::JoinBudget budget;
    uint32_t source = 0;
    uint64_t passedBy = 0;
    // One source alone: four at once, then one each half second.
    int served = 0;
    for (int k = 0; k < 10; ++k)
        if (budget.Holds(1, at(0)) && budget.Wait(1, at(0)) && budget.Next(at(0), source, passedBy)) ++served;
    EXPECT_EQ(served, 4);
    EXPECT_FALSE(budget.Holds(1, at(499)));
    EXPECT_TRUE(budget.Holds(1, at(500)));

    // Sources 10, 11, 12 wait in that order; 11 has been served before,
    // 10 and 12 not: 10, then 12, then 11.
    net::JoinBudget turns;
    ASSERT_TRUE(turns.Wait(11, at(0)) && turns.Next(at(0), source, passedBy));
    for (const uint32_t s : {10u, 11u, 12u}) ASSERT_TRUE(turns.Wait(s, at(10 + int(s))));
    std::vector<std::pair<uint32_t, uint64_t>> order;
    while (turns.Next(at(100), source, passedBy)) order.push_back({source, passedBy});
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uint64_t>>{{10, 0}, {12, 1}, {11, 2}}));
    // A key waits a second at most.
    ASSERT_TRUE(turns.Wait(13, at(200)));
    turns.ForgetStale(at(1100));
    EXPECT_TRUE(turns.IsWaiting(13));
    turns.ForgetStale(at(1201));
    EXPECT_FALSE(turns.IsWaiting(13));

    // A hundred sources waiting at once: 64 turns, then 512 a second.
    net::JoinBudget all;
    for (uint32_t s = 100; s < 200; ++s) ASSERT_TRUE(all.Wait(s, at(0)));
    int now = 0;
    while (all.Next(at(0), source, passedBy)) ++now;
    EXPECT_EQ(now, 64);
    int later = 0;
    while (all.Next(at(62), source, passedBy)) ++later;
    EXPECT_EQ(later, 31);
}

TEST(Challenge, KeyedHashGivesThePublishedValues) {
    const net::ChallengeKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    uint8_t message[15];
    for (uint8_t i = 0; i < 15; ++i) message[i] = i;
    struct Case {
        size_t length;
        uint64_t hash;
    };
    for (const Case& c : {Case{0, 0x726fdb47dd0e0e31ull}, Case{7, 0xab0200f58b01d137ull},
                          Case{8, 0x93f5f5799a932462ull}, Case{15, 0xa129ca6149be45e5ull}}) {
        net::SipHash whole(key);
        whole.Add(message, c.length);
        EXPECT_EQ(whole.Finish(), c.hash) << c.length;
        net::SipHash pieces(key);
        for (size_t at = 0; at < c.length; at += 3) pieces.Add(message + at, std::min<size_t>(3, c.length - at));
        EXPECT_EQ(pieces.Finish(), c.hash) << c.length;
    }
}

namespace {

// ENet's disconnect as an 8-byte command behind the peer word: to peer id
// peer in session session, unacknowledged, with no MAC; with zeros in the
// MAC field when zeroCheck. Sent with the right peer and session it
// would end the connection if it were taken.
Bytes ForgedDisconnect(uint16_t peer, uint16_t session, bool zeroCheck) {
    Bytes b{uint8_t((peer | session << 12) >> 8), uint8_t(peer | session << 12)};
    if (zeroCheck) b.insert(b.end(), {0, 0, 0, 0});
    b.insert(b.end(), {0x04, 0xFF, 0, 0});  // disconnect; no channel, sequence 0
    b.insert(b.end(), {0, 0, 0, 0});          // data
    return b;
}

}  // namespace

namespace {

// A UDP host's options on a free port and Ann's to join it; false when no
// port is free.
bool OnAFreePort(net::HostOptions& host, net::JoinOptions& join) {
    const uint16_t port = polling::FreeUdpPort();
    host = HostOn(port);
    join = JoinAt(port);
    return port != 0;
}

// A session of two on a free port, its link losing the share given with a
// short delay, whose client's datagrams pass through `forged` (where the
// test reads the join and adds its own); the host's peer id, -1 on failure.
net::PeerId StartForgedSession(double loss, const std::shared_ptr<net::ForgedDatagrams>& forged,
                               std::unique_ptr<net::Endpoint>& host, std::unique_ptr<net::Endpoint>& client) {
    net::HostOptions hostOptions;
    net::JoinOptions options;
    if (!OnAFreePort(hostOptions, options)) return -1;
    hostOptions.noticeCapacity = 4096;
    options.noticeCapacity = 4096;
    auto link = std::make_shared<net::TestLink>();
    options.forTest = link;
    link->lossy.loss = loss;
    link->lossy.delayMs = 5;
    link->forged = forged;
    return StartUdpSession(hostOptions, options, host, client);
}

}  // namespace

// Datagrams forged with the peer's address and port, both ways, while both
// ends send: ENet's own disconnect for every peer id a session of two may
// use and every session id, without the MAC or with a wrong one, and
// random bytes. Nothing of them is taken: no end hears of a leave or a
// loss, and every message arrives whole and in order, also at 20 % loss.
TEST(UdpTransport, DatagramsForgedAsThePeerWithoutTheMacChangeNothing) {
    struct Case {
        const char* what;
        double loss;
    };
    for (const Case& c : {Case{"clear link", 0.0}, Case{"20 % loss", 0.2}}) {
        SCOPED_TRACE(c.what);
        auto forged = std::make_shared<net::ForgedDatagrams>();
        std::unique_ptr<net::Endpoint> host, client;
        const net::PeerId ann = StartForgedSession(c.loss, forged, host, client);
        ASSERT_NE(ann, -1);

        std::mt19937 random(11);
        constexpr int kMessages = 40;
        for (int i = 0; i < kMessages; ++i) {
            const Bytes message = Numbered(i);
            ASSERT_EQ(client->Send(net::kHostPeer, message.data(), message.size(), 0), net::SendResult::Sent) << i;
            ASSERT_EQ(host->Send(ann, message.data(), message.size(), 0), net::SendResult::Sent) << i;
            for (bool toHost : {true, false}) {
                if (i < 8) {
                    for (uint16_t session = 0; session < 4; ++session) {
                        forged->Put(toHost, ForgedDisconnect(uint16_t(i % 4), session, i >= 4));
                    }
                }
                for (int k = 0; k < 5; ++k) {
                    Bytes noise(1 + random() % 600);
                    for (uint8_t& b : noise) b = uint8_t(random());
                    forged->Put(toHost, noise);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (net::Endpoint* end : {host.get(), client.get()}) {
            for (int i = 0; i < kMessages; ++i) {
                net::Message message;
                ASSERT_TRUE(polling::WaitUntil([&] { return end->Receive(message); })) << i;
                ASSERT_EQ(message.bytes, Numbered(i)) << i;
            }
        }
        // A forged leave would have been told by now; the links still carry.
        const uint8_t b[] = {7};
        net::Message m;
        ASSERT_EQ(client->Send(net::kHostPeer, b, 1, 0), net::SendResult::Sent);
        ASSERT_TRUE(polling::WaitUntil([&] { return host->Receive(m); }));
        ASSERT_EQ(host->Send(ann, b, 1, 0), net::SendResult::Sent);
        ASSERT_TRUE(polling::WaitUntil([&] { return client->Receive(m); }));
        net::Notice n;
        for (net::Endpoint* end : {host.get(), client.get()})
            while (end->TakeNotice(n)) EXPECT_EQ(n.kind, net::Notice::SendComplete) << int(n.kind);
    }
}

namespace {

// What a machine on the path reads of a join: the application id (in
// every datagram of the challenge), both public keys, the cookie, the
// connection's id and the peer words each way.
struct ReadJoin {
    net::PublicKey joinerKey{};
    net::PublicKey hostKey{};
    uint32_t cookie = 0;
    uint8_t connectId[4] = {};  // as on the wire
    uint16_t toHostWord = 0, toClientWord = 0;
    int found = 0;
};

bool IsOurs(const Bytes& b) { return b.size() >= 5 && b[0] == 'Q' && b[1] == 'O' && b[2] == 'V' && b[3] == 'A'; }

ReadJoin Read(net::ForgedDatagrams& path) {
    std::lock_guard<std::mutex> hold(path.lock);
    ReadJoin join;
    bool request = false, answer = false, connect = false, toHostSeen = false, toClientSeen = false;
    for (const auto& [toHost, b] : path.seen) {
        if (IsOurs(b)) {
            // "QOVA?" app key zeros; "QOVA!" app cookie key.
            if (toHost && b[4] == '?' && b.size() == 64) {
                std::copy(b.begin() + 21, b.begin() + 53, join.joinerKey.begin());
                request = true;
            } else if (!toHost && b[4] == '!' && b.size() == 57) {
                join.cookie = uint32_t(b[21]) << 24 | uint32_t(b[22]) << 16 | uint32_t(b[23]) << 8 | b[24];
                std::copy(b.begin() + 25, b.end(), join.hostKey.begin());
                answer = true;
            }
            continue;
        }
        if (b.size() < 4) continue;
        const uint16_t word = uint16_t(b[0] << 8 | b[1]);
        if ((word & 0x0FFF) == 0x0FFF) {
            // The connection request: send time, MAC field, then the
            // connect command, whose connection id is 40 bytes in.
            if (toHost && b.size() >= 56 && (b[8] & 0x0F) == 2) {
                std::copy(b.begin() + 48, b.begin() + 52, join.connectId);
                connect = true;
            }
            continue;
        }
        // A regular datagram: its peer word without the flags.
        (toHost ? join.toHostWord : join.toClientWord) = word & 0x3FFF;
        (toHost ? toHostSeen : toClientSeen) = true;
    }
    join.found = request + answer + connect + toHostSeen + toClientSeen;
    return join;
}

// The counter an end puts after a datagram of a connection (8 bytes,
// big-endian), and the MAC field (behind a peer word without the send
// time) filled as an end fills it: the keyed hash of the datagram, counter
// included, with the connection's id there, folded, big-endian.
void PutMac(Bytes& b, const net::ChallengeKey& key, const uint8_t (&connectId)[4], uint64_t counter = 1ull << 40) {
    for (int k = 7; k >= 0; --k) b.push_back(uint8_t(counter >> (8 * k)));
    std::copy(connectId, connectId + 4, b.begin() + 2);
    net::SipHash hash(key);
    hash.Add(b.data(), b.size());
    const uint32_t folded = net::Fold(hash.Finish());
    for (size_t k = 0; k < 4; ++k) b[2 + k] = uint8_t(folded >> (24 - 8 * k));
}

// ENet's unacknowledged disconnect with a closing end's word, behind the
// peer word and the MAC field.
Bytes Disconnect(uint16_t peerWord, const net::ChallengeKey& key, const uint8_t (&connectId)[4]) {
    Bytes b{uint8_t(peerWord >> 8), uint8_t(peerWord), 0, 0, 0, 0, 0x04, 0xFF, 0, 0, 0x51, 0x56, 0x42, 0x59};
    PutMac(b, key, connectId);
    return b;
}

// Keys a forger can make of what it read: the old check's (the cookie and
// the connection's id), and session keys made of the public keys alone.
std::vector<net::SessionKey> GuessedKeys(const ReadJoin& join) {
    net::SessionKey fromIds{};
    for (size_t k = 0; k < 4; ++k) fromIds[k] = uint8_t(join.cookie >> (24 - 8 * k));
    std::copy(join.connectId, join.connectId + 4, fromIds.begin() + 4);
    net::SessionKey mixed{};
    for (size_t k = 0; k < mixed.size(); ++k) mixed[k] = join.joinerKey[k] ^ join.hostKey[k];
    return {fromIds, join.joinerKey, join.hostKey, mixed};
}

std::vector<net::ChallengeKey> GuessedMacKeys(const ReadJoin& join) {
    uint32_t connectId = 0;
    std::memcpy(&connectId, join.connectId, 4);
    uint64_t appWord = 0;
    for (size_t k = 0; k < net::kAppIdSize; ++k) appWord ^= uint64_t{kApp[k]} << (8 * (k % 8));
    // The old check's key, which the join gave away.
    std::vector<net::ChallengeKey> keys{{(uint64_t{join.cookie} << 32) | connectId, appWord},
                                        net::ConnectRequestMacKey(kApp)};
    for (const net::SessionKey& key : GuessedKeys(join)) keys.push_back(net::DatagramMacKey(key));
    return keys;
}

}  // namespace

// A machine on the path reads the whole join (the application id, both
// public keys, the cookie, the connection's id, the peer words) and then
// forges, both ways, from each end's address: ENet's disconnect and our
// drop notice under every key it can make of what it read (the old drop
// notice with the cookie too), and 200 datagrams of random commands with
// MACs under those keys. Nothing of it is taken, on a clear link and at
// 20 % loss: no end hears of a leave or a loss and every message arrives
// in order. The same disconnect and notice under the session's own keys
// do end it.
TEST(UdpTransport, ForgeriesFromWhatTheJoinShowsChangeNothingButTheRealKeysDo) {
    struct Case {
        const char* what;
        double loss;
    };
    for (const Case& c : {Case{"clear link", 0.0}, Case{"20 % loss", 0.2}}) {
        SCOPED_TRACE(c.what);
        auto path = std::make_shared<net::ForgedDatagrams>();
        std::unique_ptr<net::Endpoint> host, client;
        const net::PeerId ann = StartForgedSession(c.loss, path, host, client);
        ASSERT_NE(ann, -1);
        const uint8_t one[] = {1};
        ASSERT_EQ(host->Send(ann, one, 1, 0), net::SendResult::Sent);
        net::Message m;
        ASSERT_TRUE(polling::WaitUntil([&] { return client->Receive(m); }));
        ReadJoin join;
        ASSERT_TRUE(polling::WaitUntil([&] { return (join = Read(*path)).found == 5; })) << join.found;

        std::mt19937 random(23);
        constexpr int kMessages = 20;
        const std::vector<net::ChallengeKey> macKeys = GuessedMacKeys(join);
        for (int i = 0; i < kMessages; ++i) {
            const Bytes message = Numbered(i);
            ASSERT_EQ(client->Send(net::kHostPeer, message.data(), message.size(), 0), net::SendResult::Sent) << i;
            ASSERT_EQ(host->Send(ann, message.data(), message.size(), 0), net::SendResult::Sent) << i;
            for (bool toHost : {true, false}) {
                const uint16_t word = toHost ? join.toHostWord : join.toClientWord;
                if (i == 0) {
                    for (const net::ChallengeKey& key : macKeys)
                        path->Put(toHost, Disconnect(word, key, join.connectId));
                    for (const net::SessionKey& key : GuessedKeys(join))
                        for (bool lost : {true, false}) path->Put(toHost, net::WriteDropNotice(kApp, key, lost));
                    Bytes oldNotice = {'Q', 'O', 'V', 'A', '-'};
                    oldNotice.insert(oldNotice.end(), kApp.begin(), kApp.end());
                    for (size_t k = 0; k < 4; ++k) oldNotice.push_back(uint8_t(join.cookie >> (24 - 8 * k)));
                    oldNotice.push_back(1);
                    path->Put(toHost, oldNotice);
                }
                // Ten a round, 200 each way.
                for (int k = 0; k < 10; ++k) {
                    Bytes noise(6 + random() % 200);
                    for (uint8_t& b : noise) b = uint8_t(random());
                    noise[0] = uint8_t(word >> 8);
                    noise[1] = uint8_t(word);
                    PutMac(noise, macKeys[random() % macKeys.size()], join.connectId);
                    path->Put(toHost, noise);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (net::Endpoint* end : {host.get(), client.get()}) {
            for (int i = 0; i < kMessages; ++i) {
                ASSERT_TRUE(polling::WaitUntil([&] { return end->Receive(m); })) << i;
                ASSERT_EQ(m.bytes, Numbered(i)) << i;
            }
        }
        // A forged end would have been told by now; the links still carry.
        ASSERT_EQ(client->Send(net::kHostPeer, one, 1, 0), net::SendResult::Sent);
        ASSERT_TRUE(polling::WaitUntil([&] { return host->Receive(m); }));
        ASSERT_EQ(host->Send(ann, one, 1, 0), net::SendResult::Sent);
        ASSERT_TRUE(polling::WaitUntil([&] { return client->Receive(m); }));
        net::Notice n;
        for (net::Endpoint* end : {host.get(), client.get()})
            while (end->TakeNotice(n)) EXPECT_EQ(n.kind, net::Notice::SendComplete) << int(n.kind);

        // With the session's keys: the client's disconnect ends the host's
        // end, the host's notice the client's.
        net::SessionKeys real;
        {
            std::lock_guard<std::mutex> hold(path->lock);
            ASSERT_TRUE(path->clientKeysKnown);
            real = path->clientKeys;
        }
        path->Put(true, Disconnect(join.toHostWord, net::DatagramMacKey(real.send), join.connectId));
        ASSERT_TRUE(polling::WaitUntil([&] { return host->TakeNotice(n) && n.kind != net::Notice::SendComplete; }));
        EXPECT_EQ(n.kind, net::Notice::Left);
        EXPECT_EQ(n.peer, ann);
        path->Put(false, net::WriteDropNotice(kApp, real.receive, true));
        ASSERT_TRUE(polling::WaitUntil([&] { return client->TakeNotice(n) && n.kind != net::Notice::SendComplete; }));
        EXPECT_EQ(n.kind, net::Notice::Lost);
    }
}

// The host stopped (its thread not run, as under SIGSTOP) while its client
// gives up on it and closes, as the game does on a lost session. The
// host's own time-out is far off: it learns of the end only from what the
// client said, which waits in its socket until it runs.
TEST(UdpTransport, AHostStoppedWhileItsClientGivesUpIsToldWhenItRuns) {
    struct Case {
        const char* what;
        bool clientCloses;  // else the client loses the silent host
        net::Notice::Kind told;
    };
    for (const Case& c :
         {Case{"lost to silence", false, net::Notice::Lost}, Case{"closed", true, net::Notice::Left}}) {
        SCOPED_TRACE(c.what);
        net::HostOptions hostOptions;
        net::JoinOptions options;
        ASSERT_TRUE(OnAFreePort(hostOptions, options));
        auto hostLink = std::make_shared<net::TestLink>();
        hostOptions.forTest = hostLink;
        hostLink->lostAfterMs = 600000;
        auto paused = std::make_shared<std::atomic<bool>>(false);
        hostLink->paused = paused;
        auto link = std::make_shared<net::TestLink>();
        options.forTest = link;
        link->lostAfterMs = 1000;
        std::unique_ptr<net::Endpoint> host, client;
        const net::PeerId ann = StartUdpSession(hostOptions, options, host, client);
        ASSERT_NE(ann, -1);
        net::Notice n;

        *paused = true;
        if (!c.clientCloses) {
            ASSERT_TRUE(polling::WaitUntil([&] { return client->TakeNotice(n) && n.kind == net::Notice::Lost; }));
        }
        client.reset();
        *paused = false;
        const auto resumed = std::chrono::steady_clock::now();
        ASSERT_TRUE(polling::WaitUntil([&] {
            return host->TakeNotice(n) && n.kind != net::Notice::SendComplete && n.kind != net::Notice::SendFailed;
        }));
        std::printf("%s: told %lld ms after it ran again\n", c.what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - resumed)
                                               .count()));
        EXPECT_EQ(n.kind, c.told);
        EXPECT_EQ(n.peer, ann);
        const uint8_t b[] = {1};
        EXPECT_EQ(host->Send(ann, b, 1, 1), net::SendResult::NoConnection);
    }
}

// What an end sends just before it ends the connection (a last frame whose
// event ends the session) reaches the other end before the end does, also
// when both come in one pass of its own, and also at 20 % loss with 100 ms
// each way, where the word of the end must not overtake a resent message:
// the host dropping its client, and the client closing, several times
// each; the other end is told it left, never that it was lost.
TEST(UdpTransport, TheLastMessageBeforeAnEndArrivesBeforeTheEnd) {
    struct Case {
        const char* what;
        double loss;
        int delayMs;
        int rounds;
        int firstMessage;  // under loss, of several datagrams
    };
    for (const Case& c : {Case{"clear link", 0.0, 0, 10, 0}, Case{"20 % loss", 0.2, 100, 5, 10}}) {
        for (bool hostEnds : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (hostEnds ? ", the host drops" : ", the client closes"));
            for (int round = 0; round < c.rounds; ++round) {
                net::HostOptions hostOptions;
                net::JoinOptions options;
                ASSERT_TRUE(OnAFreePort(hostOptions, options));
                auto link = std::make_shared<net::TestLink>();
                options.forTest = link;
                link->lossy.loss = c.loss;
                link->lossy.delayMs = c.delayMs;
                link->lossy.seed = uint32_t(1 + round);
                std::unique_ptr<net::Endpoint> host, client;
                const net::PeerId ann = StartUdpSession(hostOptions, options, host, client);
                ASSERT_NE(ann, -1);
                const Bytes last = Numbered(c.firstMessage + round);
                net::Endpoint& ending = hostEnds ? *host : *client;
                net::Endpoint& told = hostEnds ? *client : *host;
                ASSERT_EQ(ending.Send(hostEnds ? ann : net::kHostPeer, last.data(), last.size(), 0),
                          net::SendResult::Sent);
                if (hostEnds)
                    host->Drop(ann);
                else
                    client.reset();
                net::Notice n;
                ASSERT_TRUE(polling::WaitUntil([&] {
                    return told.TakeNotice(n) && n.kind != net::Notice::SendComplete &&
                           n.kind != net::Notice::SendFailed;
                }));
                EXPECT_EQ(int(n.kind), int(net::Notice::Left)) << round;
                net::Message m;
                ASSERT_TRUE(told.Receive(m)) << round;
                EXPECT_EQ(m.bytes, last);
            }
        }
    }
}

// The window of counters taken on one way of a connection: each once, and
// none 4,096 or more below the highest taken; the counters start at 1.
TEST(ReplayWindow, TakesEachCounterOnceAndNoneLongPast) {
    struct Case {
        uint64_t counter;
        bool taken;
    };
    const Case cases[] = {
        {0, false},    {1, true},       {1, false},    {3, true},     {2, true},     {3, false},
        {5000, true},  {904, false},    {905, true},   {905, false},  {4999, true},  {64, false},
        {5000, false}, {70000, true},   {65904, false}, {65905, true}, {69999, true}, {69999, false},
        {1ull << 62, true}, {(1ull << 62) - 4095, true}, {(1ull << 62) - 4096, false}, {70000, false},
    };
    net::ReplayWindow window;
    for (const Case& c : cases) EXPECT_EQ(window.Take(c.counter), c.taken) << c.counter;
}

namespace {

// Message i of a long run: its number, 4 bytes big-endian, then 4 more.
Bytes Indexed(int i) {
    return {uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i), 0x51, 0x4f, 0x56, 0x41};
}

// Messages [from, to) sent both ways in batches, each taken whole and in
// order at the other end before the next batch; no notice but an
// acknowledgement meanwhile.
bool ExchangeIndexed(net::Endpoint& host, net::Endpoint& client, net::PeerId ann, int from, int to) {
    constexpr int kBatch = 500;
    for (int first = from; first < to; first += kBatch) {
        const int last = std::min(to, first + kBatch);
        for (int i = first; i < last; ++i) {
            const Bytes b = Indexed(i);
            if (client.Send(net::kHostPeer, b.data(), b.size(), 0) != net::SendResult::Sent ||
                host.Send(ann, b.data(), b.size(), 0) != net::SendResult::Sent) {
                ADD_FAILURE() << "send " << i;
                return false;
            }
        }
        for (net::Endpoint* end : {&host, &client}) {
            for (int i = first; i < last; ++i) {
                net::Message m;
                if (!polling::WaitUntil([&] { return end->Receive(m); }) || m.bytes != Indexed(i)) {
                    ADD_FAILURE() << (end == &host ? "host" : "client") << " took message " << i << " as "
                                  << (m.bytes.size() >= 4 ? int(m.bytes[0] << 24 | m.bytes[1] << 16 |
                                                                m.bytes[2] << 8 | m.bytes[3])
                                                          : -1);
                    return false;
                }
            }
            net::Notice n;
            while (end->TakeNotice(n))
                if (n.kind != net::Notice::SendComplete) {
                    ADD_FAILURE() << "notice " << int(n.kind) << " by message " << last;
                    return false;
                }
        }
    }
    return true;
}

}  // namespace

// Every datagram of the session's first seconds (the join and the first
// messages each way, as a machine on the path records them) is sent again,
// unchanged, from each end's address once ENet's 16-bit numbers of the
// messages have come round: just before the wrap, where its messages would
// pass for ones still to come, and again amid the numbers they bore. None
// is taken: every message arrives once, in order, with its own bytes, no
// stale one in its place, and the session goes on.
TEST(UdpTransport, DatagramsSentAgainOnceTheNumbersComeRoundAreRefused) {
    auto path = std::make_shared<net::ForgedDatagrams>();
    std::unique_ptr<net::Endpoint> host, client;
    const net::PeerId ann = StartForgedSession(0.0, path, host, client);
    ASSERT_NE(ann, -1);
    ASSERT_TRUE(ExchangeIndexed(*host, *client, ann, 0, 2000));
    std::deque<std::pair<bool, Bytes>> recorded;
    {
        std::lock_guard<std::mutex> hold(path->lock);
        recorded = path->seen;
    }
    // What the replay needs: the first batch's messages each way among the
    // recorded datagrams, whose numbers come round again. However many
    // datagrams they went in (a busy machine puts more in each).
    for (const bool toHost : {true, false}) {
        std::set<int> carried;
        const Bytes tail = {0x51, 0x4f, 0x56, 0x41};
        for (const auto& [way, bytes] : recorded)
            for (auto at = bytes.begin(); way == toHost && at != bytes.end();) {
                at = std::search(at, bytes.end(), tail.begin(), tail.end());
                if (at == bytes.end()) break;
                if (at - bytes.begin() >= 4) carried.insert(int(at[-4]) << 24 | int(at[-3]) << 16 | int(at[-2]) << 8 | int(at[-1]));
                ++at;
            }
        for (int i = 0; i < 500; ++i) ASSERT_EQ(carried.count(i), 1u) << (toHost ? "to the host" : "to the client") << ": message " << i;
    }
    int sent = 2000;
    for (const int replayAt : {65536 - 300, 65536 + 1000}) {
        ASSERT_TRUE(ExchangeIndexed(*host, *client, ann, sent, replayAt));
        {
            std::lock_guard<std::mutex> hold(path->lock);
            for (const auto& datagram : recorded) path->waiting.push_back(datagram);
        }
        ASSERT_TRUE(ExchangeIndexed(*host, *client, ann, replayAt, replayAt + 1500)) << "replayed at " << replayAt;
        sent = replayAt + 1500;
    }
    net::Message m;
    for (net::Endpoint* end : {host.get(), client.get()}) EXPECT_FALSE(end->Receive(m));
}

namespace {

// Sockets of an attacker's own, each on its own loopback address
// 127.<net>.y.x so that each is a source of its own, as many machines are.
// Their ports lie below the system's range for ports it hands out, so
// that a thousand of them take none a test running beside them was given
// (the host listens on that port at every address).
struct Sources {
    Sources(int count, int net) {
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) continue;
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr =
                htonl((127u << 24) | (uint32_t(net) << 16) | (uint32_t(i / 200) << 8) | uint32_t(10 + i % 200));
            bool bound = false;
            for (uint16_t port = 21000; !bound && port < 21100; ++port) {
                from.sin_port = htons(port);
                bound = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0;
            }
            if (!bound) {
                close(fd);
                continue;
            }
            fds.push_back(fd);
        }
    }
    ~Sources() {
        for (int fd : fds) close(fd);
    }
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;
    std::vector<int> fds;
};

void SendTo(int fd, uint16_t port, const Bytes& b) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

net::PublicKey RandomKey(std::mt19937& random) {
    net::PublicKey key;
    for (uint8_t& b : key) b = uint8_t(random());
    return key;
}

// Each source asks a cookie for each key; the cookies that came, by source.
std::vector<std::vector<std::pair<uint32_t, net::PublicKey>>> Cookies(
    const Sources& sources, uint16_t port, const std::vector<std::vector<net::PublicKey>>& keys) {
    std::vector<std::vector<std::pair<uint32_t, net::PublicKey>>> cookies(sources.fds.size());
    for (size_t s = 0; s < sources.fds.size(); ++s) {
        // One source at a time: a burst of all would overflow the host's socket.
        for (const net::PublicKey& key : keys[s]) SendTo(sources.fds[s], port, net::WriteChallengeRequest(kApp, key));
        uint8_t buffer[128];
        polling::WaitUntil(
            [&] {
                ssize_t n;
                while ((n = recv(sources.fds[s], buffer, sizeof(buffer), 0)) > 0) {
                    uint32_t cookie = 0;
                    net::PublicKey hostKey;
                    if (net::ReadChallengeAnswer(buffer, size_t(n), kApp, cookie, hostKey))
                        cookies[s].push_back({cookie, keys[s][cookies[s].size()]});
                }
                return cookies[s].size() == keys[s].size();
            },
            std::chrono::milliseconds(500));
    }
    return cookies;
}

// Round trips of one small message, client to host and back, for the
// time given: the session's pace, as the lock-step's exchange of frames
// sets it. Per second.
double RoundTrips(net::Endpoint& host, net::Endpoint& client, net::PeerId ann, std::chrono::milliseconds time,
                  std::vector<net::Notice>& hostNotices) {
    const uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto start = std::chrono::steady_clock::now();
    int trips = 0;
    net::Message m;
    net::Notice n;
    while (std::chrono::steady_clock::now() - start < time) {
        if (client.Send(net::kHostPeer, b, sizeof(b), 0) != net::SendResult::Sent) return 0;
        while (!host.Receive(m)) std::this_thread::yield();
        if (host.Send(ann, b, sizeof(b), 0) != net::SendResult::Sent) return 0;
        while (!client.Receive(m)) std::this_thread::yield();
        ++trips;
        while (host.TakeNotice(n))
            if (n.kind != net::Notice::SendComplete) hostNotices.push_back(n);
        while (client.TakeNotice(n)) {
        }
    }
    return trips / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

namespace {

// An attacker's sources sending joiner keys with valid cookies ("QOVA+"),
// cycling through each source's keys so that few are already kept, at a
// pace; what falls behind (the thread not run) is not made up at once, as
// a burst larger than the host's socket holds would lose the session's own
// datagrams with the flood's. The flood goes where `target` says.
class KeyFlood {
public:
    KeyFlood(const Sources& sources, uint16_t port, int keysPerSource, long perSecond, uint32_t seed)
        : target(port), sources_(sources), perSecond_(perSecond) {
        std::mt19937 random(seed);
        std::vector<std::vector<net::PublicKey>> keys(sources.fds.size());
        for (auto& ofSource : keys)
            for (int k = 0; k < keysPerSource; ++k) ofSource.push_back(RandomKey(random));
        cookies = Cookies(sources, port, keys);
        for (size_t k = 0; k < size_t(keysPerSource); ++k)
            for (size_t s = 0; s < cookies.size(); ++s)
                if (k < cookies[s].size())
                    flood_.push_back({s, net::WriteJoinerKey(kApp, cookies[s][k].first, cookies[s][k].second)});
    }
    ~KeyFlood() { Stop(); }
    KeyFlood(const KeyFlood&) = delete;
    KeyFlood& operator=(const KeyFlood&) = delete;

    void Start() {
        thread_ = std::thread([this] {
            auto next = std::chrono::steady_clock::now();
            for (size_t k = 0; !stop_ && !flood_.empty(); k = (k + 1) % flood_.size()) {
                SendTo(sources_.fds[flood_[k].first], target, flood_[k].second);
                ++sent;
                if (k % 100 == 99) {
                    next = std::max(next + std::chrono::microseconds(100 * 1000000 / perSecond_),
                                    std::chrono::steady_clock::now() - std::chrono::milliseconds(5));
                    std::this_thread::sleep_until(next);
                }
            }
        });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::vector<std::vector<std::pair<uint32_t, net::PublicKey>>> cookies;
    std::atomic<uint16_t> target;
    std::atomic<long> sent{0};

private:
    const Sources& sources_;
    long perSecond_;
    std::vector<std::pair<size_t, Bytes>> flood_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A socket nobody reads, where a flood goes between measures.
struct Drain {
    Drain() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(at);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            port = ntohs(at.sin_port);
    }
    ~Drain() {
        if (fd >= 0) close(fd);
    }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    int fd = -1;
    uint16_t port = 0;
};

// The key exchanges the host made for a source other than the loopback's
// 127.0.0.1 (the session's own ends and the real joiner).
size_t ExchangesForOthers(net::KeyExchanges& exchanges) {
    std::lock_guard<std::mutex> hold(exchanges.lock);
    return size_t(std::count_if(exchanges.made.begin(), exchanges.made.end(), [](const net::KeyExchanges::Made& m) {
        return m.source != htonl(INADDR_LOOPBACK);
    }));
}

}  // namespace

// Twenty sources of an attacker's own, each with valid cookies for 64 keys
// of its own, send joiner keys as fast as they can, 5,000 a second in the
// flooded halves of 10 s; three seconds in, a real joiner starts. The host
// spends no more key exchanges on them than their budgets hold, 4 each at
// once and 2 each a second, however fast the machine takes the flood (with
// no budget it makes one for nearly every key); the live session goes on,
// and the joiner gets in. The session's pace, flooded against quiet, is
// printed.
TEST(UdpTransport, AFloodOfJoinerKeysWithValidCookiesCostsNoMoreThanTheBudgetAndAJoinerGetsIn) {
    constexpr int kFloodSeconds = 10;
    net::HostOptions hostOptions;
    net::JoinOptions options;
    ASSERT_TRUE(OnAFreePort(hostOptions, options));
    hostOptions.clients = 2;
    hostOptions.noticeCapacity = 4096;
    auto hostLink = std::make_shared<net::TestLink>();
    hostLink->exchanges = std::make_shared<net::KeyExchanges>();
    hostOptions.forTest = hostLink;
    std::unique_ptr<net::Endpoint> host, client;
    const auto start = std::chrono::steady_clock::now();
    const net::PeerId ann = StartUdpSession(hostOptions, options, host, client);
    ASSERT_NE(ann, -1);

    Sources sources(20, 1);
    ASSERT_EQ(sources.fds.size(), 20u);
    KeyFlood flood(sources, options.port, 64, 5000, 31);
    // Many more keys a source than the host keeps for one.
    for (const auto& ofSource : flood.cookies) ASSERT_GE(ofSource.size(), 16u);
    Drain drain;
    ASSERT_NE(drain.port, 0);
    flood.target = drain.port;
    flood.Start();

    std::vector<net::Notice> told;
    net::JoinResult joinResult = net::JoinResult::NoAnswer;
    std::unique_ptr<net::Endpoint> joiner;
    std::thread join;
    long toHost = 0;
    // Half a second of each in turn, so that the machine's other work
    // weighs on both alike. The joiner starts three seconds in.
    double quiet = 0, busy = 0;
    for (int half = 0; half < 2 * kFloodSeconds; ++half) {
        flood.target = drain.port;
        quiet += RoundTrips(*host, *client, ann, std::chrono::milliseconds(500), told);
        flood.sent = 0;
        flood.target = options.port;
        if (half == 6)
            join = std::thread([&] {
                net::JoinOptions bea = options;
                bea.name = "Bea";
                joiner = net::Udp().Join(bea, joinResult);
            });
        busy += RoundTrips(*host, *client, ann, std::chrono::milliseconds(500), told);
        toHost += flood.sent;
    }
    flood.Stop();
    join.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t made = ExchangesForOthers(*hostLink->exchanges);
    std::printf("flooded pace %.0f %% of the quiet; %ld keys to the host, %zu exchanges for them in %.1f s\n",
                quiet > 0 ? 100 * busy / quiet : 0.0, toHost, made, seconds);
    EXPECT_GT(toHost, 1000);
    EXPECT_LE(double(made), 20 * (net::JoinBudget::kSourceBurst + net::JoinBudget::kSourcePerSecond * seconds));
    EXPECT_GT(busy, 0);
    EXPECT_EQ(joinResult, net::JoinResult::Joined);
    EXPECT_TRUE(joiner);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, net::Notice::Joined);
    EXPECT_EQ(told[0].name, "Bea");
}

// A thousand sources of an attacker's own, each with valid cookies for 8
// keys, send 20,000 joiner keys a second, far past what the host spends on
// all of them together. Once each has had its turn, a real joiner's key
// goes before all of theirs: its exchange is the next the host makes, and
// it gets in.
TEST(UdpTransport, AJoinerAmongAThousandFloodingSourcesIsServedAtTheNextTurn) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::HostOptions hostOptions = HostOn(port);
    hostOptions.noticeCapacity = 4096;
    auto hostLink = std::make_shared<net::TestLink>();
    hostLink->exchanges = std::make_shared<net::KeyExchanges>();
    hostOptions.forTest = hostLink;
    auto host = net::Udp().Host(hostOptions);
    ASSERT_TRUE(host);
    Sources sources(1000, 3);
    ASSERT_EQ(sources.fds.size(), 1000u);
    KeyFlood flood(sources, port, 8, 20000, 43);
    size_t flooding = 0;
    for (const auto& ofSource : flood.cookies) flooding += ofSource.empty() ? 0 : 1;
    ASSERT_GE(flooding, 900u);
    flood.Start();
    const auto servedSources = [&] {
        std::lock_guard<std::mutex> hold(hostLink->exchanges->lock);
        std::set<uint32_t> served;
        for (const net::KeyExchanges::Made& m : hostLink->exchanges->made) served.insert(m.source);
        return served.size();
    };
    ASSERT_TRUE(polling::WaitUntil([&] { return servedSources() >= flooding; }, std::chrono::seconds(120)))
        << servedSources() << " of " << flooding << " sources served";

    const auto began = std::chrono::steady_clock::now();
    net::JoinResult result{};
    auto joiner = net::Udp().Join(JoinAt(port), result);
    const auto took = std::chrono::steady_clock::now() - began;
    const long sent = flood.sent;
    flood.Stop();
    EXPECT_EQ(result, net::JoinResult::Joined);
    EXPECT_TRUE(joiner);
    std::lock_guard<std::mutex> hold(hostLink->exchanges->lock);
    const auto& made = hostLink->exchanges->made;
    const auto own = std::find_if(made.begin(), made.end(), [](const net::KeyExchanges::Made& m) {
        return m.source == htonl(INADDR_LOOPBACK);
    });
    ASSERT_NE(own, made.end());
    std::printf("joined in %lld ms among %zu flooding sources, %ld keys sent, %zu exchanges; %llu made while its key "
                "waited\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()), flooding,
                sent, made.size(), static_cast<unsigned long long>(own->passedBy));
    EXPECT_EQ(own->passedBy, 0u);
}

// Forty sources of an attacker who reads every answer (its own sockets,
// as a forger that sees the loopback) ask cookies, say keys and send
// connection requests with them, twice a second each, and never go on: a
// half-open connection each, more than the host has slots. A real join
// started once they fill the table gets in within 5 s.
TEST(UdpTransport, HalfOpenRequestsFillingTheTableKeepARealJoinWaitingNoMoreThanSeconds) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    net::HostOptions hostOptions = HostOn(port);
    hostOptions.noticeCapacity = 4096;
    auto host = net::Udp().Host(hostOptions);
    ASSERT_TRUE(host);
    Sources sources(40, 2);
    ASSERT_EQ(sources.fds.size(), 40u);
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::thread halfOpen([&] {
        std::mt19937 random(41);
        while (!stop) {
            std::vector<std::vector<net::PublicKey>> keys(sources.fds.size());
            for (auto& ofSource : keys) ofSource.push_back(RandomKey(random));
            const auto cookies = Cookies(sources, port, keys);
            for (size_t s = 0; s < cookies.size(); ++s)
                for (const auto& [cookie, key] : cookies[s])
                    SendTo(sources.fds[s], port, net::WriteJoinerKey(kApp, cookie, key));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (size_t s = 0; s < cookies.size(); ++s)
                for (const auto& [cookie, key] : cookies[s]) {
                    SendTo(sources.fds[s], port, ConnectRequest(uint32_t(random()), cookie));
                    ++requests;
                }
            for (int k = 0; k < 45 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The table would be full by now.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto start = std::chrono::steady_clock::now();
    net::JoinOptions options = JoinAt(port);
    net::JoinResult result{};
    auto client = net::Udp().Join(options, result);
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    halfOpen.join();
    std::printf("joined in %lld ms with %d half-open requests from %zu sources\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                requests.load(), sources.fds.size());
    EXPECT_EQ(result, net::JoinResult::Joined);
    EXPECT_TRUE(client);
    EXPECT_LT(took, std::chrono::seconds(5));
}
