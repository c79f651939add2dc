#pragma once
// The most heap a piece of code held at once, for tests that bound what an
// input may cost. Known only under the address sanitizer, whose allocator
// reports every block; elsewhere Available() is false.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOVA_HEAP_HOOKS 1
#endif
#endif
#if !defined(QOVA_HEAP_HOOKS) && defined(__SANITIZE_ADDRESS__)
#define QOVA_HEAP_HOOKS 1
#endif
#ifdef QOVA_HEAP_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace heap_peak {

// Bytes held beyond what was held at Start, at their highest until Stop.
class HeapPeak {
public:
    static bool Available() {
#ifdef QOVA_HEAP_HOOKS
        return true;
#else
        return false;
#endif
    }
    static void Start() {
        Install();
        current_ = 0;
        peak_ = 0;
        on_ = true;
    }
    static int64_t Stop() {
        on_ = false;
        return peak_;
    }

private:
#ifdef QOVA_HEAP_HOOKS
    static void OnAlloc(const volatile void*, size_t size) {
        if (!on_) return;
        int64_t now = current_ += static_cast<int64_t>(size);
        if (now > peak_) peak_ = now;
    }
    static void OnFree(const volatile void* p) {
        if (on_ && p) current_ -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
    }
    static void Install() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAlloc, OnFree) != 0;
        (void)installed;
    }
#else
    static void Install() {}
#endif
    static inline std::atomic<bool> on_{false};
    static inline std::atomic<int64_t> current_{0};
    static inline std::atomic<int64_t> peak_{0};
};

}  // namespace heap_peak
