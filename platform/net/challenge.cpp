// The joiner's challenge: its datagrams, the host's cookie and the
// session's keys; and an end's word that it ended the other's connection.
#include "net/challenge.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <tuple>

#include <sodium.h>

namespace net {
namespace {

// Only the last byte tells the kinds apart. An answer and a joiner's key are both 57 bytes long,
// so for those two nothing else does.
constexpr uint8_t kRequestMagic[5] = {'Q', 'O', 'V', 'A', '?'};
constexpr uint8_t kAnswerMagic[5] = {'Q', 'O', 'V', 'A', '!'};
constexpr uint8_t kDropMagic[5] = {'Q', 'O', 'V', 'A', '-'};
constexpr uint8_t kJoinerKeyMagic[5] = {'Q', 'O', 'V', 'A', '+'};
constexpr size_t kMagicSize = sizeof(kRequestMagic);
constexpr size_t kHeadSize = kMagicSize + kAppIdSize;

// A message of `size` bytes, zeros after its head. Made at its full size at
// once: GCC 12 warns falsely about a byte vector grown after construction.
std::vector<uint8_t> Headed(const uint8_t (&magic)[kMagicSize], const AppId& app, size_t size) {
    // At least a head's length, so that the two copies below fit whatever size is asked for.
    std::vector<uint8_t> bytes(std::max(size, kHeadSize), 0);
    std::memcpy(bytes.data(), magic, kMagicSize);
    std::memcpy(bytes.data() + kMagicSize, app.data(), kAppIdSize);
    return bytes;
}

bool HasHead(const uint8_t* bytes, size_t count, size_t size, const uint8_t (&magic)[kMagicSize], const AppId& app) {
    // Null and the exact size are ruled out first, so memcmp never reads past a short datagram.
    return bytes && count == size && std::memcmp(bytes, magic, kMagicSize) == 0 &&
           std::memcmp(bytes + kMagicSize, app.data(), kAppIdSize) == 0;
}

// A head, the cookie big-endian, a public key.
std::vector<uint8_t> HeadedCookieAndKey(const uint8_t (&magic)[kMagicSize], const AppId& app, uint32_t cookie,
                                        const PublicKey& key) {
    std::vector<uint8_t> bytes = Headed(magic, app, kHeadSize + 4 + kPublicKeySize);
    // The shifts run 24, 16, 8, 0: cookie 0x01020304 goes out as 01 02 03 04.
    for (size_t k = 0; k < 4; ++k) bytes[kHeadSize + k] = static_cast<uint8_t>(cookie >> (24 - 8 * k));
    std::copy(key.begin(), key.end(), bytes.begin() + kHeadSize + 4);
    return bytes;
}

bool ReadCookieAndKey(const uint8_t* bytes, size_t count, size_t size, const uint8_t (&magic)[kMagicSize],
                      const AppId& app, uint32_t& cookie, PublicKey& key) {
    if (!HasHead(bytes, count, size, magic, app))
        return false;
    const uint8_t* at = bytes + kHeadSize;
    // Each byte is widened before its shift; a plain uint8_t would become a signed int, too narrow
    // for 0x80 or more shifted by 24.
    cookie = (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
    std::copy(at + 4, at + 4 + kPublicKeySize, key.begin());
    return true;
}

}  // namespace

namespace {

// Bits must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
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

// The word goes into v3_ before the two rounds and into v0_ after them; both ends must keep this
// order to get equal hashes.
void SipHash::Compress(uint64_t m) {
    v3_ ^= m;
    Round();
    Round();
    v0_ ^= m;
}

void SipHash::Add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Bytes gather in tail_ from the low end, so the third byte of a word is shifted by 16.
        // The place comes from the running length, so splitting the input over several calls does
        // not change the hash.
        tail_ |= uint64_t{bytes[i]} << (8 * (length_ % 8));
        if (++length_ % 8 == 0) {
            Compress(tail_);
            // Later bytes are ORed in, so the word must start again from zero.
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
    // At most seven bytes are left in tail_, so its top byte is free for the length modulo 256.
    // MakeCookie's 48 bytes leave an empty tail and a last word of 48 << 56. This changes the
    // state, so a second call would give another result.
    Compress(tail_ | (length_ << 56));
    v2_ ^= 0xff;
    for (int i = 0; i < 4; ++i)
        Round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
}

// XOR of the two halves, so both count: 0x0000000100000003 folds to 1 ^ 3 = 2.
uint32_t Fold(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

ChallengeKey NewChallengeKey() {
    std::random_device source;
    // The source gives 32 bits a call, so a 64-bit word takes two.
    auto word = [&source] { return (uint64_t{source()} << 32) ^ source(); };
    ChallengeKey key;
    key.k0 = word();
    key.k1 = word();
    return key;
}

namespace {

bool SodiumReady() {
    // Runs once, at the first use; sodium_init gives 1 when the library was already set up, which
    // also counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Fixed-length keys through fixed-length hashes: their sizes agree.
static_assert(kPublicKeySize == crypto_kx_PUBLICKEYBYTES);
static_assert(std::tuple_size_v<SessionKey> == crypto_kx_SESSIONKEYBYTES);
static_assert(std::tuple_size_v<decltype(KeyPair::secretKey)> == crypto_kx_SECRETKEYBYTES);
// ReadDropNotice compares with crypto_verify_16, so this size is tied to that call too.
static_assert(kDropNoticeMacSize == crypto_generichash_BYTES_MIN);

}  // namespace

KeyPair NewKeyPair() {
    KeyPair pair;
    if (!SodiumReady() || crypto_kx_keypair(pair.publicKey.data(), pair.secretKey.data()) != 0) {
        // Never on a working system; a pair of zeros makes no session.
        pair = KeyPair{};
    }
    return pair;
}

// The joiner takes the client's part of the exchange and the host the server's. If both ends took
// the same part, one end's send key would not match the other's receive key.
bool JoinerSessionKeys(const KeyPair& own, const PublicKey& host, SessionKeys& keys) {
    return SodiumReady() && crypto_kx_client_session_keys(keys.receive.data(), keys.send.data(), own.publicKey.data(),
                                                          own.secretKey.data(), host.data()) == 0;
}

bool HostSessionKeys(const KeyPair& own, const PublicKey& joiner, SessionKeys& keys) {
    return SodiumReady() && crypto_kx_server_session_keys(keys.receive.data(), keys.send.data(), own.publicKey.data(),
                                                          own.secretKey.data(), joiner.data()) == 0;
}

ChallengeKey DatagramMacKey(const SessionKey& key) {
    // Apart from the drop notice's MAC, which is keyed with the session key
    // itself.
    static constexpr char kPurpose[] = "datagram MAC";
    uint8_t derived[16];
    // The size less one leaves the text's closing zero out of the hash.
    crypto_generichash(derived, sizeof(derived), reinterpret_cast<const uint8_t*>(kPurpose), sizeof(kPurpose) - 1,
                       key.data(), key.size());
    ChallengeKey mac;
    for (size_t k = 0; k < 8; ++k) {
        // Both halves start at zero, and the 16 derived bytes fill them low byte first, eight
        // each.
        mac.k0 |= uint64_t{derived[k]} << (8 * k);
        mac.k1 |= uint64_t{derived[8 + k]} << (8 * k);
    }
    return mac;
}

ChallengeKey ConnectRequestMacKey(const AppId& app) {
    uint64_t appWord = 0;
    // Bytes eight apart share a place and are XORed there, so the whole id counts in one word.
    for (size_t k = 0; k < kAppIdSize; ++k) appWord ^= uint64_t{app[k]} << (8 * (k % 8));
    return {0, appWord};
}

uint32_t MakeCookie(const ChallengeKey& key, uint32_t host, uint16_t port, const PublicKey& joiner, uint64_t period) {
    SipHash hash(key);
    // Address and port do not overlap: 0x0A000001 with port 0x1234 gives 0x0A0000011234.
    hash.AddWord((uint64_t{host} << 16) | port);
    hash.Add(joiner.data(), joiner.size());
    // A cookie from one period does not match the hash of the next, so whoever checks it must make
    // it again for each period still accepted.
    hash.AddWord(period);
    return Fold(hash.Finish());
}

std::vector<uint8_t> WriteChallengeRequest(const AppId& app, const PublicKey& joiner) {
    std::vector<uint8_t> bytes = Headed(kRequestMagic, app, kChallengeRequestSize);
    std::copy(joiner.begin(), joiner.end(), bytes.begin() + kHeadSize);
    return bytes;
}

bool ReadChallengeRequest(const uint8_t* bytes, size_t count, const AppId& app, PublicKey& joiner) {
    // The padding after the key must be zeros as well; joiner is left untouched when the request
    // is refused.
    if (!HasHead(bytes, count, kChallengeRequestSize, kRequestMagic, app) ||
        !std::all_of(bytes + kHeadSize + kPublicKeySize, bytes + count, [](uint8_t b) { return b == 0; }))
        return false;
    std::copy(bytes + kHeadSize, bytes + kHeadSize + kPublicKeySize, joiner.begin());
    return true;
}

std::vector<uint8_t> WriteChallengeAnswer(const AppId& app, uint32_t cookie, const PublicKey& host) {
    return HeadedCookieAndKey(kAnswerMagic, app, cookie, host);
}

bool ReadChallengeAnswer(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie, PublicKey& host) {
    return ReadCookieAndKey(bytes, count, kChallengeAnswerSize, kAnswerMagic, app, cookie, host);
}

std::vector<uint8_t> WriteJoinerKey(const AppId& app, uint32_t cookie, const PublicKey& joiner) {
    return HeadedCookieAndKey(kJoinerKeyMagic, app, cookie, joiner);
}

bool ReadJoinerKey(const uint8_t* bytes, size_t count, const AppId& app, uint32_t& cookie, PublicKey& joiner) {
    return ReadCookieAndKey(bytes, count, kJoinerKeySize, kJoinerKeyMagic, app, cookie, joiner);
}

namespace {

// The head and the lost byte: the MAC covers both and is written straight after them.
constexpr size_t kDropSignedSize = kHeadSize + 1;

void DropNoticeMac(const uint8_t* signedBytes, const SessionKey& key, uint8_t (&mac)[kDropNoticeMacSize]) {
    crypto_generichash(mac, sizeof(mac), signedBytes, kDropSignedSize, key.data(), key.size());
}

}  // namespace

std::vector<uint8_t> WriteDropNotice(const AppId& app, const SessionKey& senderKey, bool lost) {
    std::vector<uint8_t> bytes = Headed(kDropMagic, app, kDropNoticeSize);
    // Set before the MAC is made, since the MAC covers this byte.
    bytes[kHeadSize] = lost ? 1 : 0;
    uint8_t mac[kDropNoticeMacSize];
    DropNoticeMac(bytes.data(), senderKey, mac);
    std::copy(std::begin(mac), std::end(mac), bytes.begin() + kDropSignedSize);
    return bytes;
}

bool LooksLikeDropNotice(const uint8_t* bytes, size_t count, const AppId& app) {
    return HasHead(bytes, count, kDropNoticeSize, kDropMagic, app);
}

bool ReadDropNotice(const uint8_t* bytes, size_t count, const AppId& app, const SessionKey& senderKey, bool& lost) {
    // The cheap checks come first, so only bytes shaped like a notice cost a hash.
    if (!LooksLikeDropNotice(bytes, count, app) || bytes[kHeadSize] > 1)
        return false;
    uint8_t mac[kDropNoticeMacSize];
    DropNoticeMac(bytes, senderKey, mac);
    // Compares in constant time, giving 0 when equal; lost is written only once the MAC holds.
    if (crypto_verify_16(mac, bytes + kDropSignedSize) != 0)
        return false;
    lost = bytes[kHeadSize] == 1;
    return true;
}

double JoinBudget::Refill(Bucket& bucket, double burst, double perSecond, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
    if (seconds > 0)
        bucket.left = std::min(burst, bucket.left + seconds * perSecond);
    bucket.filled = now;
    return bucket.left;
}

bool JoinBudget::Holds(uint32_t source, Clock::time_point now) {
    const auto found = sources_.find(source);
    // An unknown source counts as having a full budget, and asking does not make an entry for it.
    // Nothing is spent here; Next does that.
    return found == sources_.end() || Refill(found->second.own, kSourceBurst, kSourcePerSecond, now) >= 1;
}

bool JoinBudget::Wait(uint32_t source, Clock::time_point now) {
    auto found = sources_.find(source);
    if (found == sources_.end()) {
        // Runs only when the table is full and stops once there is room. A source that is not
        // waiting and has a full budget can go, since a new entry would start with the same
        // budget. Waiting ones must stay, because Next and ForgetStale look up every member of
        // waiting_ in sources_.
        for (auto at = sources_.begin(); sources_.size() >= kSources && at != sources_.end();)
            at = !at->second.waiting && Refill(at->second.own, kSourceBurst, kSourcePerSecond, now) >= kSourceBurst
                     ? sources_.erase(at)
                     : std::next(at);
        if (sources_.size() >= kSources)
            return false;
        found = sources_.emplace(source, Source{Bucket{kSourceBurst, now}}).first;
    }
    Source& s = found->second;
    // A repeated key only renews latest; since and madeBefore keep the source's place from its
    // first unserved key.
    if (!s.waiting) {
        waiting_.insert(source);
        s.waiting = true;
        s.since = now;
        s.madeBefore = made_;
    }
    s.latest = now;
    return true;
}

bool JoinBudget::Next(Clock::time_point now, uint32_t& source, uint64_t& passedBy) {
    // An empty common budget ends the call before any source is looked at.
    if (Refill(all_, kAllBurst, kAllPerSecond, now) < 1)
        return false;
    // Never served first, then served longest ago, then waiting longest.
    auto turn = sources_.end();
    for (const uint32_t waiting : waiting_) {
        const auto at = sources_.find(waiting);
        Source& s = at->second;
        // A source short of budget is passed over but goes on waiting.
        if (Refill(s.own, kSourceBurst, kSourcePerSecond, now) < 1)
            continue;
        // False sorts before true, so with A served at 5 s, B at 3 s and C never, the turns go C,
        // B, A. On a full tie the lower address stays, as the set is walked in rising order.
        if (turn == sources_.end())
            turn = at;
        else if (const Source& t = turn->second; std::make_tuple(s.served, s.servedAt, s.since) <
                                                      std::make_tuple(t.served, t.servedAt, t.since))
            turn = at;
    }
    if (turn == sources_.end())
        return false;
    Source& s = turn->second;
    s.own.left -= 1;
    all_.left -= 1;
    s.waiting = false;
    // Removes the address from the waiting set only; turn points into sources_ and stays valid.
    waiting_.erase(turn->first);
    s.served = true;
    s.servedAt = now;
    source = turn->first;
    // Taken before made_ counts this exchange: waiting since 10 with made_ now 13 gives 3 passed
    // by.
    passedBy = made_ - s.madeBefore;
    ++made_;
    return true;
}

bool JoinBudget::IsWaiting(uint32_t source) const {
    const auto found = sources_.find(source);
    return found != sources_.end() && found->second.waiting;
}

void JoinBudget::ForgetStale(Clock::time_point now) {
    for (auto at = waiting_.begin(); at != waiting_.end();) {
        Source& s = sources_.at(*at);
        // Measured from the latest key, not the first, so a joiner that repeats its key in time
        // keeps its place.
        if (now - s.latest > kOfferWait) {
            // Only the waiting ends: the entry stays in sources_ with its spent budget and its
            // last turn, so falling silent does not reset them.
            s.waiting = false;
            at = waiting_.erase(at);
        } else {
            ++at;
        }
    }
}

}  // namespace net
