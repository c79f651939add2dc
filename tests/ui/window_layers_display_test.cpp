// A window's background and gadgets on a real (virtual) display: what a
// later gadget covers opaquely is left out of the draws under it, and the
// frame comes out as when every draw is made whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bitmap.h"
#include "gfx/device.h"
#include "tests/core/window_fixture.h"
#include "ui/game_window.h"

namespace {

using namespace test_pictures;
using QV_Util::String;

// Every pixel a colour of its own, so a texel taken from the wrong place shows.
uint32_t Pattern(int x, int y) {
    return uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t(((x + y) * 3) & 255);
}

class WindowLayers : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        // 300 x 200 cuts into two tiles across (256 and 44 wide).
        WriteBmp(install_->File("menus/back.bmp"), 300, 200, Pattern);
        WriteBmp(install_->File("menus/card.bmp"), 96, 96, [](int x, int y) { return Pattern(y + 3, x); });
        // Black squares are see-through.
        WriteBmp(install_->File("menus/keyed.bmp"), 80, 80, [](int x, int y) {
            return (x / 8 + y / 8) % 2 ? 0xC08040u : 0u;
        });
        // The first card is half under the second; the see-through one lets
        // the background show; the hidden one covers nothing.
        AddCard("card.bmp", 0, {48, 48, 144, 144});
        AddCard("card.bmp", 0, {96, 96, 192, 192});
        AddCard("keyed.bmp", QV_Util::TextureColourKey, {248, 56, 328, 136});
        AddCard("card.bmp", 0, {400, 304, 496, 400})->Hide();
        AddCard("card.bmp", 0, {520, 16, 616, 112});
    }
    QV_UI::Gadget* AddCard(const char* picture, int32_t flags, const QV_UI::Rect& rect) {
        auto* g = new QV_UI::Gadget;
        g->SetImage(0, String(picture), flags);
        g->SetRect(rect);
        screen_.AddGadget(g);
        return g;
    }
    // The window drawn over grey, the plain way (every draw whole) or not:
    // the frame and the fragments shaded (-1 when the display cannot count).
    std::vector<Rgb> Frame(bool plain, int64_t& shaded) {
        gfx::Device& device = window_->GetDevice();
        device.SetPlainDrawing(plain);
        Clear(90, 90, 90);
        device.CountShadedPixels(true);
        const int64_t before = device.Counts().shadedPixels;
        screen_.Render();
        device.CountShadedPixels(false);
        shaded = before < 0 ? -1 : device.Counts().shadedPixels - before;
        device.SetPlainDrawing(false);
        Read();
        std::vector<Rgb> pixels;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) pixels.push_back(At(x, y));
        return pixels;
    }

    GameWindowClass screen_{false};
};

TEST_F(WindowLayers, CoveredPartsAreLeftOutWithTheSamePicture) {
    // Cut into two tiles on whole pixels as it is; one tile stretched twice.
    WriteBmp(install_->File("menus/small.bmp"), 256, 128, Pattern);
    struct Case {
        const char* picture;
        QV_Util::PixelRect dest;
    } cases[] = {{"back.bmp", {20, 30, 320, 230}}, {"small.bmp", {0, 0, 512, 256}}};
    for (const Case& c : cases) {
        auto* back = new QV_Util::Bitmap(String(c.picture));
        back->destRect = c.dest;
        screen_.SetBitmap(0, back);
        int64_t plainShaded = 0, leanShaded = 0;
        const std::vector<Rgb> plain = Frame(true, plainShaded);
        const std::vector<Rgb> lean = Frame(false, leanShaded);
        int differing = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            if (plain[i].r != lean[i].r || plain[i].g != lean[i].g || plain[i].b != lean[i].b) {
                if (++differing <= 5) ADD_FAILURE() << c.picture << ": pixel " << i % 1024 << "," << i / 1024;
            }
        EXPECT_EQ(differing, 0) << c.picture;
        // Left out: the first card's part under the second (48 x 48) and the
        // background under the first two (2 x 96 x 96 - 48 x 48), 18432 in
        // all. The counter counts the 2 x 2 blocks along each triangle's
        // edges whole, and the pieces bring more edges, so at least half.
        if (plainShaded >= 0) { EXPECT_LE(leanShaded, plainShaded - 18432 / 2) << c.picture; }
    }
}

}  // namespace
