// Video playback: the centred rectangle, the frame timing against a fake
// decoder, and clips written by qova-video played to their end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/stream.h"
#include "core/draw_device.h"
#include "core/video.h"
#include "gfx/image_file.h"
#include "gfx/recording_device.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/support/run_tool.h"
#include "video/video.h"
#include "win/paths.h"

namespace {

// Decodes frames until its count runs out.
class FakeSource : public video::Source {
public:
    FakeSource(int w, int h, int64_t timePerFrame, int frames) : w_(w), h_(h), tpf_(timePerFrame), left_(frames) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    int64_t TimePerFrame() const override { return tpf_; }
    bool SetTarget(const video::Rect& rect) override {
        rect_ = rect;
        return true;
    }
    bool SeekToStart() override {
        ++seeks_;
        return true;
    }
    void SetRunning(bool running) override { running_ = running; }
    bool Running() const override { return running_; }
    bool DecodeFrame() override {
        // False means the end of the clip. decoded_ therefore counts only the frames really
        // delivered, not the attempts.
        if (left_ <= 0) return false;
        --left_;
        ++decoded_;
        return true;
    }
    void Draw() override {}

    // Open to the tests, which read here what the player asked of its source.
    int w_, h_;
    int64_t tpf_;
    int left_;
    int decoded_ = 0, seeks_ = 0;
    bool running_ = false;
    video::Rect rect_;
};

TEST(Video, ShownAtItsOwnSizeInTheCentre) {
    const struct {
        int w, h, targetW, targetH;
        video::Rect rect;
    } cases[] = {
        {640, 480, 1024, 768, {192, 144, 832, 624}},
        {641, 481, 1024, 768, {192, 144, 833, 625}},
        {64, 48, 1024, 768, {480, 360, 544, 408}},
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},
    };
    // The two halves are taken separately and then subtracted: for 641 x 481 the left is 512 - 320
    // = 192 and the top 384 - 240 = 144. Halving the difference, 383 / 2, would give 191.
    for (const auto& c : cases) {
        // The Video takes ownership through the unique_ptr below. This plain pointer is only for
        // looking, and is good as long as v lives.
        auto* fake = new FakeSource(c.w, c.h, 333333, 1);
        std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(std::unique_ptr<video::Source>(fake), c.targetW, c.targetH));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Rect(), c.rect) << c.w << " x " << c.h;
        EXPECT_EQ(fake->rect_, c.rect);
        // Opening seeks to the start and sets the stream running.
        EXPECT_EQ(fake->seeks_, 1);
        EXPECT_TRUE(fake->running_);
        EXPECT_EQ(v->TimePerFrame(), 333333);
    }
}

TEST(Video, DecodesWhileTheTargetExceedsTheTimePerFrame) {
    const struct {
        int64_t target;
        int decoded;
        int64_t left;
    } cases[] = {
        {333333, 0, 333333},
        {333334, 1, 1},
        {670000, 2, 3334},
        {0, 0, 0},
    };
    // A frame is decoded only while the target is strictly larger than the time per frame, and
    // each one takes that time off: 670000 - 333333 = 336667, then 3334 is left. A target of
    // exactly 333333 decodes nothing.
    for (const auto& c : cases) {
        auto* fake = new FakeSource(640, 480, 333333, 100);
        std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(std::unique_ptr<video::Source>(fake), 1024, 768));
        ASSERT_NE(v, nullptr);
        v->SetTargetTime(c.target);
        EXPECT_TRUE(v->Update());
        EXPECT_EQ(fake->decoded_, c.decoded) << c.target;
        EXPECT_EQ(v->TargetTime(), c.left) << c.target;
    }
}

TEST(Video, AdvanceCountsWholeMilliseconds) {
    std::unique_ptr<QV_Util::Video> v(
        QV_Util::Video::Open(std::make_unique<FakeSource>(640, 480, 333333, 1), 1024, 768));
    ASSERT_NE(v, nullptr);
    // Seconds are cut to whole milliseconds, each worth 10000 units of 100 ns: 0.0679 gives 67 and
    // so 670000. The cut part is not kept, or the 0.0004 that follows would bring the sum to 68.
    EXPECT_TRUE(v->Advance(0.0679f));
    EXPECT_EQ(v->TargetTime(), 670000);
    v->Advance(0.0004f);
    EXPECT_EQ(v->TargetTime(), 670000);
    v->Advance(1.0f);
    EXPECT_EQ(v->TargetTime(), 10670000);
}

TEST(Video, TheEndStopsTheStream) {
    auto* fake = new FakeSource(640, 480, 333333, 3);
    std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(std::unique_ptr<video::Source>(fake), 1024, 768));
    ASSERT_NE(v, nullptr);
    // One unit more than three frames take, so all three are decoded and 1 is left. The end goes
    // unnoticed until a fourth frame is asked for, which the next Advance brings about.
    v->SetTargetTime(333333 * 3 + 1);
    EXPECT_TRUE(v->Update());
    EXPECT_TRUE(fake->running_);
    v->Advance(0.1f);
    EXPECT_FALSE(v->Update());
    EXPECT_FALSE(fake->running_);
    EXPECT_EQ(fake->decoded_, 3);
}

