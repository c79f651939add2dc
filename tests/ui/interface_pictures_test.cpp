// The interface pictures the build makes for the window toolkit, read back
// from the demo installation with the game's own reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/texture.h"
#include "tests/ui/game_dir.h"

namespace {

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(1024 * 768);
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool Read(const char* relative, Picture& p) {
    std::string path = (GameDir() / relative).string();
    return QV_Util::Texture::ReadBmp(QV_Util::String(path.c_str()), p.width, p.height, p.pixels.data());
}

TEST(InterfacePictures, FadePictureIsBlack) {
    Picture fade;
    ASSERT_TRUE(Read("menus/Common/blackfade.bmp", fade));
    for (int32_t i = 0; i < fade.width * fade.height; ++i) ASSERT_EQ(fade.pixels[size_t(i)], 0u) << i;
}

// The cursor is drawn with one-bit alpha from 5-bit channels: a pixel is
// transparent exactly when every channel is below 8.
TEST(InterfacePictures, CursorIsOpaqueWhereItIsNotBlackAndItsTipIsTheHotSpot) {
    Picture cursor;
    ASSERT_TRUE(Read("textures/Interface/bayonet_cursor.bmp", cursor));
    EXPECT_EQ(cursor.width, 32);
    EXPECT_EQ(cursor.height, 32);
    int opaque = 0;
    for (int y = 0; y < cursor.height; ++y)
        for (int x = 0; x < cursor.width; ++x) {
            uint32_t p = cursor.At(x, y);
            bool dark = ((p >> 16) & 0xFF) < 8 && ((p >> 8) & 0xFF) < 8 && (p & 0xFF) < 8;
            EXPECT_TRUE(p == 0 || !dark) << x << "," << y;  // no accidental holes
            opaque += p != 0;
        }
    EXPECT_NE(cursor.At(0, 0), 0u);                 // the tip
    EXPECT_EQ(cursor.At(31, 0), 0u);                // corners away from the blade
    EXPECT_EQ(cursor.At(0, 31), 0u);
    EXPECT_GT(opaque, 150);
    EXPECT_LT(opaque, 32 * 32 / 2);
}

}  // namespace
