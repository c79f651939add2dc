#pragma once
// Before a host gives a joiner a slot, the joiner shows that it receives
// at the address it sends from: it asks for a challenge, the host answers
// with a cookie made from that address, the time and a key only the host
// knows, and the joiner's connection request carries the cookie back. The
// host keeps nothing for a joiner until then, so connection requests from
// forged addresses, however many, take no slot.
//
// Both datagrams go outside the session protocol, on the same socket. The
// request is larger than the answer, so that a forged request never makes
// the host send more than it was sent.
//
// A third goes the same way, either way: one end's word to the other that
// it ended their connection, said more than once, so that a peer stopped
// meanwhile finds it waiting when it runs again. It carries the client's
// cookie, which only the two ends know.
#include <cstddef>
#include <cstdint>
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

// The key of the check every datagram of a session carries in ENet's
// checksum field: the hash, folded and in network order, of the datagram
// with the connection's id in that field. Made of the cookie the client
// joined with and the connection's id, which only the two ends know; a
// connection request, which has no connection yet, has id 0 and no cookie.
ChallengeKey DatagramCheckKey(const AppId& app, uint32_t cookie, uint32_t connectId);

// The keyed hash of the source address (network order), its port and the
// period.
uint32_t MakeCookie(const ChallengeKey& key, uint32_t host, uint16_t port, uint64_t period);

constexpr size_t kChallengeRequestSize = 48;
constexpr size_t kChallengeAnswerSize = 25;

// "QOVA?", the application id, zeros up to kChallengeRequestSize.
std::vector<uint8_t> WriteChallengeRequest(const AppId& app);
bool IsChallengeRequest(const uint8_t* bytes, size_t count, const AppId& app);
// "QOVA!", the application id, the cookie (4 bytes, big-endian).
std::vector<uint8_t> WriteChallengeAnswer(const AppId& app, uint32_t cookie);
bool ReadChallengeAnswer(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie);

constexpr size_t kDropNoticeSize = 26;

// "QOVA-", the application id, the cookie the client joined with (4 bytes,
// big-endian), then 1 when the sender lost its peer (silent, or cut off
// for what it sent) or 0 when it closed the connection.
std::vector<uint8_t> WriteDropNotice(const AppId& app, uint32_t cookie, bool lost);
bool ReadDropNotice(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie, bool& lost);

}  // namespace net
