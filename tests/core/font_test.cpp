// Text fonts: sharing, the glyph atlas, measuring, placing, batching and
// wrapping, through the recording device.
#include "core/font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/util_library.h"
#include "gfx/recording_device.h"
#include "picture_files.h"
#include "win/cp1252.h"

namespace {

using QV_Util::Font2;
using QV_Util::String;
using namespace test_pictures;

// Text is drawn with real font faces into a recording device, and the tests read back the atlas
// texels, vertices and device states. SetUp copies the faces into the scratch installation before
// asking for the font. Hold takes a reference for each font a test uses, and TearDown gives these
// back before it shuts the font manager down, so that no font carries over into the next test.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install.CopyFonts());
        font = Hold(Font2::GetFont(String("Tahoma"), 20, 0));
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        for (Font2* f : held) f->Release();
        Font2::ShutdownManager();
    }
    Font2* Hold(Font2* f) {
        // Null passes through uncounted, so the caller can assert on the result.
        if (f) {
            f->AddRef();
            held.push_back(f);
        }
        return f;
    }
    int32_t Width(const char* text) {
        int32_t w, h;
        font->MeasureText(String(text), w, h);
        return w;
    }
    static std::vector<gfx::ScreenVertex> Vertices(const gfx::RecordedDraw& draw) {
        std::vector<gfx::ScreenVertex> v(size_t(draw.vertexCount));
        std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(gfx::ScreenVertex));
        return v;
    }

    // Declared before install, which takes its address, and so destroyed after it: install
    // detaches the device from the drawing code while the device still exists.
    gfx::RecordingDevice device;
    ScratchInstall install{&device};
    // Borrowed: the reference that keeps it alive is the one in held.
    Font2* font = nullptr;
    std::vector<Font2*> held;
};

TEST_F(FontTest, OneFontPerKey) {
    EXPECT_EQ(Font2::GetFont(String("Tahoma"), 20, 0), font);
    Font2* bold = Hold(Font2::GetFont(String("Tahoma"), 20, QV_Util::FontBold));
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold, font);
    EXPECT_EQ(font->GetKey(), String("Tahoma20"));
    EXPECT_EQ(bold->GetKey(), String("Tahoma20 Bold"));
    // The key is made from name, size and flags without a font being built; 7 sets three style
    // flags, and each adds its word.
    EXPECT_EQ(Font2::MakeKey(String("Tahoma"), 5, 7), String("Tahoma5 Bold Italic Z-Enable"));
    EXPECT_EQ(font->color, 0xFFFFFFFFu);
}

TEST_F(FontTest, AtlasHoldsTheCodePageWithFourBitCoverage) {
    // One 1024 x 1024 texture a font, whatever its rows fill.
    ASSERT_EQ(font->GetGlyphTexture()->Width(), 1024);
    ASSERT_EQ(font->GetGlyphTexture()->Height(), 1024);
    // Edges are fractions of the atlas, from 0 to 1, so they are multiplied by 1024 to get pixels.
    Font2::GlyphRect g;
    for (char16_t ch : {u'A', u' ', u'~', u'\u00E9', u'\u20AC', u'\u00FF'}) {
        ASSERT_TRUE(font->GetGlyph(ch, g)) << int(ch);
        EXPECT_FLOAT_EQ((g.bottom - g.top) * 1024, font->LineHeight());
    }
    // Neither character is in code page 1252, so there is no glyph for it.
    EXPECT_FALSE(font->GetGlyph(u'\u0100', g));
    EXPECT_FALSE(font->GetGlyph(u'\u0416', g));
    // Character height 33 pixels (20 points at 120 an inch): DejaVu's cell
    // holds its ascent and descent.
    EXPECT_NEAR(font->LineHeight(), 39, 1);

    const auto& texels = font->GetGlyphTexture()->Texels(0);
    ASSERT_EQ(font->GetGlyphTexture()->Format(), gfx::PixelFormat::A4R4G4B4);
    int inked = 0;
    for (size_t i = 0; i < texels.size(); i += 2) {
        // Two bytes a texel, the low one first.
        uint16_t t = uint16_t(texels[i] | texels[i + 1] << 8);
        if (t == 0) continue;
        ++inked;
        // The low twelve bits are red, green and blue, all full: ink is white and only the top
        // four bits, the alpha, carry coverage. A half-covered texel would be 0x8FFF.
        ASSERT_EQ(t & 0x0FFF, 0x0FFF);
    }
    EXPECT_GT(inked, 1000);
    // The last character packed, in the lowest row of glyphs, keeps its ink
    // down to its descender: the rows below it are empty, not cut off.
    ASSERT_TRUE(font->GetGlyph(u'\u00FF', g));
    // Counts inked texels in the glyph's own columns between two heights. The + 1 picks the high
    // byte of the texel, where the alpha lies.
    auto inkIn = [&](float top, float bottom) {
        int n = 0;
        for (int y = int(top * 1024); y < int(bottom * 1024); ++y)
            for (int x = int(g.left * 1024); x < int(g.right * 1024); ++x)
                n += texels[(size_t(y) * 1024 + size_t(x)) * 2 + 1] != 0;
        return n;
    };
    EXPECT_GT(inkIn(g.top + (g.bottom - g.top) * 0.7f, g.bottom), 0);
    EXPECT_EQ(inkIn(g.bottom, 1.0f), 0);
}

