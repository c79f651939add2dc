/*
 * Runs the built qova-bitmap program as a separate process and checks what it writes: pictures,
 * masks, half-size copies, exit codes and error text. A test writes a recipe into its temporary
 * folder, calls the tool with that path and the output paths, then reads the BMP files back and
 * compares single pixels with values worked out by hand. Refused input must give a nonzero exit
 * code and exactly one line of output. The last test runs no tool; it reads the sky textures of a
 * built installation instead. Tests skip themselves when the program or that installation is
 * absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/temp_folder.h"
#include "kit/texture.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;

fs::path Tool() { return BuiltTool("qova-bitmap"); }

// GoogleTest builds a new fixture object for each test, so each one works in its own folder_ and
// output names such as x.bmp can be used again in another test.
class BitmapTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here, or failing the assertion below, ends the test before its body runs, so
        // the bodies can take both the tool and the folder for granted.
        if (!fs::exists(Tool())) GTEST_SKIP() << "qova-bitmap is not built";
        ASSERT_TRUE(folder_.Ok());
    }
    // Every call in a test writes the same recipe.txt, so the tool must have run on one recipe
    // before the next is written. Of two recipes made in advance, only the later would be left.
    std::string Recipe(const std::string& text) {
        std::string path = folder_.File("recipe.txt");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the tool opens the file.
        std::ofstream(path) << text;
        return path;
    }
    // Gives back the tool's exit code, 0 for success, and fills out with what it printed. The
    // arguments go in as one string, so a caller must quote a path that holds a space, as the list
    // test does.
    int Make(const std::string& arguments, std::string& out) { return RunBuiltTool(Tool(), "make " + arguments, out); }
    std::string File(const std::string& name) const { return folder_.File(name); }

    TempFolder folder_;
};

// One channel is enough wherever a picture is grey or only its red value varies. The tests read
// the other two channels where channel order or separate blending matters.
int Red(const kit::Image& image, int x, int y) { return image.Pixel(x, y)[0]; }

TEST_F(BitmapTool, GradientsSoftShapesMaskAndLowResolutionCopy) {
    // Across four pixel centres a black-to-white gradient reads 1/8, 3/8,
    // 5/8 and 7/8 of the way; the soft ellipse in the mask gives
    // (1 - d^2)^2 at each centre.
    std::string recipe = Recipe(
        "size 4 2\n"
        "gradient 0 0 0 255 255 255 0 0 4 0\n"
        "mask\n"
        "soft 255 255 255 2 1 2 1 1.0\n");
    std::string out;
    // The half-size copy goes into a folder made beforehand, and its mask is expected beside it
    // under the same naming rule: a.bmp gives aMask.bmp.
    fs::create_directories(File("low"));
    ASSERT_EQ(Make(recipe + " " + File("a.bmp") + " " + File("low/a.bmp"), out), 0) << out;
    auto picture = kit::ReadBmp(File("a.bmp"));
    auto mask = kit::ReadBmp(File("aMask.bmp"));
    auto low = kit::ReadBmp(File("low/a.bmp"));
    auto lowMask = kit::ReadBmp(File("low/aMask.bmp"));
    // All four must have been read before any is dereferenced below; a missing file ends the test
    // here.
    ASSERT_TRUE(picture && mask && low && lowMask);
    // 255 times 1/8, 3/8, 5/8 and 7/8 is 31.9, 95.6, 159.4 and 223.1, each rounded to the nearest
    // whole number.
    const int gradient[4] = {32, 96, 159, 223};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Red(*picture, x, 0), gradient[x]) << x;
        EXPECT_EQ(Red(*picture, x, 1), gradient[x]) << x;
    }
    // Distances are measured in radii. The centre of pixel (0, 0) is 1.5 / 2 across and 0.5 / 1
    // down from the ellipse's centre, so d^2 = 0.5625 + 0.25 = 0.8125 and 255 x 0.1875^2 is about
    // 9. For pixel (1, 0), d^2 = 0.3125 and 255 x 0.6875^2 is about 121.
    EXPECT_EQ(Red(*mask, 0, 0), 9);
    EXPECT_EQ(Red(*mask, 1, 0), 121);
    EXPECT_EQ(Red(*mask, 2, 1), 121);
    EXPECT_EQ(mask->Pixel(1, 0)[1], 121);
    ASSERT_EQ(low->width, 2);
    ASSERT_EQ(low->height, 1);
    // A pixel of the copy is the mean of a 2 x 2 block: (32 + 96) / 2 = 64 and (159 + 223) / 2 =
    // 191. In the mask, (9 + 121 + 9 + 121) / 4 = 65.
    EXPECT_EQ(Red(*low, 0, 0), 64);
    EXPECT_EQ(Red(*low, 1, 0), 191);
    EXPECT_EQ(Red(*lowMask, 0, 0), 65);
}

TEST_F(BitmapTool, RadialGradientAndNoMaskWithoutAMaskLine) {
    // The radial line takes the inner colour, the outer colour, the centre and the radius. With
    // the centre at (0.5, 0.5), pixel x lies exactly x units away, so pixel 1 is 1/3 of the way
    // out: 200 x 2/3 = 133. Pixel 4 is beyond the radius of 3 and keeps the fill.
    std::string recipe = Recipe(
        "size 5 1\n"
        "fill 9 9 9\n"
        "radial 200 100 0 0 100 200 0.5 0.5 3\n");
    std::string out;
    ASSERT_EQ(Make(recipe + " " + File("r.bmp"), out), 0) << out;
    auto picture = kit::ReadBmp(File("r.bmp"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(Red(*picture, 0, 0), 200);  // the centre
    EXPECT_EQ(picture->Pixel(0, 0)[2], 0);
    EXPECT_EQ(Red(*picture, 1, 0), 133);  // a third of the way
    EXPECT_EQ(Red(*picture, 4, 0), 9);    // outside: untouched
    EXPECT_FALSE(fs::exists(File("rMask.bmp")));
}

TEST_F(BitmapTool, RefusesBadLinesWithOneLine) {
    // In order: a soft opacity above 1, a gradient whose two points coincide, a radius of 0, a
    // mask before the size, a second mask, a rect opacity above 1, a picture file that does not
    // exist, a picture without a file, and a picture with three coordinates where four are needed.
    const char* bad[] = {
        "size 4 4\nsoft 255 255 255 2 2 1 1 1.5\n",
        "size 4 4\ngradient 1 1 1 2 2 2 3 3 3 3\n",
        "size 4 4\nradial 1 1 1 2 2 2 0 0 0\n",
        "mask\nsize 4 4\n",
        "size 4 4\nmask\nmask\n",
        "size 4 4\nrect 1 1 1 0 0 4 4 1.5\n",
        "size 4 4\npicture 0 0 4 4 \"missing.bmp\"\n",
        "size 4 4\npicture 0 0 4 4\n",
        "size 4 4\npicture 0 0 4 \"missing.bmp\"\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string out;
        EXPECT_NE(Make(Recipe(text) + " " + File("x.bmp"), out), 0);
        // Counting line ends catches both a silent refusal and one that goes on to report further
        // errors.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

// A label in the game's font: white letters on black, their coverage
// blended in; left, centre and right alignment put the same word at the
// left end, around the middle and against the right end of its point.
// A 24-bit BMP of two pixels written by hand: red 0 on the left, 200 on
// the right (bottom-up rows, blue green red, padded to four bytes).
void WriteTwoPixels(const std::string& path) {
    // The sizes must agree with each other: 14 bytes of file header and 40 of info header put the
    // row at offset 54. The row is two pixels of 3 bytes and 2 bytes of padding, 8 in all, which
    // makes the file 62 bytes long.
    const unsigned char bytes[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                   40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
                                   10, 20, 0, 10, 20, 200, 0, 0};                    // the row
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A picture line scales its file between pixel centres: two pixels over
// four read 0, 1/4, 3/4 and all of the way; a part of the file fills the
// rectangle alone; the file is named from the recipe's folder.
TEST_F(BitmapTool, PictureLinesScaleAFileFromTheRecipesFolderIntoTheirRectangle) {
    fs::create_directories(File("views"));
    WriteTwoPixels(File("views/two.bmp"));
    std::string out;
    // The first four numbers are the target rectangle as left, top, right, bottom. The optional
    // next four choose a part of the file in the same way, so 1 0 2 1 takes the right pixel alone,
    // stretched here over two pixels of the lower row.
    ASSERT_EQ(Make(Recipe("size 6 2\nfill 9 9 9\npicture 0 0 4 1 \"views/two.bmp\"\n"
                          "picture 0 1 2 2 1 0 2 1 \"views/two.bmp\"\n") +
                       " " + File("p.bmp"),
                   out),
              0)
        << out;
    auto picture = kit::ReadBmp(File("p.bmp"));
    ASSERT_TRUE(picture);
    // Target centres fall at -0.25, 0.25, 0.75 and 1.25 in the file's pixels. The outer two are
    // held at the edge pixels, giving 0 and 200; the inner two blend to 50 and 150. Pixels 4 and 5
    // lie outside the rectangle and keep the fill.
    const int scaled[6] = {0, 50, 150, 200, 9, 9};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Red(*picture, x, 0), scaled[x]) << x;
    // Green and blue are equal in both source pixels, so scaling must leave them as they are;
    // swapped channels would show here.
    EXPECT_EQ(picture->Pixel(1, 0)[1], 20);
    EXPECT_EQ(picture->Pixel(1, 0)[2], 10);
    const int part[6] = {200, 200, 9, 9, 9, 9};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Red(*picture, x, 1), part[x]) << x;
    // A part that reaches past the file is refused.
    EXPECT_NE(Make(Recipe("size 2 1\npicture 0 0 2 1 1 0 3 1 \"views/two.bmp\"\n") + " " + File("q.bmp"), out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// A veil blends its colour over what lies below.
TEST_F(BitmapTool, ARectWithAnOpacityIsAVeil) {
    std::string out;
    // At opacity 0.25 black leaves three quarters of the fill: 200 becomes 150 and 100 becomes 75.
    // The second rectangle overlaps the first at pixel 1 and, being opaque, hides both the veil
    // and the fill there.
    ASSERT_EQ(Make(Recipe("size 3 1\nfill 200 100 0\nrect 0 0 0 0 0 2 1 0.25\nrect 0 200 0 1 0 3 1 1\n") + " " +
                       File("v.bmp"),
                   out),
              0)
        << out;
    auto picture = kit::ReadBmp(File("v.bmp"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(Red(*picture, 0, 0), 150);
    EXPECT_EQ(picture->Pixel(0, 0)[1], 75);
    EXPECT_EQ(Red(*picture, 1, 0), 0);
    EXPECT_EQ(picture->Pixel(1, 0)[1], 200);
    EXPECT_EQ(Red(*picture, 2, 0), 0);
}

// A ramp from 0 to 4 over 256 pixels: rounded, it is four flat bands, and
// an 8 x 8 block's mean can sit half a level off the ramp; dithered, every
// block's mean keeps to the ramp's own mean (4 x (8b + 4) / 256).
TEST_F(BitmapTool, DitherKeepsEachSmallBlockOfASlowRampAtItsMean) {
    // Draws the ramp with the given extra recipe lines and returns the largest distance, in colour
    // levels, between a block's mean and the ramp's mean over that block.
    const auto worst = [&](const std::string& lines) {
        std::string out;
        EXPECT_EQ(Make(Recipe("size 256 8\n" + lines + "gradient 0 0 0 4 4 4 0 0 256 0\n") + " " + File("d.bmp"), out), 0)
            << out;
        auto picture = kit::ReadBmp(File("d.bmp"));
        // A picture that cannot be read counts as far off, so the dithered check cannot pass
        // without one.
        if (!picture) return 99.0;
        double off = 0;
        for (int b = 0; b < 32; ++b) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 8 * b; x < 8 * b + 8; ++x) sum += Red(*picture, x, y);
            off = std::max(off, std::abs(sum / 64 - 4.0 * (8 * b + 4) / 256));
        }
        return off;
    };
    // Block 3 shows the rounding error: its ramp mean is 4 x 28 / 256 = 0.4375, yet its pixels all
    // stay below 0.5 and round to 0.
    EXPECT_GT(worst(""), 0.4);
    EXPECT_LT(worst("dither\n"), 0.05);
}

TEST_F(BitmapTool, TextDrawsALabelInTheGamesFontAtItsAlignment) {
    // Finds the box around pixels brighter than half. The limits start inside out, left at the
    // width and right at -1, so a picture without letters ends with right < left and fails the
    // check that letters are drawn.
    const auto inked = [](const kit::Image& image, int& left, int& right, int& top, int& bottom) {
        left = image.width, right = -1, top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.Pixel(x, y)[0] > 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    };
    int bounds[3][4] = {};
    for (int align = 0; align < 3; ++align) {
        std::string out;
        const std::string name = std::string("t").append(std::to_string(align)) + ".bmp";
        // After the colour come the point (60, 5), the letter size 16, the alignment (0 left, 1
        // centre, 2 right) and the word in quotes.
        ASSERT_EQ(Make(Recipe("size 120 30\ntext 255 255 255 60 5 16 " + std::to_string(align) + " \"OK\"\n") + " " +
                           File(name),
                       out),
                  0)
            << out;
        auto picture = kit::ReadBmp(File(name));
        ASSERT_TRUE(picture);
        int* b = bounds[align];
        inked(*picture, b[0], b[1], b[2], b[3]);
        ASSERT_GE(b[1], b[0]) << "letters are drawn";
        EXPECT_GE(b[2], 5);
        EXPECT_LT(b[3], 5 + 22);
        EXPECT_EQ(picture->Pixel(0, 0)[0], 0);
    }
    // Ink need not touch the point exactly, so a few pixels of slack are allowed: left-aligned ink
    // starts at 60 to 62 and right-aligned ink ends at 55 to 60. Centred ink must reach to both
    // sides of 60.
    EXPECT_GE(bounds[0][0], 60);
    EXPECT_LE(bounds[0][0], 62);
    EXPECT_LT(bounds[1][0], 60);
    EXPECT_GT(bounds[1][1], 60);
    EXPECT_LE(bounds[2][1], 60);
    EXPECT_GE(bounds[2][1], 55);
    // The same word: the same width wherever it stands.
    EXPECT_EQ(bounds[0][1] - bounds[0][0], bounds[2][1] - bounds[2][0]);

    // Refused in turn: a letter size of 0, an alignment of 3 and a word without quotes.
    for (const char* text : {"size 9 9\ntext 1 1 1 0 0 0 0 \"A\"\n", "size 9 9\ntext 1 1 1 0 0 9 3 \"A\"\n",
                             "size 9 9\ntext 1 1 1 0 0 9 0 A\n"}) {
        SCOPED_TRACE(text);
        std::string out;
        EXPECT_NE(Make(Recipe(text) + " " + File("x.bmp"), out), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

TEST_F(BitmapTool, ExpressionsInBracesAreWorkedOutBeforeTheLineIsRead) {
    struct Case {
        const char* fill;
        int r, g, b;
    } cases[] = {
        {"{clamp(300, 0, 255)} {mix(0, 100, 0.25)} {min(3, 4) + max(1, 2) * (2 - 1) / 2}", 255, 25, 4},
        {"{sqrt(16)} {floor(2.7)} {abs(-3) + pow(2, 3)}", 4, 2, 11},
        {"{-(-5)} {10 - 2 - 3} {2 * 3 + 4 * 5}", 5, 5, 26},
        {"{127.5} {cos(0) * 200} {hash(12) * 0}", 128, 200, 0},  // fractions round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        std::string out;
        ASSERT_EQ(Make(Recipe(std::string("size 1 1\nfill ") + c.fill + "\n") + " " + File("e.bmp"), out), 0) << out;
        auto picture = kit::ReadBmp(File("e.bmp"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Pixel(0, 0)[0], c.r);
        EXPECT_EQ(picture->Pixel(0, 0)[1], c.g);
        EXPECT_EQ(picture->Pixel(0, 0)[2], c.b);
    }
    // The same whole number always hashes alike, and inside 0..1.
    std::string out;
    // The first pixel takes its red from hash(9), the second its red from hash(9) and its green
    // from hash(9.5), so 9.5 has to hash as 9 does. That both lines are accepted also shows the
    // range, since a colour above 255 or below 0 is refused.
    ASSERT_EQ(Make(Recipe("size 2 1\nrect {255 * hash(9)} 0 0 0 0 1 1\nrect {255 * hash(9)} {255 * hash(9.5)} 0 1 0 2 1\n") +
                       " " + File("h.bmp"),
                   out),
              0)
        << out;
    auto hashed = kit::ReadBmp(File("h.bmp"));
    ASSERT_TRUE(hashed);
    EXPECT_EQ(hashed->Pixel(0, 0)[0], hashed->Pixel(1, 0)[0]);
    EXPECT_EQ(hashed->Pixel(1, 0)[0], hashed->Pixel(1, 0)[1]);
}

TEST_F(BitmapTool, BadExpressionsAreRefusedWithOneLine) {
    // These cover division by zero, an unfinished sum, unknown names, wrong argument counts,
    // unclosed braces and parentheses, a comparison sign, and values that work out well but fall
    // outside the colour range.
    const char* bad[] = {"{1 / 0}", "{2 +}", "{nothing}", "{sin(1, 2)}", "{nope(1)}", "{1", "{(1}", "{300}", "{-1}",
                         "{mix(1, 2)}", "{1 >= 0}"};
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        std::string out;
        EXPECT_NE(Make(Recipe(std::string("size 1 1\nfill ") + value + " 0 0\n") + " " + File("x.bmp"), out), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

// The whole file as raw bytes. A file that cannot be opened gives an empty string, so two missing
// files would compare equal; the list test therefore checks that the expected side is not empty.
std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(BitmapTool, AListDrawsEachLineAsMakeDoesAndEndsAtABadLine) {
    // Paths split at tabs only (one holds a space); CR LF line ends and an
    // empty line are read.
    fs::create_directories(File("low"));
    std::ofstream(File("one.txt")) << "size 4 2\nfill 10 20 30\nmask\nfill 200 200 200\n";
    std::ofstream(File("two two.txt")) << "size 2 2\ngradient 0 0 0 255 255 255 0 0 2 0\n";
    std::string out;
    // Files named m come from single make calls and are the reference; the list run then draws the
    // same recipes into files named l, which must match byte for byte.
    ASSERT_EQ(Make(File("one.txt") + " " + File("m1.bmp") + " " + File("low/m1.bmp"), out), 0) << out;
    ASSERT_EQ(Make(std::string("'").append(File("two two.txt")) + "' " + File("m2.bmp"), out), 0) << out;
    const std::string list = File("list.txt");
    std::ofstream(list) << File("one.txt") << "\t" << File("l1.bmp") << "\t" << File("low/l1.bmp") << "\r\n\r\n"
                        << File("two two.txt") << "\t" << File("l2.bmp") << "\r\n";
    ASSERT_EQ(RunBuiltTool(Tool(), "make-list " + list, out), 0) << out;
    EXPECT_EQ(out, "");
    for (const char* pair : {"1.bmp", "1Mask.bmp", "2.bmp"}) {
        const std::string made = Bytes(File(std::string("m") + pair));
        EXPECT_FALSE(made.empty()) << pair;
        EXPECT_EQ(Bytes(File(std::string("l") + pair)), made) << pair;
    }
    EXPECT_EQ(Bytes(File("low/l1.bmp")), Bytes(File("low/m1.bmp")));

    // A line of one path: what came before it is drawn, nothing after.
    std::ofstream(list) << File("two two.txt") << "\t" << File("b1.bmp") << "\n"
                        << File("b2.bmp") << "\n"
                        << File("two two.txt") << "\t" << File("b3.bmp") << "\n";
    EXPECT_EQ(RunBuiltTool(Tool(), "make-list " + list, out), 1);
    // The message counts lines of the list from 1 and names the one that failed. The first line's
    // picture stays on disk, so a failed list can leave part of its output behind.
    EXPECT_EQ(out, "qova-bitmap: " + list + ": line 2: RECIPE, OUT.bmp and LOW.bmp expected\n");
    EXPECT_TRUE(fs::exists(File("b1.bmp")));
    EXPECT_FALSE(fs::exists(File("b3.bmp")));
}

TEST_F(BitmapTool, FramesDrawTheRecipeOncePerFrameWithItsVariables) {
    // t runs 0..1 over the frames, p once round, f counts, v is given.
    std::string recipe = Recipe(
        "size 4 2\n"
        "fill {255 * t} {f * 10} {v}\n"
        "mask\n"
        "fill {255 * p} {n} 0\n");
    fs::create_directories(File("fx"));
    fs::create_directories(File("low"));
    std::string out;
    // The ## in a path becomes the frame number in two digits, so frame 1 goes to a_0001.bmp.
    // Names with a value, such as v=7, come after the paths.
    ASSERT_EQ(RunBuiltTool(Tool(), "frames " + recipe + " 3 " + File("fx/a_00##.bmp") + " " + File("low/a_00##.bmp") + " v=7",
                           out),
              0)
        << out;
    // t is f / (n - 1), so it reaches 1 on the last frame: 0, 127.5 rounded to 128, 255. p is f /
    // n and stops one step short, so that a loop does not repeat its first frame: 0, 85, 170.
    const int red[] = {0, 128, 255}, maskRed[] = {0, 85, 170};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        std::string name = "a_000" + std::to_string(f);
        auto picture = kit::ReadBmp(File("fx/" + name + ".bmp"));
        auto mask = kit::ReadBmp(File("fx/" + name + "Mask.bmp"));
        auto low = kit::ReadBmp(File("low/" + name + ".bmp"));
        ASSERT_TRUE(picture && mask && low);
        EXPECT_EQ(picture->Pixel(3, 1)[0], red[f]);
        EXPECT_EQ(picture->Pixel(3, 1)[1], 10 * f);
        EXPECT_EQ(picture->Pixel(3, 1)[2], 7);
        EXPECT_EQ(mask->Pixel(0, 0)[0], maskRed[f]);
        EXPECT_EQ(mask->Pixel(0, 0)[1], 3);
        EXPECT_EQ(low->width, 2);
    }
    EXPECT_FALSE(fs::exists(File("fx/a_0003.bmp")));
    // A frame count of 0, of 101 or that is no number is refused. The count of 2 is fine in
    // itself; there a path standing after v=1 is what must be refused.
    for (const char* args : {" 0 ", " 101 ", " x ", " 2 "}) {
        SCOPED_TRACE(args);
        std::string tail = std::string(args) == " 2 " ? File("fx/b##.bmp") + " v=1 low.bmp" : File("fx/b##.bmp");
        EXPECT_NE(RunBuiltTool(Tool(), "frames " + recipe + args + tail, out), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

TEST(SkyContent, DefaultTexturesComeWithMasksAndHalfSizeCopies) {
    // The folder comes from the environment, and one known texture stands for a finished
    // installation. Without either the test is skipped, not failed.
    const char* dir = std::getenv("QOVA_GAME_DIR");
    if (!dir || !fs::exists(fs::path(dir) / "textures/Sky/sky7.bmp")) GTEST_SKIP() << "no built installation";
    for (const char* name : {"sky7", "skybg_standardblue2", "horizon2"}) {
        SCOPED_TRACE(name);
        auto full = kit::ReadBmp((fs::path(dir) / "textures/Sky" / (std::string(name) + ".bmp")).string());
        auto mask = kit::ReadBmp((fs::path(dir) / "textures/Sky" / (std::string(name) + "Mask.bmp")).string());
        auto low = kit::ReadBmp((fs::path(dir) / "textureslr/Sky" / (std::string(name) + ".bmp")).string());
        auto lowMask = kit::ReadBmp((fs::path(dir) / "textureslr/Sky" / (std::string(name) + "Mask.bmp")).string());
        ASSERT_TRUE(full && mask && low && lowMask);
        EXPECT_EQ(low->width * 2, full->width);
        EXPECT_EQ(lowMask->height * 2, mask->height);
    }
    // The clouds fade out before the edges; the sky behind is bluer than red.
    auto clouds = kit::ReadBmp((fs::path(dir) / "textures/Sky/sky7Mask.bmp").string());
    ASSERT_TRUE(clouds);
    // One index runs along the top row and down the left column together, which relies on the mask
    // being at least as high as it is wide.
    for (int i = 0; i < clouds->width; ++i) {
        EXPECT_EQ(Red(*clouds, i, 0), 0);
        EXPECT_EQ(Red(*clouds, 0, i), 0);
    }
    auto blue = kit::ReadBmp((fs::path(dir) / "textures/Sky/skybg_standardblue2.bmp").string());
    ASSERT_TRUE(blue);
    EXPECT_GT(blue->Pixel(128, 128)[2], blue->Pixel(128, 128)[0] + 100);
}

}  // namespace
