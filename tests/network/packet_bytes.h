#pragma once
// Network message bytes composed by hand, field by field, for the event,
// frame and packet tests and the packet fuzz target's checks.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace packet_bytes {

using Bytes = std::vector<uint8_t>;

// Grown once and copied into: GCC 12 takes a byte-wise insert into a
// vector that grows for a write past its end.
inline void Raw(Bytes& b, const void* data, size_t size) {
    const size_t at = b.size();
    b.resize(at + size);
    if (size) std::memcpy(b.data() + at, data, size);
}

inline void Int32(Bytes& b, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Raw(b, bytes, 4);
}

inline void Text(Bytes& b, const std::string& text) {
    Int32(b, static_cast<int32_t>(text.size()));
    Raw(b, text.data(), text.size());
}

// Class name, empty object name, phase, turn (two words), player.
inline void EventPart(Bytes& b, const std::string& className, int32_t phase, int64_t turn, int32_t player) {
    Text(b, className);
    Int32(b, 0);
    Int32(b, phase);
    const uint64_t t = static_cast<uint64_t>(turn);
    Int32(b, static_cast<int32_t>(static_cast<uint32_t>(t)));
    Int32(b, static_cast<int32_t>(static_cast<uint32_t>(t >> 32)));
    Int32(b, player);
}

inline Bytes Ping(int32_t counter, int32_t phase = 0, int64_t turn = -1, int32_t player = 0) {
    Bytes b;
    EventPart(b, "Ping", phase, turn, player);
    Int32(b, counter);
    return b;
}

inline Bytes Seed(int32_t seed, int32_t phase = 0, int64_t turn = -1, int32_t player = -1) {
    Bytes b;
    EventPart(b, "SeedRandom", phase, turn, player);
    Int32(b, seed);
    return b;
}

// A frame header with its count; the events and a client frame's byte are
// appended by the caller.
inline Bytes FrameHead(const std::string& className, int32_t count, int32_t phase = 4, int64_t turn = 20) {
    Bytes b;
    EventPart(b, className, phase, turn, -3);
    Int32(b, count);
    return b;
}

inline void Float32(Bytes& b, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Int32(b, static_cast<int32_t>(bits));
}

// An order's selection: class name, empty object name, count, indices,
// primary group, selected soldier.
inline void Selection(Bytes& b, const std::vector<int32_t>& groups, int32_t primary, int32_t soldier) {
    Text(b, "SelectList");
    Int32(b, 0);
    Int32(b, static_cast<int32_t>(groups.size()));
    for (int32_t g : groups) Int32(b, g);
    Int32(b, primary);
    Int32(b, soldier);
}

// An order aimed at a point: the event part, the selection, the append
// byte, the kind and x, y, z.
inline Bytes PointOrder(const std::string& className, int32_t phase, int64_t turn, int32_t player,
                        const std::vector<int32_t>& groups, int32_t primary, int32_t soldier, uint8_t append,
                        int32_t kind, float x, float y, float z) {
    Bytes b;
    EventPart(b, className, phase, turn, player);
    Selection(b, groups, primary, soldier);
    b.push_back(append);
    Int32(b, kind);
    Float32(b, x);
    Float32(b, y);
    Float32(b, z);
    return b;
}

inline void Append(Bytes& to, const Bytes& from) { Raw(to, from.data(), from.size()); }

}  // namespace packet_bytes