TEST_F(FontTest, LargeFaceStopsPackingAtTheBottomEdge) {
    // 150 points at 120 an inch are 250 pixels, so the 1024-pixel atlas has room for four rows at
    // most and the code page cannot fit.
    Font2* big = Hold(Font2::GetFont(String("Tahoma"), 150, 0));
    ASSERT_NE(big, nullptr);
    int glyphs = 0;
    Font2::GlyphRect g;
    for (int b = 32; b < 256; ++b)
        if (big->GetGlyph(win::Cp1252ToUnicode(uint8_t(b)), g)) {
            ++glyphs;
            EXPECT_LE(g.bottom, 1.0f);
            EXPECT_LE(g.right, 1.0f);
        }
    EXPECT_GT(glyphs, 5);
    EXPECT_LT(glyphs, 100);
    // The last character of the page is among those left out, and asking for it fails instead of
    // giving a rectangle outside the texture.
    EXPECT_FALSE(big->GetGlyph(u'\u00FF', g));
}

TEST_F(FontTest, MeasureCountsLinesAndGlyphWidths) {
    Font2::GlyphRect a;
    font->GetGlyph(u'A', a);
    int32_t w = -1, h = -1;
    // The second line, with three letters, is the widest; the tab adds no width. The macro holds h
    // by reference, so it is compared after the call has filled it.
    EXPECT_EQ(font->MeasureText(String("A\nAA\tA"), w, h), h);
    EXPECT_EQ(w, int32_t((a.right - a.left) * 1024 * 3));
    EXPECT_EQ(h, int32_t(font->LineHeight() * 2));
    EXPECT_EQ(font->MeasureText(String(""), w, h), 0);
    EXPECT_EQ(w, 0);
}

TEST_F(FontTest, CentredAndRightAlignedTextStartWhereItsSizeSays) {
    int32_t w, h;
    font->MeasureText(String("Hello"), w, h);
    // Centring works on both axes: the text starts half its width left of 400 and half its height
    // above 300. The further 0.5 lines texels up with pixel centres.
    ASSERT_TRUE(font->DrawText(String("Hello"), 400, 300, 1, 1, QV_Util::TextCentre));
    ASSERT_TRUE(font->DrawText(String("Hello"), 600, 100, 2, 1, QV_Util::TextRight));
    ASSERT_EQ(device.Draws().size(), 2u);
    auto centred = Vertices(device.Draws()[0]);
    EXPECT_FLOAT_EQ(centred[1].x, 400 - float(w) / 2 - 0.5f);  // the first glyph's top-left
    EXPECT_FLOAT_EQ(centred[1].y, 300 - float(h) / 2 - 0.5f);
    EXPECT_FLOAT_EQ(centred[1].z, 0.9f);
    EXPECT_FLOAT_EQ(centred[1].rhw, 1.0f);
    auto right = Vertices(device.Draws()[1]);
    // The horizontal scale is 2, so the text starts two measured widths left of x.
    EXPECT_FLOAT_EQ(right[1].x, 600 - 2 * float(w) - 0.5f);
    // Right alignment leaves y as the top of the text: 100 - 0.5.
    EXPECT_FLOAT_EQ(right[1].y, 99.5f);
    // The last glyph ends at x.
    EXPECT_NEAR(right[right.size() - 3].x, 599.5f, 1e-3);  // its top-right
}

