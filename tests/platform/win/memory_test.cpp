#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/resident_pages.h"
#include "win/memory.h"

namespace {

constexpr size_t kBlock = size_t(6) << 20;

// The pages cost nothing until written, even where the heap has just freed
// a written block of the same size that it could have handed out again.
TEST(ZeroedPages, TakeMemoryOnlyForThePagesWritten) {
    for (int round = 0; round < 3; ++round) {
        void* dirty = std::malloc(kBlock);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xAB, kBlock);
        std::free(dirty);
        win::ZeroedPages pages(kBlock);
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages.Size(), kBlock);
        auto* bytes = static_cast<uint8_t*>(pages.Data());
        EXPECT_EQ(ResidentPages(bytes, kBlock), 0) << round;
        bytes[0] = 1;
        bytes[kBlock / 2] = 2;
        EXPECT_EQ(bytes[kBlock - 1], 0);  // reads as zero
        EXPECT_LE(ResidentPages(bytes, kBlock), 3) << round;
    }
}

// Moving hands the pages over; the owner left behind holds none, and
// an empty request gives an empty owner.
TEST(ZeroedPages, MoveHandsThePagesOver) {
    win::ZeroedPages a(4096);
    ASSERT_TRUE(a);
    static_cast<uint8_t*>(a.Data())[5] = 7;
    win::ZeroedPages b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.Size(), 0u);
    ASSERT_TRUE(b);
    EXPECT_EQ(static_cast<uint8_t*>(b.Data())[5], 7);
    win::ZeroedPages c(8192);
    c = std::move(b);
    EXPECT_EQ(c.Size(), 4096u);
    EXPECT_EQ(static_cast<uint8_t*>(c.Data())[5], 7);
    EXPECT_FALSE(win::ZeroedPages(0));
}

}  // namespace