// A scratch installation with a device that records instead of drawing.
class VideoFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        // The installation path is remembered once read, so the cache is cleared after each change
        // of the variable. Without this a test could go on using the folder of the one before.
        win::ClearPathCache();
        QV_Util::SetDrawDevice(&device_);
        QV_Util::Video::SetFolder("Videos\\");
        std::filesystem::create_directories(folder_.Path() / "Videos");
    }
    void TearDown() override {
        QV_Util::Video::SetFolder("");
        // device_ goes away with the fixture while the global setting stays, so the pointer has to
        // be withdrawn here.
        QV_Util::SetDrawDevice(nullptr);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    // 64 x 48, 10 frames at 30 a second, one flat colour.
    std::string WriteClip(const std::string& name, const char* rgb = "200,40,40") {
        std::string out;
        std::string file = (folder_.Path() / "Videos" / name).string();
        // An EXPECT, as ASSERT can only be used in functions that return nothing. After a failure
        // the caller still gets the path and goes on.
        EXPECT_EQ(RunBuiltTool(BuiltTool("qova-video"),
                               std::string("--size 64x48 --frames 10 --plain ") + rgb + " " + file, out),
                  0);
        return file;
    }
    void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_.Path() / "Videos" / name, std::ios::binary) << bytes;
    }
    TempFolder folder_;
    gfx::RecordingDevice device_{1024, 768};
};

TEST_F(VideoFiles, TheGeneratedClipPlaysToItsEnd) {
    WriteClip("clip.avi");
    // The file was written in lower case, so the name has to be matched without regard to case
    // even on a file system that tells the two apart.
    std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(QV_Util::String("CLIP.AVI")));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Rect(), (video::Rect{480, 360, 544, 408}));
    EXPECT_EQ(v->TimePerFrame(), 333333);
    auto* source = static_cast<video::FileSource*>(v->GetSource());
    ASSERT_TRUE(source->HasSound());
    // Ten frames last about 333 ms, some seven steps of 50 ms. The limit of 100 only keeps a
    // stream that never ends from hanging the test.
    int updates = 0;
    while (v->Advance(0.05f) && v->Update()) ASSERT_LT(++updates, 100);
    EXPECT_FALSE(source->Running());
    EXPECT_EQ(source->FramesDecoded(), 10);
    // A third of a second of sound at 22050 a second went to the output.
    EXPECT_EQ(source->Sound()->FramesQueued(), 7350u);
    // The last frame's colour, within what the compression keeps.
    uint32_t centre = source->Picture()[24 * 64 + 32];
    EXPECT_NEAR(int((centre >> 16) & 255), 200, 6);
    EXPECT_NEAR(int((centre >> 8) & 255), 40, 6);
    EXPECT_NEAR(int(centre & 255), 40, 6);
}

// Footage behind the title: the PNG pictures of a folder in the order of
// their names, or the pictures of a video, one a frame; fewer frames cut
// it, more repeat its last picture.
TEST_F(VideoFiles, FootageComesFromAFoldersPicturesOrAVideoFrameByFrame) {
    const std::filesystem::path pictures = folder_.Path() / "pictures";
    std::filesystem::create_directories(pictures);
    // Created in an order that is not that of their names. By name they run red, green, blue, so a
    // clip in the right order ends on blue.
    const struct {
        const char* name;
        uint8_t r, g, b;
    } shots[] = {{"frame_002.png", 40, 40, 200}, {"frame_000.png", 200, 40, 40}, {"frame_001.png", 40, 200, 40}};
    for (const auto& shot : shots) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 32 * 24; ++i) rgba.insert(rgba.end(), {shot.r, shot.g, shot.b, 255});
        ASSERT_TRUE(gfx::SavePng((pictures / shot.name).string(), 32, 24, rgba));
    }
    const auto make = [&](const std::string& arguments, const std::string& name) {
        std::string out;
        const int status = RunBuiltTool(BuiltTool("qova-video"),
                                        "--size 64x48 " + arguments + " " + (folder_.Path() / "Videos" / name).string(), out);
        EXPECT_EQ(status, 0) << out;
    };
    // The frames played and the colour of the last one's centre.
    const auto play = [&](const char* name, int frames, int r, int g, int b) {
        // Names the clip in a failure, since the same lines run for several. A failed ASSERT
        // leaves only this lambda, and the clips after it are still played.
        SCOPED_TRACE(name);
        std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(QV_Util::String(name)));
        ASSERT_NE(v, nullptr);
        auto* source = static_cast<video::FileSource*>(v->GetSource());
        int updates = 0;
        while (v->Advance(0.05f) && v->Update()) ASSERT_LT(++updates, 100);
        EXPECT_EQ(source->FramesDecoded(), frames);
        const uint32_t centre = source->Picture()[24 * 64 + 32];
        EXPECT_NEAR(int((centre >> 16) & 255), r, 8);
        EXPECT_NEAR(int((centre >> 8) & 255), g, 8);
        EXPECT_NEAR(int(centre & 255), b, 8);
    };
    // No frame count is given, so the clip is as long as its pictures: three frames, ending on
    // blue.
    make("--plain 0,0,0 --pictures " + pictures.string(), "shots.avi");
    play("shots.avi", 3, 40, 40, 200);
    const std::string footage = " --title '' --footage " + (folder_.Path() / "Videos" / "shots.avi").string();
    make(footage, "again.avi");
    play("again.avi", 3, 40, 40, 200);
    // Two frames keep red and green, so this clip ends on green. Five run past the three pictures
    // and stay on blue.
    make("--frames 2" + footage, "cut.avi");
    play("cut.avi", 2, 40, 200, 40);
    make("--frames 5" + footage, "held.avi");
    play("held.avi", 5, 40, 40, 200);

    // A folder without pictures and a file that is no video: one line each.
    std::filesystem::create_directories(folder_.Path() / "none");
    WriteBytes("text.avi", "not a video at all\n");
    const struct {
        std::string arguments, line;
    } refused[] = {
        {"--pictures " + (folder_.Path() / "none").string(), (folder_.Path() / "none").string() + ": holds no PNG picture"},
        {"--footage " + (folder_.Path() / "Videos" / "text.avi").string(),
         (folder_.Path() / "Videos" / "text.avi").string() + ": cannot be read as a video"},
    };
    for (const auto& r : refused) {
        std::string out;
        EXPECT_EQ(RunBuiltTool(BuiltTool("qova-video"), "--title '' " + r.arguments + " " + (folder_.Path() / "x.avi").string(), out), 1);
        EXPECT_EQ(out, "qova-video: " + r.line + "\n");
        // A refused run must not leave a started clip behind under the output name.
        EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "x.avi"));
    }
}

