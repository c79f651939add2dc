#pragma once
// A session's datagram over UDP, as this transport seals it: ENet's own
// datagram with a MAC in its checksum field (the MAC field) and, on every
// datagram of a connection, a counter of that connection's way after the
// last byte; and the window of counters a receiver has taken already.
//
// The MAC is a keyed hash of the whole datagram, counter included, with
// the connection's id in the MAC field while it is hashed, under the
// sender's key of the session (challenge.h). The counter grows by one
// with every datagram sent, resends included, and never comes round, so
// that a datagram recorded at any time and sent again is refused unread,
// whatever ENet's own 16-bit numbers have come to meanwhile. A connection
// request, which has no session yet, carries a MAC under no secret and no
// counter: it is taken only with the cookie of its source.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "net/challenge.h"
#include "net/enet.h"

namespace net {

// What a datagram of a connection grows by: its counter, big-endian.
constexpr size_t kCounterSize = 8;

// Where the MAC field lies in a datagram: after the peer word and, when
// flagged, the send time. 0 when the datagram has no room for it.
size_t MacFieldAt(const uint8_t* bytes, size_t count);

// The MAC a datagram of `count` bytes should carry: the keyed hash of its
// bytes with connectId (as ENet keeps it) in the MAC field, folded, in
// network order. The field must lie at `field`.
uint32_t DatagramMacOf(const ChallengeKey& key, const uint8_t* bytes, size_t count, size_t field, uint32_t connectId);

// The counter at the end of a datagram of a connection.
uint64_t CounterOf(const uint8_t* bytes, size_t count);
void PutCounter(uint64_t counter, uint8_t* at);

// Counters taken on one way of a connection (as RFC 6479): the highest so
// far and which of the kSpan below it came. Older ones are refused: ENet
// resends what is lost as a new datagram, with a new counter.
class ReplayWindow {
public:
    static constexpr uint64_t kSpan = 4096;
    // True, and the counter is marked, unless it was taken before or is
    // older than the window.
    bool Take(uint64_t counter);

private:
    static constexpr size_t kWords = kSpan / 64 + 1;
    uint64_t highest_ = 0;
    bool any_ = false;
    std::array<uint64_t, kWords> seen_{};
};

// An end's connections as its datagrams know them: the keys of each by the
// connection's id, the counter of the last datagram sent and the window of
// those taken. Used under the lock of the end's ENet host.
class DatagramSeals {
public:
    explicit DatagramSeals(const AppId& app) : app_(app) {}
    // The keys of a connection, unless it has them already.
    void Keep(uint32_t connectId, const SessionKeys& keys);
    // Null when the connection has none.
    const SessionKeys* Keys(uint32_t connectId) const;
    // Keys of connections the host no longer holds go.
    void ForgetStale(const ENetHost& host);
    // The datagram ENet is about to send, in the host's buffers with the
    // connection's id (0 for none) in the MAC field: its counter is added
    // after the last buffer on a connection, and its MAC returned.
    uint32_t Seal(ENetHost& host);
    // Whether the datagram the host took, for that connection (0: none),
    // carries its MAC and, on a connection, a counter not taken before;
    // then its counter is cut off and Taken gives the MAC.
    bool Open(ENetHost& host, uint32_t connectId);
    uint32_t Taken() const { return taken_; }

private:
    struct Connection {
        SessionKeys keys{};
        ChallengeKey sentMacKey;
        ChallengeKey takenMacKey;
        uint64_t sent = 0;  // counter of the last datagram sent
        ReplayWindow taken;
    };
    // The MAC key for what this end sends or takes; a connection not known
    // is sealed under a key no one knows.
    ChallengeKey MacKey(uint32_t connectId, bool sent) const;
    void AddCounter(ENetHost& host, uint64_t counter);

    AppId app_;
    std::map<uint32_t, Connection> connections_;
    ChallengeKey unknownMacKey_ = NewChallengeKey();
    uint64_t unknownSent_ = 0;
    uint32_t taken_ = 0;
    // The counter sent after ENet's buffers, or ENet's last buffer with it
    // when ENet has left no buffer free.
    std::array<uint8_t, kCounterSize> counterBytes_{};
    std::vector<uint8_t> lastWithCounter_;
};

}  // namespace net