TEST_F(FontTest, LineFeedReturnsToTheLineStartOneScaledLineLower) {
    font->color = 0xFF000000;
    ASSERT_TRUE(font->DrawText(String("A\nB"), 10, 20, 1, 2, 0));
    auto v = Vertices(device.Draws().at(0));
    // Six vertices a glyph and none for the line feed. Index 7 is thus the second glyph's top-left
    // corner, as index 1 is the first's.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[7].x, 9.5f);
    EXPECT_FLOAT_EQ(v[7].y, 19.5f + 2 * font->LineHeight());
    EXPECT_EQ(v[7].diffuse, 0xFF000000u);
}

TEST_F(FontTest, VertexBufferIsFlushedEveryFiftyGlyphs) {
    // 59 of the 60 characters draw: 50 x 6 = 300 vertices in the first batch, 9 x 6 = 54 in the
    // second.
    std::string text(60, 'x');
    text[10] = ' ';  // a space draws nothing
    ASSERT_TRUE(font->DrawText(String(text.c_str()), 0, 0, 1, 1, 0));
    ASSERT_EQ(device.Draws().size(), 2u);
    EXPECT_EQ(device.Draws()[0].vertexCount, 300);
    EXPECT_EQ(device.Draws()[1].vertexCount, 54);
}