TEST_F(VideoFiles, WhatIsNoVideoGivesNull) {
    // A RIFF AVI header whose header list holds no stream.
    const std::string noStreams("RIFF\x1c\x00\x00\x00" "AVI "
                                "LIST\x10\x00\x00\x00" "hdrl"
                                "avih\x04\x00\x00\x00" "\x00\x00\x00\x00",
                                32);
    WriteBytes("empty.avi", noStreams);
    WriteBytes("text.avi", "not a video at all\n");
    WriteBytes("zero.avi", "");
    // Sound alone: a WAVE header with 2 samples.
    const std::string wave("RIFF\x28\x00\x00\x00" "WAVE"
                           "fmt \x10\x00\x00\x00" "\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00"
                           "data\x04\x00\x00\x00" "\x00\x10\x00\xf0",
                           48);
    WriteBytes("sound.avi", wave);
    // Being readable is not enough: sound.avi holds samples but no pictures, and it is turned down
    // just as a missing file is.
    for (const char* name : {"missing.avi", "empty.avi", "text.avi", "zero.avi", "sound.avi"}) {
        std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(QV_Util::String(name)));
        EXPECT_EQ(v, nullptr) << name;
    }
    // A clip that opens, at the 260-character bound of folder and name,
    // and one character past it.
    const std::string deep(120, 'd');
    QV_Util::Video::SetFolder(("Videos\\" + deep + "\\").c_str());
    std::filesystem::create_directories(folder_.Path() / "Videos" / deep);
    const std::string atBound = std::string(128, 'a') + ".avi";  // 7 + 121 + 132 = 260
    WriteClip(deep + "/" + atBound);
    std::unique_ptr<QV_Util::Video> inside(QV_Util::Video::Open(QV_Util::String(atBound.c_str())));
    EXPECT_NE(inside, nullptr);
    // At 261 characters the file really exists, written just below, so the null comes from the
    // bound and not from a failed search.
    const std::string past = "b" + atBound;
    WriteClip(deep + "/" + past);
    std::unique_ptr<QV_Util::Video> outside(QV_Util::Video::Open(QV_Util::String(past.c_str())));
    EXPECT_EQ(outside, nullptr);
}

// The demo installation itself.
class VideoDemo : public VideoFiles {
protected:
    void SetUp() override {
        // The base points the path at its scratch folder, so the demo's path must be set after it
        // and the cache cleared again for it to count. The base TearDown undoes both.
        VideoFiles::SetUp();
        setenv("QOVA_INSTALL_PATH", DemoGameDir().c_str(), 1);
        win::ClearPathCache();
    }
};

TEST_F(VideoDemo, TheFirstIntroVideoOpensAndPlaysToItsEnd) {
    std::unique_ptr<QV_Util::Video> v(QV_Util::Video::Open(QV_Util::String("Video0.avi")));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Rect(), (video::Rect{192, 144, 832, 624}));
    auto* source = static_cast<video::FileSource*>(v->GetSource());
    EXPECT_TRUE(source->HasSound());
    // 1000 steps of 67 ms are 67 seconds, an upper limit for a stream that fails to end.
    int updates = 0;
    while (v->Advance(0.067f) && v->Update()) ASSERT_LT(++updates, 1000);
    EXPECT_FALSE(source->Running());
    // A few seconds of it, in 100 ns units.
    EXPECT_GE(int64_t(source->FramesDecoded()) * v->TimePerFrame(), 20000000);
}

}  // namespace
