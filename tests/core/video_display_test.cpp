// A frame of a generated clip drawn into the frame: its colour inside the
// centred rectangle only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/video.h"
#include "tests/core/window_fixture.h"
#include "tests/support/run_tool.h"

namespace {

using VideoDisplay = test_pictures::WindowTest;

TEST_F(VideoDisplay, AFrameShowsInsideTheCentredRectangleOnly) {
    std::filesystem::create_directories(install_->File("Videos"));
    std::string out;
    ASSERT_EQ(RunBuiltTool(BuiltTool("qova-video"),
                           "--size 64x48 --frames 10 --plain 40,200,60 " + install_->File("Videos/clip.avi"), out),
              0);
    // The folder is a setting shared by all videos and is needed only while Open looks for the
    // file. It is put back before the ASSERT below can leave the test.
    QV_Util::Video::SetFolder("Videos\\");
    std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(QV_Util::String("clip.avi")));
    QV_Util::Video::SetFolder("");
    ASSERT_NE(v, nullptr);
    // A tenth of a second is enough for three frames at 30 a second, so Update has a picture ready
    // before Draw.
    v->Advance(0.1f);
    ASSERT_TRUE(v->Update());
    Clear(0, 0, 255);
    v->Draw();
    Read();
    // 64 x 48 in the centre of 1024 x 768: (480, 360) - (544, 408).
    const struct {
        int x, y;
        bool inside;
    } points[] = {
        {480, 360, true}, {543, 360, true}, {480, 407, true}, {543, 407, true}, {512, 384, true},
        {479, 384, false}, {544, 384, false}, {512, 359, false}, {512, 408, false}, {0, 0, false},
    };
    // 543 and 407 are the last column and row inside, 544 and 408 the first outside, so a
    // rectangle off by one pixel is caught.
    for (const auto& p : points) {
        test_pictures::Rgb c = At(p.x, p.y);
        test_pictures::Rgb want = p.inside ? test_pictures::Rgb{40, 200, 60} : test_pictures::Rgb{0, 0, 255};
        EXPECT_NEAR(c.r, want.r, 8) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, want.g, 8) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, want.b, 8) << p.x << "," << p.y;
    }
}

}  // namespace
