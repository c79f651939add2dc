// A session's datagram: where its MAC lies, the MAC itself, its counter,
// the window of counters taken, and the sealing of ENet's datagrams.
#include "net/datagram.h"

#include <cstring>


namespace net {

// Seals outgoing ENet datagrams and checks incoming ones by the same MAC and counter. Seal reads
// the connection id from the MAC field, has AddCounter extend the host's buffers, then hashes
// them; Open computes the same hash over the received bytes and puts the counter to the
// connection's ReplayWindow. Keep must have stored the keys first, or MacKey falls back to
// unknownMacKey_. After Seal the buffers may point into counterBytes_ or lastWithCounter_, so the
// datagram must be sent before the next Seal.
size_t MacFieldAt(const uint8_t* bytes, size_t count) {
    if (count < 2)
        return 0;
    const auto header = static_cast<enet_uint16>((bytes[0] << 8) | bytes[1]);
    // With the flag set 8 bytes are needed, without it 6. A real offset is 4 or 2, which leaves 0
    // free to mean no field.
    const size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    return count >= at + sizeof(enet_uint32) ? at : 0;
}

uint32_t DatagramMacOf(const ChallengeKey& key, const uint8_t* bytes, size_t count, size_t field, uint32_t connectId) {
    SipHash hash(key);
    // The four bytes in the field are skipped and connectId is hashed in their place, matching
    // what Seal finds there. A count below field + 4 would wrap the last length.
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
    // At highest_ 5000 the oldest counter still accepted is 905, so the window runs from block 14
    // to block 78. That is 65 blocks, hence the extra word in kWords: no two live blocks share
    // one.
    const uint64_t block = counter / 64;
    if (!any_ || counter > highest_) {
        // The words between the old top and the new one are past: cleared.
        const uint64_t top = any_ ? highest_ / 64 : 0;
        // Going from highest_ 100 to counter 200 clears blocks 2 and 3, while block 1 keeps its
        // marks. A jump of kWords blocks or more passes the whole ring.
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

void DatagramSeals::Keep(uint32_t connectId, const SessionKeys& keys) {
    Connection connection;
    connection.keys = keys;
    connection.sentMacKey = DatagramMacKey(keys.send);
    connection.takenMacKey = DatagramMacKey(keys.receive);
    // emplace leaves an existing entry alone, so a repeated Keep cannot restart its sent counter
    // or empty its window.
    connections_.emplace(connectId, connection);
}

const SessionKeys* DatagramSeals::Keys(uint32_t connectId) const {
    const auto found = connections_.find(connectId);
    // The pointer leads into the map's entry and dies when ForgetStale erases it.
    return found == connections_.end() ? nullptr : &found->second.keys;
}

void DatagramSeals::ForgetStale(const ENetHost& host) {
    std::erase_if(connections_, [&host](const auto& entry) {
        for (size_t i = 0; i < host.peerCount; ++i)
            if (host.peers[i].state != ENET_PEER_STATE_DISCONNECTED && host.peers[i].connectID == entry.first)
                return false;
        return true;
    });
}

ChallengeKey DatagramSeals::MacKey(uint32_t connectId, bool sent) const {
    if (connectId == 0)
        return ConnectRequestMacKey(app_);
    const auto found = connections_.find(connectId);
    if (found == connections_.end())
        return unknownMacKey_;
    return sent ? found->second.sentMacKey : found->second.takenMacKey;
}

uint32_t DatagramSeals::Seal(ENetHost& host) {
    const auto* head = static_cast<const uint8_t*>(host.buffers[0].data);
    const size_t field = MacFieldAt(head, host.buffers[0].dataLength);
    if (!field)
        return 0;
    enet_uint32 connectId = 0;
    std::memcpy(&connectId, head + field, sizeof(connectId));
    if (connectId != 0) {
        const auto found = connections_.find(connectId);
        // Incremented before use, so the first counter is 1; Take refuses 0.
        AddCounter(host, found == connections_.end() ? ++unknownSent_ : ++found->second.sent);
    }
    SipHash hash(MacKey(connectId, true));
    // Must follow AddCounter, so that the MAC covers the counter too.
    for (size_t i = 0; i < host.bufferCount; ++i)
        hash.Add(static_cast<const uint8_t*>(host.buffers[i].data), host.buffers[i].dataLength);
    return ENET_HOST_TO_NET_32(Fold(hash.Finish()));
}

void DatagramSeals::AddCounter(ENetHost& host, uint64_t counter) {
    constexpr size_t kBuffers = sizeof(host.buffers) / sizeof(host.buffers[0]);
    PutCounter(counter, counterBytes_.data());
    if (host.bufferCount < kBuffers) {
        ENetBuffer& added = host.buffers[host.bufferCount++];
        added.data = counterBytes_.data();
        added.dataLength = kCounterSize;
        return;
    }
    // No buffer is free: the last one is swapped for a copy with the counter appended, leaving
    // ENet's own bytes untouched.
    ENetBuffer& last = host.buffers[host.bufferCount - 1];
    const auto* bytes = static_cast<const uint8_t*>(last.data);
    lastWithCounter_.assign(bytes, bytes + last.dataLength);
    lastWithCounter_.insert(lastWithCounter_.end(), counterBytes_.begin(), counterBytes_.end());
    last.data = lastWithCounter_.data();
    last.dataLength = lastWithCounter_.size();
}

bool DatagramSeals::Open(ENetHost& host, uint32_t connectId) {
    const uint8_t* bytes = host.receivedData;
    const size_t count = host.receivedDataLength;
    const size_t field = MacFieldAt(bytes, count);
    const bool counted = connectId != 0;
    if (!field || (counted && count < field + sizeof(enet_uint32) + kCounterSize))
        return false;
    enet_uint32 carried = 0;
    std::memcpy(&carried, bytes + field, sizeof(carried));
    // Compared before Take marks the counter: a datagram with a wrong MAC must not move the window
    // and shut out genuine ones.
    if (carried != DatagramMacOf(MacKey(connectId, false), bytes, count, field, connectId))
        return false;
    if (counted) {
        const auto found = connections_.find(connectId);
        if (found == connections_.end() || !found->second.taken.Take(CounterOf(bytes, count)))
            return false;
        host.receivedDataLength -= kCounterSize;
    }
    taken_ = carried;
    return true;
}

}  // namespace net
