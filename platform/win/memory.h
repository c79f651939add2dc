#pragma once
// Memory straight from the system, standing in for VirtualAlloc's reserved
// and committed pages, and the heap's behaviour set once at start-up.
#include <cstddef>

namespace win {

// A block of zeroed pages that take memory only once written, whatever the
// heap would have done with a block of that size. Empty (null data) when
// the system refuses it. Owns the pages: they go back with the owner.
class ZeroedPages {
public:
    ZeroedPages() = default;
    explicit ZeroedPages(size_t bytes);
    ~ZeroedPages();
    ZeroedPages(ZeroedPages&& other) noexcept;
    ZeroedPages& operator=(ZeroedPages&& other) noexcept;
    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    void* Data() const { return data_; }
    size_t Size() const { return bytes_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void* data_ = nullptr;
    size_t bytes_ = 0;
};

// Keeps the heap's freed memory for the next frame instead of handing it
// back to the system, only for the frame after to fault it in again. Call
// it once, before the window and the drawing are made.
void KeepFreedHeapMemory();

}  // namespace win
