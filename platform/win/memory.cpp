// Zeroed pages from anonymous mappings, and the heap's trim and mapping
// thresholds.
#include "win/memory.h"

#include <sys/mman.h>

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace win {

ZeroedPages::ZeroedPages(size_t bytes) {
    if (bytes == 0) return;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    data_ = p;
    bytes_ = bytes;
}

ZeroedPages::~ZeroedPages() {
    if (data_) munmap(data_, bytes_);
}

ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept {
    if (this != &other) {
        ZeroedPages old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void KeepFreedHeapMemory() {
#if defined(__GLIBC__)
    // The software rasteriser allocates and frees its working blocks every
    // frame: trimmed at the frame's end, they would fault in again at the
    // next. Blocks up to the mapping threshold come from the heap and stay
    // there once freed; larger ones (whole pictures) are still mapped and
    // go back at once.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace win