TEST_F(FontTest, DrawingUsesItsStatesAndPutsTheOldOnesBack) {
    // These values differ from the ones text is drawn with, so a state that was not put back would
    // show.
    device.SetRenderState(gfx::RenderState::ZEnable, 1);
    device.SetRenderState(gfx::RenderState::FogEnable, 1);
    device.SetStageState(0, gfx::StageState::MinFilter, gfx::FilterLinear);
    // A copy, not a reference: the draws below change the device's state.
    const gfx::DeviceState before = device.State();
    ASSERT_TRUE(font->DrawText(String("Hi"), 0, 0, 1, 1, QV_Util::TextLinear));
    ASSERT_TRUE(font->DrawText(String("Hi"), 0, 0, 1, 1, 0));
    const gfx::DeviceState& linear = device.Draws()[0].state;
    EXPECT_EQ(linear.texture[0], font->GetGlyphTexture());
    EXPECT_EQ(linear.render[size_t(gfx::RenderState::ZEnable)], 0u);
    EXPECT_EQ(linear.render[size_t(gfx::RenderState::FogEnable)], 0u);
    EXPECT_EQ(linear.render[size_t(gfx::RenderState::AlphaTestEnable)], 1u);
    EXPECT_EQ(linear.render[size_t(gfx::RenderState::AlphaRef)], 8u);
    EXPECT_EQ(linear.stage[0][size_t(gfx::StageState::MinFilter)], uint32_t(gfx::FilterLinear));
    EXPECT_EQ(linear.stage[1][size_t(gfx::StageState::ColorOp)], uint32_t(gfx::OpDisable));
    EXPECT_EQ(device.Draws()[1].state.stage[0][size_t(gfx::StageState::MinFilter)],
              uint32_t(gfx::FilterPoint));
    const gfx::DeviceState& after = device.State();
    EXPECT_EQ(after.render, before.render);
    EXPECT_EQ(after.stage, before.stage);
    EXPECT_EQ(after.texture, before.texture);

    device.ClearLog();
    // Empty text is reported as not drawn and leaves the device wholly untouched, without even a
    // state change.
    EXPECT_FALSE(font->DrawText(String(""), 0, 0, 1, 1, 0));
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(FontTest, SplitLineTakesWholeWordsThatFit) {
    // The width is in pixels after scaling, so at scale 2 "one" needs twice its measured width.
    // The blanks at the break belong to neither part: "one  \t two" gives "one" and "two".
    struct Case {
        const char* text;
        float scale;
        int32_t width;
        const char* line;
        const char* rest;
    } cases[] = {
        {"one two three", 1, Width("one two"), "one two", "three"},
        {"one two three", 1, Width("one two") + 3, "one two", "three"},
        {"one two three", 1, 10000, "one two three", ""},
        {"one two three", 2, 2 * Width("one"), "one", "two three"},
        {"one  \t two", 1, Width("one  "), "one", "two"},
        // A word too wide alone is cut where it stops fitting.
        {"aaaaaa aa", 1, Width("aaa"), "aaa", "aaa aa"},
        {"aaa aa", 1, Width("aaa"), "aaa", "aa"},
        {"wide", 1, 0, "", "wide"},
        // Measured line by line: the widest line is what must fit.
        {"aa\naa", 1, Width("aa"), "aa\naa", ""},
        {"", 1, 50, "", ""},
    };
    for (const Case& c : cases) {
        String line, rest;
        font->SplitLine(String(c.text), c.scale, c.width, line, rest);
        EXPECT_EQ(line, String(c.line)) << c.text << " / " << c.width;
        EXPECT_EQ(rest, String(c.rest)) << c.text << " / " << c.width;
    }
}

TEST_F(FontTest, WrappedTextSkipsLinesAndStepsDownByTruncatedSteps) {
    Font2* small = Hold(Font2::GetFont(String("Tahoma"), 5, 0));
    ASSERT_NE(small, nullptr);
    int32_t w, h;
    // One pixel more than this holds one word but not two, which forces a break after each word.
    small->MeasureText(String("l0"), w, h);
    // One word a line; lines 3 to 5 drawn, 8.75 pixels apart, truncated.
    small->DrawWrappedText(String("l0 l1 l2 l3 l4 l5 l6"), 10, 100, 1, 1, w + 1, 3, 2, 0);
    ASSERT_EQ(device.Draws().size(), 3u);
    // The position is truncated after every step, not only when drawn: 100 + 8.75 gives 108, and
    // 108 + 8.75 gives 116. Adding up the full steps would give 117.
    const float tops[] = {100, 108, 116};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Vertices(device.Draws()[i])[1].y, tops[i] - 0.5f) << i;

    // Too narrow for a single character: nothing drawn, and no endless loop.
    device.ClearLog();
    // With so high a line limit, only noticing that no text was consumed can end the loop soon.
    small->DrawWrappedText(String("text"), 10, 100, 1, 1, 0, 1 << 30, 0, 0);
    EXPECT_TRUE(device.Draws().empty());
}

TEST_F(FontTest, UtilityLibraryHoldsTheFourDefaultFonts) {
    ASSERT_TRUE(QV_Util::Initialize());
    ASSERT_NE(DefaultFont5, nullptr);
    ASSERT_NE(DefaultFont20Bold, nullptr);
    EXPECT_EQ(DefaultFont5->GetKey(), String("Tahoma5"));
    EXPECT_EQ(DefaultFont5Bold->GetKey(), String("Tahoma5 Bold"));
    EXPECT_EQ(DefaultFont20, font);
    // One reference is the fixture's, the other the library's, which found the font under the same
    // key instead of building a second.
    EXPECT_EQ(font->GetRefCount(), 2);
    EXPECT_EQ(DefaultFont20Bold->GetKey(), String("Tahoma20 Bold"));
    ASSERT_TRUE(QV_Util::Shutdown());
    EXPECT_EQ(DefaultFont5, nullptr);
    EXPECT_EQ(DefaultFont5Bold, nullptr);
    EXPECT_EQ(DefaultFont20, nullptr);
    EXPECT_EQ(DefaultFont20Bold, nullptr);
    // Only the test's own font is left.
    EXPECT_EQ(Font2::First(), font);
    EXPECT_EQ(font->Next(), nullptr);
}

TEST(FontWithoutDevice, GetFontGivesNull) {
    // Clears out fonts of earlier tests, so that an existing one cannot answer the request.
    Font2::ShutdownManager();
    EXPECT_EQ(Font2::GetFont(String("Tahoma"), 20, 0), nullptr);
}

}  // namespace
