// The audio layer on OpenAL Soft's null output over the demo installation:
// it opens, plays a positional and an interface sound, and closes clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "services/audio.h"
#include "shell/sound_facade.h"
#include "tests/ui/game_dir.h"
#include "win/debug.h"

namespace {

TEST(AudioOnNullOutput, OpensPlaysAndClosesOnTheDemoInstallation) {
    // OpenAL Soft reads this variable when it starts up, so it has to be set before open_audio.
    // With the null output no sound card is needed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string root = (GameDir() / "data").string();
    win::DebugOutputCapture log;
    ASSERT_TRUE(open_audio(0, 24, (root + "/Music").c_str(), (root + "/Effects").c_str(), "music0.wav", true))
        << log.Text();
    EXPECT_NE(log.Text().find("...open_audio() succeeded.\n"), std::string::npos);
    EXPECT_NE(log.Text().find("...play_music() succeeded.\n"), std::string::npos);
    EXPECT_TRUE(is_music_playing());
    int slot = play_sound_3d("Snd605.wav", 40, 500, true, true);
    ASSERT_EQ(slot, 1);
    EXPECT_TRUE(is_segment_playing(slot));
    update_sound_3d(slot, 200, -1000, true);
    EXPECT_NE(log.Text().find("updated segment #1.\n"), std::string::npos);
    EXPECT_TRUE(play_sound_2d("ClickA.wav"));
    // With 24 channels asked for, slot 0 is the music, 1 to 23 are positional and the interface
    // sounds begin at 24.
    EXPECT_TRUE(is_segment_playing(24));
    // The looped first sound still holds slot 1, so this one gets slot 2.
    int voice = play_sound_3d(SoundFacade::FileNameFor(1000, 1).c_str(), 0, 0, false, true);
    EXPECT_EQ(voice, 2);
    // A positional play returns its slot even when the load failed, so the slot number alone does
    // not prove that the file was loaded.
    EXPECT_EQ(log.Text().find("Could not"), std::string::npos) << log.Text();
    EXPECT_TRUE(stop_sound_3d(slot));
    EXPECT_FALSE(is_segment_playing(slot));
    EXPECT_TRUE(close_audio());
    EXPECT_NE(log.Text().find("...close_audio() succeeded.\n"), std::string::npos);
}

}  // namespace
