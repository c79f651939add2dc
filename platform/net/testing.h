#pragma once
// What tests ask of an endpoint beyond a session's options, through
// HostOptions::forTest and JoinOptions::forTest: a link that loses, delays
// and forges datagrams, a shorter time-out, a stopped endpoint, messages
// ahead of the hello. The game's own test switch QOVA_NET_LOSS uses the
// lossy link; nothing else in the game does.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "net/net.h"

namespace net {

// A share of the datagrams lost each way (0 to 1) and a delay for the
// others, in milliseconds.
struct Lossy {
    double loss = 0.0;
    int delayMs = 0;
    uint32_t seed = 1;
    // A link down for a while: from this many milliseconds after the join
    // began (or, with silentAfterAnswer, after the first datagram to the
    // joiner, the challenge's answer), every datagram is lost for silentMs.
    int silentFromMs = 0;
    int silentMs = 0;
    bool silentAfterAnswer = false;
};

// Datagrams put on a relayed link (TestLink::forged) as if a peer had sent
// them, from its address and port: toHost as the client to the host, else
// as the host to the client. The relay keeps the first datagrams it takes
// each way (before any is lost), as a machine on the path reads them; and
// the client puts its session's keys here, so that a test can show what a
// forger holding them could do.
struct ForgedDatagrams {
    static constexpr size_t kSeenLimit = 4096;
    void Put(bool toHost, std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> hold(lock);
        waiting.push_back({toHost, std::move(bytes)});
    }
    void See(bool toHost, const uint8_t* bytes, size_t count) {
        std::lock_guard<std::mutex> hold(lock);
        if (seen.size() < kSeenLimit)
            seen.push_back({toHost, std::vector<uint8_t>(bytes, bytes + count)});
    }
    std::mutex lock;
    std::deque<std::pair<bool, std::vector<uint8_t>>> waiting;
    std::deque<std::pair<bool, std::vector<uint8_t>>> seen;
    SessionKeys clientKeys;
    bool clientKeysKnown = false;
};

// Host: the key exchanges it made for joiners, in order: the source, and
// how many exchanges it made for others while that source's key waited.
struct KeyExchanges {
    struct Made {
        uint32_t source;
        uint64_t passedBy;
    };
    std::mutex lock;
    std::vector<Made> made;
};

struct TestLink {
    // Join: game messages sent ahead of the hello, which the host ignores.
    std::vector<std::vector<uint8_t>> sentBeforeHello;
    // Join, UDP only: every datagram both ways passes a relay that loses
    // and delays them so, and sends the forged ones besides.
    Lossy lossy;
    std::shared_ptr<ForgedDatagrams> forged;
    // UDP only: in place of kLostAfterMs.
    int lostAfterMs = kLostAfterMs;
    // UDP only: while it holds true the endpoint's thread does nothing, as
    // in a stopped process; datagrams wait in its socket.
    std::shared_ptr<const std::atomic<bool>> paused;
    // Host: every key exchange for a joiner is noted here.
    std::shared_ptr<KeyExchanges> exchanges;
};

}  // namespace net
