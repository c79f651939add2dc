#pragma once
// The computer player's lock-step fields as the battle's state list takes
// them: each number at its own width with its place, so the hash, the
// dump and the every-byte test read the same list.
#include <cstdint>
#include <cstring>

#include "battle/state_hash.h"
#include "core/stopwatch.h"
#include "environment/geometry.h"

namespace QAI {

class StateFields {
public:
    explicit StateFields(StateFieldVisitor& visitor) : v_(visitor) {}

    void operator()(const char* n, int32_t& x, int32_t i = -1) { v_.Number(n, i, uint32_t(x), 4, 'i', &x); }
    void operator()(const char* n, bool& x) { v_.Number(n, -1, x ? 1 : 0, 1, 'u', &x); }
    void operator()(const char* n, float& x, int32_t i = -1) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        v_.Number(n, i, bits, 4, 'f', &x);
    }
    void operator()(const char* n, Vec3& p) {
        v_.Enter(n, -1);
        (*this)("x", p.x);
        (*this)("y", p.y);
        (*this)("z", p.z);
        v_.Leave();
    }
    // A count or presence worked out from the record.
    void value(const char* n, int64_t x, int32_t i = -1) { v_.Number(n, i, uint64_t(x), 4, 'i', nullptr); }
    void watch(const char* n, Stopwatch& w) { v_.Number(n, -1, w.GetElapsed(), 4, 'w', &w); }
    void enter(const char* n, int32_t i = -1) { v_.Enter(n, i); }
    void leave() { v_.Leave(); }

private:
    StateFieldVisitor& v_;
};

}  // namespace QAI
