// The game's display seam as the game-flow events use it: the music and
// sound segments they stop, and the ambient loop that starts only when no
// music plays.
#include "shell/display_seam.h"

#include <gtest/gtest.h>

#include "tests/shell/audio_fixture.h"

namespace {

class DisplaySeamAudio : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        WriteWave(music_ + "/music0.wav", 100);
        WriteWave(music_ + "/birds.wav", 100);
        // Far longer than the music waves, 20000 against 100, so the sound is still playing when
        // the test stops it.
        WriteWave(effects_ + "/long.wav", 20000);
        ASSERT_TRUE(Open());
    }
};

TEST_F(DisplaySeamAudio, TheAmbientLoopStartsOnlyWhenNoMusicPlays) {
    ASSERT_TRUE(play_music("music0.wav"));
    // Drops the calls recorded while music0.wav started, so a looped Play found below can only
    // come from PlayAmbience.
    device->ClearCalls();
    win::DebugOutputCapture log;
    TheGameDisplaySeam.PlayAmbience("birds.wav");
    EXPECT_FALSE(Called("Play 0 0 looped"));
    EXPECT_EQ(log.Text().find("birds.wav"), std::string::npos);

    TheGameDisplaySeam.StopMusic();
    EXPECT_FALSE(is_music_playing());
    TheGameDisplaySeam.PlayAmbience("birds.wav");
    EXPECT_TRUE(Called("Play 0 0 looped"));
    // The ambient loop goes through play_music, so once started it counts as music itself.
    EXPECT_NE(log.Text().find("play_music(birds.wav)"), std::string::npos);
    EXPECT_TRUE(is_music_playing());
}

TEST_F(DisplaySeamAudio, StoppingEverySegmentLeavesTheMusicToStopMusic) {
    ASSERT_TRUE(play_music("music0.wav"));
    play_sound_3d("long.wav", 0, 0, true, true);
    // Unless segment 1 really plays here, the later check that it is silent would pass with
    // nothing stopped.
    ASSERT_TRUE(is_segment_playing(1));
    device->ClearCalls();
    TheGameDisplaySeam.StopAllSegments();
    EXPECT_TRUE(Called("Stop 1"));
    // Segment 0 holds the music, which StopAllSegments leaves running.
    EXPECT_FALSE(Called("Stop 0"));
    EXPECT_FALSE(is_segment_playing(1));
    EXPECT_TRUE(is_music_playing());
    TheGameDisplaySeam.StopMusic();
    EXPECT_FALSE(is_music_playing());
}

}  // namespace
