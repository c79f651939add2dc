// Screen bitmaps and text fonts under a real (virtual) display: the pixels
// that reach the frame.
#include <gtest/gtest.h>

#include "core/bitmap.h"
#include "core/font.h"
#include "window_fixture.h"

namespace {

using QV_Util::Bitmap;
using QV_Util::Font2;
using QV_Util::String;
using namespace test_pictures;

class TwoDDisplayTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure is
        // asked for here before Clear draws on a display that may not be there.
        if (HasFatalFailure()) return;
        Clear(0, 0, 0);
    }
    bool Lit(int x, int y) const {
        Rgb c = At(x, y);
        // The channels are summed, so the faint edge of a letter can count as lit. (20, 20, 20)
        // gives exactly 60 and is still dark.
        return c.r + c.g + c.b > 60;
    }
    // The box of lit pixels in [x0, x1) x [y0, y1); empty when none.
    struct Box {
        // Starts inside out, so the first lit pixel sets all four sides. right and bottom are one
        // past the last lit pixel, and right stays -1 if there is none.
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        bool Empty() const { return right < 0; }
    };
    Box LitBox(int x0, int y0, int x1, int y1) const {
        Box b;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Lit(x, y)) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1);
                    b.bottom = std::max(b.bottom, y + 1);
                }
        return b;
    }

};

TEST_F(TwoDDisplayTest, StretchedBitmapIsCutAtTheClipRectangle) {
    // Left half red, right half blue, drawn at twice its size.
    WriteBmp(install_->File("menus/two.bmp"), 4, 2, [](int x, int) {
        return x < 2 ? 0xFF0000u : 0x0000FFu;
    });
    Bitmap b(String("two.bmp"));
    ASSERT_TRUE(b.loaded);
    // Four picture columns become eight, so the colours meet at column 104. The clip keeps columns
    // 102 to 105 and rows 100 to 102, two columns of each colour.
    b.destRect = {100, 100, 108, 104};
    b.clipRect = {102, 100, 106, 103};
    b.dirty = true;
    ASSERT_TRUE(b.Draw(0));
    Read();
    for (int y = 98; y < 106; ++y)
        for (int x = 98; x < 110; ++x) {
            Rgb c = At(x, y);
            bool inside = x >= 102 && x < 106 && y >= 100 && y < 103;
            Rgb want = !inside ? Rgb{0, 0, 0} : x < 104 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
            EXPECT_NEAR(c.r, want.r, 8) << x << "," << y;
            EXPECT_NEAR(c.g, want.g, 8) << x << "," << y;
            EXPECT_NEAR(c.b, want.b, 8) << x << "," << y;
        }
    // The viewport is whole again: a second draw without clipping covers all.
    b.clipRect = {-1, -1, -1, -1};
    ASSERT_TRUE(b.Draw(0));
    Read();
    // Both points lay outside the earlier clip rectangle, so their colour must come from the
    // second draw.
    EXPECT_NEAR(At(100, 103).r, 255, 8);
    EXPECT_NEAR(At(107, 100).b, 255, 8);
}

TEST_F(TwoDDisplayTest, ColourKeyLetsTheBackgroundThroughBlack) {
    WriteBmp(install_->File("menus/keyed.bmp"), 2, 1, [](int x, int) {
        return x == 0 ? 0x040204u : 0x00FF00u;
    });
    // Grey rather than black, because on black a pixel left out would look the same as one drawn
    // in its own near-black.
    Clear(100, 100, 100);
    Bitmap b(String("keyed.bmp"), QV_Util::TextureColourKey);
    ASSERT_TRUE(b.Draw(0));
    Read();
    EXPECT_NEAR(At(0, 0).r, 100, 8);
    EXPECT_NEAR(At(1, 0).g, 255, 8);
    EXPECT_NEAR(At(1, 0).r, 0, 8);
}

TEST_F(TwoDDisplayTest, CentredTextLandsInsideItsMeasuredBox) {
    ASSERT_TRUE(install_->CopyFonts());
    Font2* font = Font2::GetFont(String("Tahoma"), 20, 0);
    ASSERT_NE(font, nullptr);
    font->AddRef();
    int32_t w = 0, h = 0;
    font->MeasureText(String("Hello"), w, h);
    ASSERT_GT(w, 20);
    ASSERT_TRUE(font->DrawText(String("Hello"), 400, 300, 1, 1, QV_Util::TextCentre));
    Read();
    Box box = LitBox(300, 250, 500, 350);
    ASSERT_FALSE(box.Empty());
    // With an odd width the spare pixel goes to the right: w = 51 allows columns 375 to 425, as 51
    // / 2 is 25 and (51 + 1) / 2 is 26.
    EXPECT_GE(box.left, 400 - w / 2);
    EXPECT_LE(box.right, 400 + (w + 1) / 2);
    EXPECT_GE(box.top, 300 - h / 2);
    EXPECT_LE(box.bottom, 300 + (h + 1) / 2);
    // The ink spans most of the measured width.
    EXPECT_GT(box.right - box.left, w * 3 / 4);

    // Right-aligned text ends at x; a black font draws nothing on black.
    Clear(0, 0, 0);
    ASSERT_TRUE(font->DrawText(String("Hello"), 600, 100, 1, 1, QV_Util::TextRight));
    Read();
    Box right = LitBox(500, 90, 700, 150);
    ASSERT_FALSE(right.Empty());
    // right is exclusive, so 600 means that the last lit column is 599.
    EXPECT_LE(right.right, 600);
    EXPECT_GE(right.left, 600 - w);
    font->Release();
}

TEST_F(TwoDDisplayTest, WrappedTextStepsDownByTheLineStep) {
    ASSERT_TRUE(install_->CopyFonts());
    Font2* font = Font2::GetFont(String("Tahoma"), 20, QV_Util::FontBold);
    ASSERT_NE(font, nullptr);
    font->AddRef();
    int32_t w = 0, h = 0;
    // Measured first because the wrap width is derived from it: w + 4 holds one word but not a
    // second one beside it.
    font->MeasureText(String("Word"), w, h);
    // Room for one word a line: three lines, 35 pixels apart.
    font->DrawWrappedText(String("Word Word Word"), 50, 400, 1, 1, w + 4, 10, 0, 0);
    Read();
    for (int line = 0; line < 3; ++line) {
        // Each window is exactly one line step high, so text on a wrong line shows as an empty
        // window or an edge out of place.
        Box box = LitBox(40, 400 + 35 * line, 50 + w + 10, 400 + 35 * line + 35);
        ASSERT_FALSE(box.Empty()) << line;
        EXPECT_GE(box.top, 400 + 35 * line) << line;
        EXPECT_LE(box.bottom, 400 + 35 * line + h) << line;
    }
    // Three lines end at 400 + 3 * 35 = 505, and no fourth may follow.
    EXPECT_TRUE(LitBox(40, 400 + 105, 50 + w + 10, 400 + 200).Empty());
    font->Release();
}

}  // namespace
