// Glyph rasterising: face heights, extents and clipped coverage.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gdi/gdi.h"

namespace {

// The game's own fonts directory comes first when the variable is set, otherwise the system's
// DejaVu path. A face missing there makes the tests fail, not skip.
std::string FaceFile(const char* name) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    return (game ? std::string(game) + "/fonts/" : std::string("/usr/share/fonts/truetype/dejavu/")) +
           name;
}

TEST(GdiFont, RefusesMissingFacesAndBadHeights) {
    std::string error;
    EXPECT_EQ(gdi::Font::Create("/nonexistent/face.ttf", 20, false, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(gdi::Font::Create(FaceFile("DejaVuSans.ttf"), 0, false), nullptr);
}

TEST(GdiFont, CellHoldsAscentAndDescentAndExtentsFollowTheAdvance) {
    auto font = gdi::Font::Create(FaceFile("DejaVuSans.ttf"), 33, false);
    ASSERT_NE(font, nullptr);
    // DejaVu's ascent and descent are about 0.93 and 0.24 of the em.
    EXPECT_NEAR(font->Ascent(), 31, 1);
    // The height asked for is the em, not the cell: 0.93 * 33 is about 31 and 0.24 * 33 about 8,
    // so the cell is near 39 rows.
    EXPECT_NEAR(font->Descent(), 8, 1);
    int wx, wy, ix, iy;
    font->CharExtent(u'W', &wx, &wy);
    font->CharExtent(u'i', &ix, &iy);
    EXPECT_EQ(wy, font->CellHeight());
    EXPECT_GT(wx, 2 * ix);
    EXPECT_TRUE(font->HasGlyph(u'\u20AC'));
    EXPECT_FALSE(font->HasGlyph(u'\uE000'));
}

TEST(GdiFont, DrawCharInksOnlyItsOwnCell) {
    auto font = gdi::Font::Create(FaceFile("DejaVuSans-Bold.ttf"), 33, true);
    ASSERT_NE(font, nullptr);
    gdi::Canvas canvas(64, 64);
    // 7 marks untouched pixels: it differs from the 0 of a cleared cell and stays below the ink
    // threshold of 128.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t(7));
    int cx, cy;
    font->CharExtent(u'M', &cx, &cy);
    font->DrawChar(canvas, u'M', 5, 3);
    int inked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool inCell = x >= 5 && x < 5 + cx && y >= 3 && y < 3 + cy;
            if (!inCell) {
                // ASSERT ends the test at the first stray pixel instead of reporting thousands.
                ASSERT_EQ(canvas.At(x, y), 7) << x << "," << y;
            } else if (canvas.At(x, y) > 128) {
                ++inked;
            }
        }
    EXPECT_GT(inked, 100);
    // A space clears its cell; a cell past the canvas edge is cut there.
    int sx, sy;
    // The space is narrower than the M, so only its own width is checked for zeros below.
    font->CharExtent(u' ', &sx, &sy);
    font->DrawChar(canvas, u' ', 5, 3);
    // From 50 only 14 columns and rows remain on the canvas. This cell starts beyond the space's,
    // which ends near row 42, so the zeros checked next are not disturbed.
    font->DrawChar(canvas, u'M', 50, 50);
    for (int y = 3; y < 3 + sy; ++y)
        for (int x = 5; x < 5 + sx; ++x) ASSERT_EQ(canvas.At(x, y), 0) << x << "," << y;
}

}  // namespace
