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

namespace {

uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

}  // namespace

SipHash::SipHash(const ChallengeKey& key)
    : v0_(key.k0 ^ 0x736f6d6570736575ull),
      v1_(key.k1 ^ 0x646f72616e646f6dull),
      v2_(key.k0 ^ 0x6c7967656e657261ull),
      v3_(key.k1 ^ 0x7465646279746573ull) {}

void SipHash::Round() {
    v0_ += v1_;
    v1_ = Rotate(v1_, 13) ^ v0_;
    v0_ = Rotate(v0_, 32);
    v2_ += v3_;
    v3_ = Rotate(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = Rotate(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = Rotate(v1_, 17) ^ v2_;
    v2_ = Rotate(v2_, 32);
}

void SipHash::Compress(uint64_t m) {
    v3_ ^= m;
    Round();
    Round();
    v0_ ^= m;
}

void SipHash::Add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        tail_ |= uint64_t{bytes[i]} << (8 * (length_ % 8));
        if (++length_ % 8 == 0) {
            Compress(tail_);
            tail_ = 0;
        }
    }
}

void SipHash::AddWord(uint64_t word) {
    uint8_t bytes[8];
    for (size_t k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(word >> (8 * k));
    Add(bytes, sizeof(bytes));
}

uint64_t SipHash::Finish() {
    Compress(tail_ | (length_ << 56));
    v2_ ^= 0xff;
    for (int i = 0; i < 4; ++i)
        Round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
}

uint32_t Fold(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

ChallengeKey NewChallengeKey() {
    std::random_device source;
    auto word = [&source] { return (uint64_t{source()} << 32) ^ source(); };
    ChallengeKey key;
    key.k0 = word();
    key.k1 = word();
    return key;
}

ChallengeKey DatagramCheckKey(const AppId& app, uint32_t cookie, uint32_t connectId) {
    // The application's id keeps another program's checks apart.
    uint64_t appWord = 0;
    for (size_t k = 0; k < kAppIdSize; ++k) appWord ^= uint64_t{app[k]} << (8 * (k % 8));
    return {connectId == 0 ? 0 : (uint64_t{cookie} << 32) | connectId, appWord};
}

uint32_t MakeCookie(const ChallengeKey& key, uint32_t host, uint16_t port, uint64_t period) {
    SipHash hash(key);
    hash.AddWord((uint64_t{host} << 16) | port);
    hash.AddWord(period);
    return Fold(hash.Finish());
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
