/*
 * Runs the texture manager, its search folders and its bitmap reading and writing against a
 * scratch installation and a device that records its surfaces. The tests write pictures into the
 * folder, load them by name or from an open world file, and then read back the record, the
 * surface's texels and the manager's totals. Records are shared and counted, so a test's expected
 * totals depend on the loads and releases before them. The fixture points the install path at the
 * folder before the manager is made, and afterwards resets the texture quality, which is kept
 * outside any one manager.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/missing_files.h"
#include "core/picture_files.h"
#include "core/temp_folder.h"
#include "core/texture.h"
#include "environment/env_file.h"
#include "environment/texture_cache.h"
#include "gfx/recording_device.h"
#include "kit/texture.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

using test_pictures::Solid;
using test_pictures::WriteBmp;
using test_pictures::WriteFile;

// A scratch installation, the recording device and a texture manager that
// has taken the device's formats.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        // The variable must be set before the path cache is cleared: the next lookup then reads
        // the scratch folder and not a path remembered from an earlier test.
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        win::ClearPathCache();
        manager_ = std::make_unique<TextureManager>();
        manager_->InitFormats(&device_);
    }
    void TearDown() override {
        // The manager goes first, while the device that made its surfaces still exists. It may
        // already be gone when a test has destroyed it itself, and a second reset does nothing.
        manager_.reset();
        // The quality is static and would carry over into the next test, which expects the
        // full-resolution folders.
        TextureManager::SetQuality(1);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    std::string File(const std::string& relative) const { return folder_.File(relative); }

    // The raw 16-bit texel (x, y) of a level.
    static uint16_t Texel(const gfx::Texture& surface, int level, int x, int y) {
        uint16_t v;
        // Assumes rows without padding and two bytes a texel: (3, 3) of a level 4 wide starts at
        // byte (3 * 4 + 3) * 2 = 30. The copy avoids reading a uint16_t through a byte pointer.
        std::memcpy(&v, &surface.Texels(level)[(size_t(y) * size_t(surface.Width(level)) + size_t(x)) * 2], 2);
        return v;
    }

    TempFolder folder_;
    gfx::RecordingDevice device_;
    std::unique_ptr<TextureManager> manager_;
};

TEST_F(TextureCacheTest, TwoLetterCasesShareOneCountedRecordUntilTheLastRelease) {
    WriteBmp(File("textures/Grass.bmp"), 4, 2, Solid(0x204060));
    // Neither spelling matches the file's own, Grass.bmp, so this covers both the search on disk
    // and the search among loaded records.
    ManagedTexture* a = manager_->Load("grass.bmp", nullptr, 0);
    ManagedTexture* b = manager_->Load("GRASS.BMP", nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(manager_->TextureCount(), 1);
    // The picture is counted once, at 16 bits a pixel, although two callers hold it.
    EXPECT_EQ(manager_->ByteTotal(), 4 * 2 * 2);

    // The first release only lowers the count; the record stays in the list with its surface,
    // because b is the same pointer and still in use.
    EXPECT_TRUE(manager_->Release(a));
    EXPECT_EQ(manager_->First(), a);
    EXPECT_NE(a->surface, nullptr);
    EXPECT_EQ(manager_->TextureCount(), 1);

    EXPECT_TRUE(manager_->Release(b));
    EXPECT_EQ(manager_->First(), nullptr);
    EXPECT_EQ(manager_->TextureCount(), 0);
    EXPECT_EQ(manager_->ByteTotal(), 0);
    EXPECT_FALSE(manager_->Release(nullptr));
}

TEST_F(TextureCacheTest, NoShareFlagMakesASecondTextureAndMissingFilesGiveNone) {
    WriteBmp(File("textures/Grass.bmp"), 4, 4, Solid(0x204060));
    ManagedTexture* a = manager_->Load("Grass.bmp", nullptr, 0);
    // The flag passes over the record already loaded under this name, so the count goes to 2 and
    // each texture needs its own release.
    ManagedTexture* b = manager_->Load("Grass.bmp", nullptr, TexLoadNoShare);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(manager_->TextureCount(), 2);

    // The list of missing files belongs to the whole run. Without this, an earlier miss of the
    // same name would suppress the "Unable to open" line expected below.
    ForgetMissingFilesForTest();
    win::DebugOutputCapture log;
    EXPECT_EQ(manager_->Load("Nothing.bmp", nullptr, 0), nullptr);
    EXPECT_EQ(manager_->Load("Nothing.bmp", nullptr, 0), nullptr);
    // Its own line each time; the run's list of missing files names it once.
    EXPECT_EQ(log.Text(), "TextureManager::Load() - File not found: Nothing.bmp\nUnable to open texture Nothing.bmp\n"
                          "TextureManager::Load() - File not found: Nothing.bmp\n");
    // A picture the decoder refuses (16 bits a pixel) makes no texture.
    std::vector<uint8_t> bytes = test_pictures::BmpBytes(2, 2, Solid(0));
    // Byte 28 of a bitmap file is the low byte of its bits per pixel: 14 bytes of file header,
    // then offset 14 in the info header. The rest of the file stays as a valid picture.
    bytes[28] = 16;
    WriteFile(File("textures/Deep.bmp"), bytes);
    EXPECT_EQ(manager_->Load("Deep.bmp", nullptr, 0), nullptr);
    EXPECT_EQ(manager_->TextureCount(), 2);
}

TEST_F(TextureCacheTest, AReusedRecordKeepsItsPlaceAndTheTotalsStayTrue) {
    WriteBmp(File("textures/Small.bmp"), 2, 2, Solid(0));
    WriteBmp(File("textures/Large.bmp"), 8, 4, Solid(0));
    ManagedTexture* t = manager_->Load("Small.bmp", nullptr, 0);
    ASSERT_NE(t, nullptr);
    // The fourth argument is a record to fill again. The same pointer comes back with the new name
    // and surface, and the total must lose the old 2 * 2 * 2 = 8 bytes as it gains 64.
    EXPECT_EQ(manager_->Load("Large.bmp", nullptr, 0, t), t);
    EXPECT_STREQ(t->name, "Large.bmp");
    EXPECT_EQ(t->surface->Width(), 8);
    EXPECT_EQ(manager_->TextureCount(), 1);
    EXPECT_EQ(manager_->ByteTotal(), 8 * 4 * 2);
    // One release is enough to empty the manager, so the reload did not add a second reference.
    manager_->Release(t);
    EXPECT_EQ(manager_->TextureCount(), 0);
    EXPECT_EQ(manager_->ByteTotal(), 0);
}

TEST_F(TextureCacheTest, LongNamesAreCutToTheirBuffers) {
    // Two folder names of 200 letters make a long path while each part stays within the usual
    // 255-character limit for one name. The whole name comes to 200 + 1 + 200 + 1 + 5 = 407
    // characters.
    const std::string a(200, 'a'), b(200, 'b');
    WriteBmp(File("textures/" + a + "/" + b + "/x.bmp"), 2, 2, Solid(0));
    const std::string name = a + "\\" + b + "\\x.bmp";
    ManagedTexture* t = manager_->Load(name.c_str(), nullptr, 0);
    ASSERT_NE(t, nullptr);
    // The file was found by its full name; what is cut is the copy kept in the record, to 299
    // characters. The end of the name, with x.bmp, is therefore not in it.
    EXPECT_EQ(std::string(t->name), name.substr(0, 299));

    EnvFile file;
    // Here the path itself is cut before the file is opened: of 9 + 407 = 416 characters 299
    // remain, which name no file, so opening fails.
    EXPECT_FALSE(file.Open(("textures\\" + name).c_str(), "rb"));
    EXPECT_EQ(std::string(file.GetPath()), ("textures\\" + name).substr(0, 299));
}

TEST_F(TextureCacheTest, MipFilesStopAtTheFirstMissingNumber) {
    WriteBmp(File("textures/Tile.bmp"), 8, 8, Solid(0xff0000));
    // The numbering starts at 2, which is level 1. With _MIP3 absent the search ends, and _MIP4 is
    // not used although it exists and has the size level 3 would need.
    WriteBmp(File("textures/Tile_MIP2.bmp"), 4, 4, Solid(0x0000ff));
    WriteBmp(File("textures/Tile_MIP4.bmp"), 1, 1, Solid(0x00ff00));
    ManagedTexture* t = manager_->Load("Tile.bmp", nullptr, TexLoadMipFiles);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->surface->Levels(), 2);
    // The last texel of each level is checked, so a level filled only in part would show.
    EXPECT_EQ(Texel(*t->surface, 0, 7, 7), 0xf800);  // red, 5-6-5
    EXPECT_EQ(Texel(*t->surface, 1, 3, 3), 0x001f);  // blue from _MIP2
    EXPECT_TRUE(t->flags & TexLoadMipFiles);

    // Without any mip file the flag is dropped and one level made.
    WriteBmp(File("textures/Lone.bmp"), 8, 8, Solid(0xff0000));
    ManagedTexture* lone = manager_->Load("Lone.bmp", nullptr, TexLoadMipFiles);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->surface->Levels(), 1);
    EXPECT_FALSE(lone->flags & TexLoadMipFiles);
}

TEST_F(TextureCacheTest, AlphaFlagsChooseTheFormatAndFillTheAlpha) {
    // Pixel 0 black, pixel 1 pure red at 0x80.
    auto picture = [](int x, int) -> uint32_t { return x == 0 ? 0x000000 : 0x800000; };
    // Two pixels are enough: black shows what a format does with no colour, and 0x80 has just its
    // top bit set, so it converts to 16 of 31 or 8 of 15 without rounding.
    WriteBmp(File("textures/Key.bmp"), 2, 1, picture);
    struct Case {
        const char* name;
        uint32_t flags;
        gfx::PixelFormat format;
        // The expected texels. For red 0x80: in 1-5-5-5 it is 16 << 10 = 0x4000 under the alpha
        // bit 0x8000; in 4-4-4-4 it is 8, placed in the alpha bits as 0x8000 or in the red bits as
        // 0x0800; in 5-6-5 it is 16 << 11 = 0x8000.
        uint16_t black, red;
    } cases[] = {
        // One alpha bit on every pixel that is not black.
        {"Key.bmp", TexLoadOneAlphaBit | TexLoadNoShare, gfx::PixelFormat::A1R5G5B5, 0x0000, 0x8000 | 0x4000},
        // White, alpha from the red channel.
        {"Key.bmp", TexLoadSeveralAlphaBits | TexLoadIntensityAlpha | TexLoadNoShare,
         gfx::PixelFormat::A4R4G4B4, 0x0fff, 0x8fff},
        // Several alpha bits alone: colour only, alpha 0.
        {"Key.bmp", TexLoadSeveralAlphaBits | TexLoadNoShare, gfx::PixelFormat::A4R4G4B4, 0x0000, 0x0800},
        // Intensity without flag 4 is an ordinary texture.
        {"Key.bmp", TexLoadIntensityAlpha | TexLoadNoShare, gfx::PixelFormat::R5G6B5, 0x0000, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The cases load one file again and again, so each carries the no-share flag; otherwise a
        // load could return the record made for an earlier case, in that case's format.
        ManagedTexture* t = manager_->Load(c.name, nullptr, c.flags);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->surface->Format(), c.format);
        EXPECT_EQ(Texel(*t->surface, 0, 0, 0), c.black);
        EXPECT_EQ(Texel(*t->surface, 0, 1, 0), c.red);
    }
}

TEST_F(TextureCacheTest, PlainSurfaceAndKeptPixels) {
    WriteBmp(File("textures/Plain.bmp"), 2, 2, Solid(0x123456));
    ManagedTexture* t = manager_->Load("Plain.bmp", nullptr, TexLoadPlainSurface | TexLoadKeepPixels);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->surface->Flags() & gfx::TexturePlain, uint32_t(gfx::TexturePlain));
    // The kept pixels are the decoded 32-bit values, one for each of the 2 * 2 pixels, with the
    // top byte 0 and without the loss of a 16-bit surface.
    EXPECT_EQ(t->pixels, std::vector<uint32_t>(4, 0x123456));
}

TEST_F(TextureCacheTest, QualitySwitchesTheFoldersAndAlwaysSetsTheKitPath) {
    const std::string low =
        "textureslr\\;textureslr\\effects\\;menus\\;textureslr\\buildings\\;textureslr\\Interface\\;"
        "textureslr\\Models\\;textureslr\\Sky\\;textureslr\\Trees\\;textureslr\\Water\\";
    const std::string full =
        "textures\\;textures\\effects\\;menus\\;textures\\buildings\\;textures\\Interface\\;"
        "textures\\Models\\;textures\\Sky\\;textures\\Trees\\;textures\\Water\\";
    // The full-resolution list is already in place once the manager has been set up, before
    // SetQuality is called here.
    EXPECT_EQ(kit::GetImagePath(), full);
    TextureManager::SetQuality(0);
    EXPECT_EQ(kit::GetImagePath(), low);
    EXPECT_EQ(TextureSearchPathCount(), 9);
    // Overwrites the kit's path so that the next call has something to repair. Quality 7 does not
    // bring back the full folders, but the path is still written again from the list in use.
    kit::SetImagePath("elsewhere");
    TextureManager::SetQuality(7);
    EXPECT_EQ(kit::GetImagePath(), low);

    // The low-resolution folders are where files are then found.
    WriteBmp(File("textureslr/Sky/Cloud.bmp"), 2, 2, Solid(0));
    std::string path;
    EXPECT_TRUE(FindInSearchPaths("cloud.bmp", path));
    // The result joins the folder as the search list spells it with the name as the caller spelled
    // it, not as the disk does (Cloud.bmp).
    EXPECT_EQ(path, "textureslr\\Sky\\cloud.bmp");
    FILE* f = OpenInSearchPaths("Cloud.bmp");
    ASSERT_NE(f, nullptr);
    // The caller owns the opened file and has to close it.
    std::fclose(f);
    TextureManager::SetQuality(1);
    EXPECT_EQ(kit::GetImagePath(), full);
    // The picture exists under textureslr alone, so going back to the full folders makes it
    // unfindable again.
    EXPECT_FALSE(FindInSearchPaths("cloud.bmp", path));
    EXPECT_EQ(OpenInSearchPaths("cloud.bmp"), nullptr);
}

// Width, height and 5-6-5 pixels, as a world file holds a texture.
std::vector<uint8_t> WorldTexture(int32_t w, int32_t h, uint16_t pixel, size_t pixelsWritten) {
    // The number of pixels written is separate from w * h, so that a header can promise more than
    // the file holds. The 8 header bytes are there even with no pixels.
    std::vector<uint8_t> b(8 + pixelsWritten * 2);
    std::memcpy(&b[0], &w, 4);
    std::memcpy(&b[4], &h, 4);
    for (size_t i = 0; i < pixelsWritten; ++i) std::memcpy(&b[8 + 2 * i], &pixel, 2);
    return b;
}

TEST_F(TextureCacheTest, WorldFileTexturesUpTo32768Pixels) {
    // 200 * 200 = 40000 pixels is over the limit, 128 * 128 = 16384 is under it. They sit one
    // after the other in the file, as the position after a refusal matters.
    std::vector<uint8_t> bytes = WorldTexture(200, 200, 0xffff, 200 * 200);
    std::vector<uint8_t> good = WorldTexture(128, 128, 0x1234, 128 * 128);
    bytes.insert(bytes.end(), good.begin(), good.end());
    WriteFile(File("world.bin"), bytes);
    EnvFile file;
    ASSERT_TRUE(file.Open("world.bin", "rb"));
    EXPECT_EQ(manager_->Load16GeneratedTexture(file), nullptr);
    // The refused texture is stepped over, so the next one reads whole.
    EXPECT_EQ(file.Tell(), 8 + 200 * 200 * 2);
    ManagedTexture* t = manager_->Load16GeneratedTexture(file);
    ASSERT_NE(t, nullptr);
    // There is no file name to record, so the texture gets this fixed one.
    EXPECT_STREQ(t->name, "Load16GeneratedTexture");
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_EQ(t->surface->Format(), gfx::PixelFormat::R5G6B5);
    EXPECT_EQ(Texel(*t->surface, 0, 127, 127), 0x1234);
    EXPECT_EQ(manager_->TextureCount(), 1);
    EXPECT_EQ(manager_->ByteTotal(), 128 * 128 * 2);
}

TEST_F(TextureCacheTest, WorldFileTexturesWithBadSizesGiveNone) {
    struct Case {
        int32_t w, h;
        size_t written;
    } cases[] = {{0, 16, 0}, {16, -1, 0}, {-4, -4, 16}, {16, 16, 255}, {65536, 65536, 4}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        WriteFile(File("bad.bin"), WorldTexture(c.w, c.h, 0, c.written));
        EnvFile file;
        ASSERT_TRUE(file.Open("bad.bin", "rb"));
        EXPECT_EQ(manager_->Load16GeneratedTexture(file), nullptr);
    }
    EnvFile empty;
    // Three bytes, so even the width cannot be read whole.
    WriteFile(File("short.bin"), {1, 0, 0});
    ASSERT_TRUE(empty.Open("short.bin", "rb"));
    EXPECT_EQ(manager_->Load16GeneratedTexture(empty), nullptr);
    EXPECT_EQ(manager_->TextureCount(), 0);
}

std::unique_ptr<gfx::Texture> PatternSurface(gfx::Device& device, int w, int h) {
    auto surface = device.CreateTexture(w, h, gfx::PixelFormat::A8R8G8B8, 1, gfx::TexturePlain);
    gfx::LockedRect locked = surface->Lock(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red follows the column, green the row and blue a mix of both, so swapped channels,
            // flipped rows or a skewed row show up as wrong pixels.
            uint32_t v = 0xff000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x * 7 + y) & 255);
            // Rows are placed by the locked pitch, which may be larger than w * 4.
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch) + size_t(x) * 4, &v, 4);
        }
    surface->Unlock(0);
    return surface;
}

TEST_F(TextureCacheTest, ScreenBitmapsAreTheTopLeftCornerAndReadBack) {
    struct Case {
        int w, h, savedW, savedH;
    } cases[] = {{1024, 768, 640, 480}, {101, 7, 101, 7}};  // 303 bytes a row: padded to 304
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        auto surface = PatternSurface(device_, c.w, c.h);
        ASSERT_TRUE(manager_->SaveScreenBitmap(surface.get(), "shot.bmp"));
        // ReadBmp gets no buffer size, so the buffer holds the largest picture the reader's limits
        // name.
        std::vector<uint32_t> pixels(size_t(QV_Util::kMaxPictureWidth) * QV_Util::kMaxPictureHeight);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(QV_Util::Texture::ReadBmp(File("shot.bmp").c_str(), w, h, pixels.data()));
        EXPECT_EQ(w, c.savedW);
        EXPECT_EQ(h, c.savedH);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The same pattern without its alpha: a saved pixel has three bytes, and the
                // reader leaves the top byte 0. The read rows are packed, w pixels each, without
                // the file's padding.
                uint32_t expect = uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x * 7 + y) & 255);
                // Counted and checked once after the loops, since a bad picture could otherwise
                // report 640 * 480 = 307200 separate failures.
                wrong += pixels[size_t(y) * size_t(w) + size_t(x)] != expect;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_FALSE(manager_->SaveScreenBitmap(nullptr, "shot.bmp"));
}

TEST_F(TextureCacheTest, TheDestructorNamesEveryReferenceStillHeld) {
    WriteBmp(File("textures/Held.bmp"), 2, 2, Solid(0));
    WriteBmp(File("textures/Dropped.bmp"), 2, 2, Solid(0));
    manager_->Load("Held.bmp", nullptr, 0);
    manager_->Load("held.bmp", nullptr, 0);
    manager_->Release(manager_->Load("Dropped.bmp", nullptr, 0));
    win::DebugOutputCapture log;
    // Destroyed here, and not in TearDown, so that the capture is still listening.
    manager_.reset();
    const std::string line = "TextureManager Destructor: Warning, cleaning up unreleased texture: ";
    // One line for each reference, not for each texture: the two loads share a record, named as
    // the first load spelled it. Dropped.bmp had its reference returned and is not named.
    EXPECT_EQ(log.Text(), line + "Held.bmp\n" + line + "Held.bmp\n");
}

}  // namespace
