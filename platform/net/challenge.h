#pragma once
// Before a host gives a joiner a slot, the joiner shows that it receives
// at the address it sends from: it asks for a challenge, the host answers
// with a cookie made from that address, the joiner's public key, the time
// and a key only the host knows, and the joiner's connection request
// carries the cookie back. The host keeps nothing for a joiner until then,
// so connection requests from forged addresses, however many, take no slot.
//
// The same datagrams make the session's secret: the request carries the
// joiner's public key, the answer the host's, and each end makes the
// session's keys from its own secret key and the other's public key
// (X25519), so the secret itself never crosses the wire. Since the host
// keeps nothing for a request, the joiner says its key once more with the
// cookie, just before its connection request (the joiner's key).
//
// The keys hold against a machine that reads the join and forges what it
// likes afterwards; not against one that changes the join in flight (puts
// its own public key in place of an end's), which nothing an end knows
// beforehand can tell from the other end.
//
// The datagrams go outside the session protocol, on the same socket. The
// request is larger than the answer, so that a forged request never makes
// the host send more than it was sent.
//
// One more goes the same way, either way: one end's word to the other that
// it ended their connection, said more than once, so that a peer stopped
// meanwhile finds it waiting when it runs again. It carries a MAC under
// the sender's session key.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "net/net.h"

namespace net {

struct ChallengeKey {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
};

// From the system's random source.
ChallengeKey NewChallengeKey();

// SipHash-2-4, the keyed hash, over bytes added in pieces.
class SipHash {
public:
    explicit SipHash(const ChallengeKey& key);
    void Add(const uint8_t* bytes, size_t count);
    // Eight bytes, little-endian.
    void AddWord(uint64_t word);
    // Once, after the last Add.
    uint64_t Finish();

private:
    void Round();
    void Compress(uint64_t m);
    uint64_t v0_, v1_, v2_, v3_;
    uint64_t tail_ = 0;
    uint64_t length_ = 0;
};

// A hash folded to 32 bits.
uint32_t Fold(uint64_t hash);

// An end's key pair for one join (X25519), from the system's random source.
struct KeyPair {
    PublicKey publicKey{};
    std::array<uint8_t, 32> secretKey{};
};
KeyPair NewKeyPair();

// A session's keys from the two key pairs: false when the other's public
// key is unusable. The joiner's send key is the host's receive key.
bool JoinerSessionKeys(const KeyPair& own, const PublicKey& host, SessionKeys& keys);
bool HostSessionKeys(const KeyPair& own, const PublicKey& joiner, SessionKeys& keys);

// Every datagram of a session carries in ENet's checksum field a MAC: the
// keyed hash, folded and in network order, of the datagram with the
// connection's id in that field. Its key for one way of a session, made
// from the session key of that way.
ChallengeKey DatagramMacKey(const SessionKey& key);
// The key of a connection request, which has no session yet: it holds
// nothing secret, only the application, so that another program's
// requests are apart.
ChallengeKey ConnectRequestMacKey(const AppId& app);

// The keyed hash of the source address (network order), its port, the
// joiner's public key and the period.
uint32_t MakeCookie(const ChallengeKey& key, uint32_t host, uint16_t port, const PublicKey& joiner, uint64_t period);

constexpr size_t kChallengeRequestSize = 64;
constexpr size_t kChallengeAnswerSize = 57;
constexpr size_t kJoinerKeySize = 57;

// "QOVA?", the application id, the joiner's public key, zeros up to
// kChallengeRequestSize.
std::vector<uint8_t> WriteChallengeRequest(const AppId& app, const PublicKey& joiner);
bool ReadChallengeRequest(const uint8_t* bytes, size_t count, const AppId& app, PublicKey& joiner);
// "QOVA!", the application id, the cookie (4 bytes, big-endian), the
// host's public key.
std::vector<uint8_t> WriteChallengeAnswer(const AppId& app, uint32_t cookie, const PublicKey& host);
bool ReadChallengeAnswer(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie, PublicKey& host);
// "QOVA+", the application id, the cookie, the joiner's public key.
std::vector<uint8_t> WriteJoinerKey(const AppId& app, uint32_t cookie, const PublicKey& joiner);
bool ReadJoinerKey(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie, PublicKey& joiner);

// What a host spends on joiners' key exchanges, each dear: every source
// address has a budget that refills with time, and all of them together
// one more, sized to a small share of the host's time. A flood of keys
// with valid cookies then costs no more than that share.
//
// The common budget goes round the sources in turn rather than to whichever
// key comes first after it refills: a source's newest key waits its turn,
// and the turn goes to the source served longest ago, one never served
// before all (and of those alike to the one waiting longest). A real
// joiner, one source among flooding ones that have each had their turn,
// is served at the next turn however many keys the others send; at a
// flood's start it waits behind the sources that came before it, at
// kAllPerSecond. Its own source's budget it shares with whatever sends
// from its address (a network translating many machines to one).
class JoinBudget {
public:
    using Clock = std::chrono::steady_clock;
    // A source may spend this many at once, and more at this pace.
    static constexpr double kSourceBurst = 4;
    static constexpr double kSourcePerSecond = 2;
    // All sources together: an exchange costs some tens of microseconds,
    // so this is a few per cent of one core.
    static constexpr double kAllBurst = 64;
    static constexpr double kAllPerSecond = 512;
    // Exchanges made in one pass of the host's thread.
    static constexpr size_t kWaiting = 16;
    // Sources remembered; a new one finding no room is refused until an
    // old one neither waits nor has spent anything for a while.
    static constexpr size_t kSources = 4096;
    // A key waits its turn no longer: a joiner says its key again while
    // it waits for its connection.
    static constexpr Clock::duration kOfferWait = std::chrono::seconds(1);

