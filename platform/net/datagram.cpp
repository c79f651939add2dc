// A session's datagram: where its MAC lies, the MAC itself, its counter,
// and the window of counters taken.
#include "net/datagram.h"

#include <cstring>

#include "net/enet.h"

namespace net {

size_t MacFieldAt(const uint8_t* bytes, size_t count) {
    if (count < 2)
        return 0;
    const auto header = static_cast<enet_uint16>((bytes[0] << 8) | bytes[1]);
    const size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    return count >= at + sizeof(enet_uint32) ? at : 0;
}

uint32_t DatagramMacOf(const ChallengeKey& key, const uint8_t* bytes, size_t count, size_t field, uint32_t connectId) {
    SipHash hash(key);
    hash.Add(bytes, field);
    hash.Add(reinterpret_cast<const uint8_t*>(&connectId), sizeof(connectId));
    hash.Add(bytes + field + sizeof(connectId), count - field - sizeof(connectId));
    return ENET_HOST_TO_NET_32(Fold(hash.Finish()));
}

uint64_t CounterOf(const uint8_t* bytes, size_t count) {
    uint64_t counter = 0;
    for (size_t k = count - kCounterSize; k < count; ++k) counter = (counter << 8) | bytes[k];
    return counter;
}

void PutCounter(uint64_t counter, uint8_t* at) {
    for (size_t k = 0; k < kCounterSize; ++k) at[k] = static_cast<uint8_t>(counter >> (8 * (kCounterSize - 1 - k)));
}

bool ReplayWindow::Take(uint64_t counter) {
    // Counters start at 1.
    if (counter == 0 || (highest_ >= kSpan && counter <= highest_ - kSpan))
        return false;
    const uint64_t block = counter / 64;
    if (!any_ || counter > highest_) {
        // The words between the old top and the new one are past: cleared.
        const uint64_t top = any_ ? highest_ / 64 : 0;
        if (!any_ || block - top >= kWords)
            seen_.fill(0);
        else
            for (uint64_t b = top + 1; b <= block; ++b) seen_[b % kWords] = 0;
        highest_ = counter;
        any_ = true;
    }
    uint64_t& word = seen_[block % kWords];
    const uint64_t bit = uint64_t{1} << (counter % 64);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

}  // namespace net
