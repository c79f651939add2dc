#pragma once
// Archive bytes written by hand: little-endian int32 values and strings
// (int32 length, then the characters).
#include <cstdint>
#include <string>
#include <vector>

inline void PutInt(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

inline void PutText(std::vector<uint8_t>& b, const std::string& s) {
    PutInt(b, static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
