#pragma once
// The one typed writer of the battle's state list: every field goes through
// it at its own width, kind and place, so the hash, the dump and the
// every-byte test read the same list whichever part wrote it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battle/state_hash.h"
#include "core/stopwatch.h"
#include "environment/geometry.h"

template <int Positions>
struct DataRow;

class StateFields {
public:
    explicit StateFields(StateFieldVisitor& visitor) : v_(visitor) {}

    void operator()(const char* n, bool& x) { v_.Number(n, -1, x ? 1 : 0, 1, 'u', &x); }
    void operator()(const char* n, uint8_t& x, int32_t i = -1) { v_.Number(n, i, x, 1, 'u', &x); }
    void operator()(const char* n, int16_t& x, int32_t i = -1) { v_.Number(n, i, uint16_t(x), 2, 'i', &x); }
    void operator()(const char* n, int32_t& x, int32_t i = -1) { v_.Number(n, i, uint32_t(x), 4, 'i', &x); }
    void operator()(const char* n, uint32_t& x, int32_t i = -1) { v_.Number(n, i, x, 4, 'u', &x); }
    void operator()(const char* n, uint64_t& x) { v_.Number(n, -1, x, 8, 'u', &x); }
    void operator()(const char* n, float& x, int32_t i = -1) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        v_.Number(n, i, bits, 4, 'f', &x);
    }
    void operator()(const char* n, Vec3& p, int32_t i = -1) {
        v_.Enter(n, i);
        (*this)("x", p.x);
        (*this)("y", p.y);
        (*this)("z", p.z);
        v_.Leave();
    }
    // Arrays element by element; two dimensions row by row under one index.
    template <class T, size_t N>
    void operator()(const char* n, T (&a)[N]) {
        for (size_t i = 0; i < N; ++i) (*this)(n, a[i], int32_t(i));
    }
    template <class T, size_t N, size_t M>
    void operator()(const char* n, T (&a)[N][M]) {
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < M; ++j) (*this)(n, a[i][j], int32_t(i * M + j));
    }
    template <int P>
    void operator()(const char* n, DataRow<P>& row) {
        (*this)(n, row.pos);
    }
    void text(const char* n, char* bytes, size_t size) { v_.Text(n, bytes, size); }

    // Worked out from the record, with no place of its own: a count or a
    // value in four bytes, a presence in one, a wide value in eight.
    void value(const char* n, int64_t x, int32_t i = -1) { v_.Number(n, i, uint64_t(x), 4, 'i', nullptr); }
    void presence(const char* n, bool present) { v_.Number(n, -1, present ? 1 : 0, 1, 'i', nullptr); }
    void wide_value(const char* n, int64_t x) { v_.Number(n, -1, uint64_t(x), 8, 'i', nullptr); }

    void watch(const char* n, Stopwatch& w) { v_.Number(n, -1, w.GetElapsed(), 4, 'w', &w); }
    template <class T>
    void link(const char* n, T*& record, int32_t i = -1) {
        v_.Number(n, i, uint32_t(record ? record->index : -1), 4, 'l', &record);
    }
    void enter(const char* n, int32_t i = -1) { v_.Enter(n, i); }
    void leave() { v_.Leave(); }

private:
    StateFieldVisitor& v_;
};
