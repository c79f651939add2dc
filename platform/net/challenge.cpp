// The joiner's challenge: its datagrams and the host's cookie; and the
// host's word that it ended a client's connection.
#include "net/challenge.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace net {
namespace {

constexpr uint8_t kRequestMagic[5] = {'Q', 'O', 'V', 'A', '?'};
constexpr uint8_t kAnswerMagic[5] = {'Q', 'O', 'V', 'A', '!'};
constexpr uint8_t kDropMagic[5] = {'Q', 'O', 'V', 'A', '-'};
constexpr size_t kMagicSize = sizeof(kRequestMagic);

uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = Rotate(v1, 13) ^ v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16) ^ v2;
    v0 += v3;
    v3 = Rotate(v3, 21) ^ v0;
    v2 += v1;
    v1 = Rotate(v1, 17) ^ v2;
    v2 = Rotate(v2, 32);
}

// SipHash-2-4 of two 64-bit words (a 16-byte message).
uint64_t SipHash(const ChallengeKey& key, uint64_t m0, uint64_t m1) {
    uint64_t v0 = key.k0 ^ 0x736f6d6570736575ull, v1 = key.k1 ^ 0x646f72616e646f6dull;
    uint64_t v2 = key.k0 ^ 0x6c7967656e657261ull, v3 = key.k1 ^ 0x7465646279746573ull;
    const uint64_t words[3] = {m0, m1, uint64_t{16} << 56};
    for (uint64_t m : words) {
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

// A message of `size` bytes, zeros after its head. Made at its full size at
// once: GCC 12 warns falsely about a byte vector grown after construction.
std::vector<uint8_t> Headed(const uint8_t (&magic)[kMagicSize], const AppId& app, size_t size) {
    std::vector<uint8_t> bytes(std::max(size, kMagicSize + kAppIdSize), 0);
    std::memcpy(bytes.data(), magic, kMagicSize);
    std::memcpy(bytes.data() + kMagicSize, app.data(), kAppIdSize);
    return bytes;
}

bool HasHead(const uint8_t* bytes, size_t count, size_t size, const uint8_t (&magic)[kMagicSize], const AppId& app) {
    return bytes && count == size && std::memcmp(bytes, magic, kMagicSize) == 0 &&
           std::memcmp(bytes + kMagicSize, app.data(), kAppIdSize) == 0;
}

// A head, then the cookie big-endian.
std::vector<uint8_t> HeadedCookie(const uint8_t (&magic)[kMagicSize], const AppId& app, size_t size, uint32_t cookie) {
    std::vector<uint8_t> bytes = Headed(magic, app, size);
    for (size_t k = 0; k < 4; ++k) bytes[kMagicSize + kAppIdSize + k] = static_cast<uint8_t>(cookie >> (24 - 8 * k));
    return bytes;
}

uint32_t CookieAfterHead(const uint8_t* bytes) {
    const uint8_t* at = bytes + kMagicSize + kAppIdSize;
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

}  // namespace

ChallengeKey NewChallengeKey() {
    std::random_device source;
    auto word = [&source] { return (uint64_t{source()} << 32) ^ source(); };
    ChallengeKey key;
    key.k0 = word();
    key.k1 = word();
    return key;
}

uint32_t MakeCookie(const ChallengeKey& key, uint32_t host, uint16_t port, uint64_t period) {
    const uint64_t hash = SipHash(key, (uint64_t{host} << 16) | port, period);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

std::vector<uint8_t> WriteChallengeRequest(const AppId& app) {
    return Headed(kRequestMagic, app, kChallengeRequestSize);
}

bool IsChallengeRequest(const uint8_t* bytes, size_t count, const AppId& app) {
    return HasHead(bytes, count, kChallengeRequestSize, kRequestMagic, app) &&
           std::all_of(bytes + kMagicSize + kAppIdSize, bytes + count, [](uint8_t b) { return b == 0; });
}

std::vector<uint8_t> WriteChallengeAnswer(const AppId& app, uint32_t cookie) {
    return HeadedCookie(kAnswerMagic, app, kChallengeAnswerSize, cookie);
}

bool ReadChallengeAnswer(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie) {
    if (!HasHead(bytes, count, kChallengeAnswerSize, kAnswerMagic, app))
        return false;
    cookie = CookieAfterHead(bytes);
    return true;
}

std::vector<uint8_t> WriteDropNotice(const AppId& app, uint32_t cookie, bool lost) {
    std::vector<uint8_t> bytes = HeadedCookie(kDropMagic, app, kDropNoticeSize, cookie);
    bytes.back() = lost ? 1 : 0;
    return bytes;
}

bool ReadDropNotice(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie, bool& lost) {
    if (!HasHead(bytes, count, kDropNoticeSize, kDropMagic, app) || bytes[count - 1] > 1)
        return false;
    cookie = CookieAfterHead(bytes);
    lost = bytes[count - 1] == 1;
    return true;
}

}  // namespace net