    // Whether the source's own budget holds an exchange: asked before the
    // cookie is checked, so that a source past its budget costs no more
    // than this.
    bool Holds(uint32_t source, Clock::time_point now);
    // The source has a key waiting for its turn (waiting since its first
    // one not yet served); false when there is no room to remember it.
    bool Wait(uint32_t source, Clock::time_point now);
    // The source whose turn it is, both budgets spent for its exchange, and
    // how many exchanges were made for others while it waited; false when
    // the common budget holds none or no source waits.
    bool Next(Clock::time_point now, uint32_t& source, uint64_t& passedBy);
    bool IsWaiting(uint32_t source) const;
    // Keys waiting longer than kOfferWait wait no more.
    void ForgetStale(Clock::time_point now);

private:
    struct Bucket {
        double left;
        Clock::time_point filled;
    };
    struct Source {
        Bucket own;
        bool served = false;
        Clock::time_point servedAt{};
        bool waiting = false;
        Clock::time_point since{}, latest{};
        uint64_t madeBefore = 0;  // made_ when it began waiting
    };
    static double Refill(Bucket& bucket, double burst, double perSecond, Clock::time_point now);
    Bucket all_{kAllBurst, Clock::time_point{}};
    std::map<uint32_t, Source> sources_;
    std::set<uint32_t> waiting_;  // the sources with a key waiting
    uint64_t made_ = 0;
};

constexpr size_t kDropNoticeSize = 38;
constexpr size_t kDropNoticeMacSize = 16;

// "QOVA-", the application id, 1 when the sender lost its peer (silent, or
// cut off for what it sent) or 0 when it closed the connection, then the
// MAC of those 22 bytes (BLAKE2b keyed with the sender's session key, 16
// bytes).
std::vector<uint8_t> WriteDropNotice(const AppId& app, const SessionKey& senderKey, bool lost);
// Whether the bytes have a drop notice's size and head, whoever made them.
bool LooksLikeDropNotice(const uint8_t* bytes, size_t count, const AppId& app);
// False unless the MAC holds under the sender's key.
bool ReadDropNotice(const uint8_t* bytes, size_t count, const AppId& app, const SessionKey& senderKey, bool& lost);

}  // namespace net
