#pragma once
// The padding bytes of a record: the bytes no field of it holds, which a
// test that checks every byte is read or written must leave out.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

// True for each byte of T that is padding. Two fresh records built over
// different fillers agree wherever the constructor writes and keep their
// fillers, so differ, where it does not; but an optimised constructor may
// copy a whole record, padding and all, so for records the compiler can
// describe the padding is also asked of it.
template <class T>
std::vector<bool> PaddingBytes() {
    std::vector<bool> pad(sizeof(T));
    alignas(T) static uint8_t a[sizeof(T)], b[sizeof(T)];
    std::memset(a, 0xA5, sizeof a);
    std::memset(b, 0x5A, sizeof b);
    T* x = new (a) T;
    T* y = new (b) T;
    for (size_t i = 0; i < sizeof(T); ++i) pad[i] = a[i] != b[i];
    x->~T();
    y->~T();
#if defined(__GNUC__) && !defined(__clang__)
    if constexpr (std::is_trivially_copyable_v<T>) {
        alignas(T) static uint8_t c[sizeof(T)];
        std::memset(c, 0xFF, sizeof c);
        __builtin_clear_padding(reinterpret_cast<T*>(c));
        for (size_t i = 0; i < sizeof(T); ++i)
            if (c[i] == 0) pad[i] = true;
    }
#endif
    return pad;
}
