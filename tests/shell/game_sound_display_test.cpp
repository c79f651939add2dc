// The game on the demo installation with OpenAL Soft's null output: start-up
// opens audio, sounds play while the main loop runs, shutdown closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "services/audio.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

// Counts the pump calls, so that the sounds start on exactly one of them, the fifth. The results
// are kept in globals because the hook is a plain function; they are checked only after the
// program has returned.
int g_passes = 0;
int g_positional = -1;
bool g_interface = false, g_bothPlaying = false;

// Stands in for the message pump but still calls PumpWindowEvents, so window events go on being
// handled on each pass.
void PlayOnTheFifthPass() {
    PumpWindowEvents();
    if (++g_passes != 5) return;
    g_positional = play_sound_3d("Snd011.wav", 30, 500, false, true);
    g_interface = play_sound_2d("ClickA.wav");
    g_bothPlaying = is_segment_playing(g_positional) && is_segment_playing(24);
}

TEST(GameSound, StartUpOpensAudioAndTheLoopPlaysSounds) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    // Set before QovaMain because OpenAL Soft reads it when it starts up.
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("QOVA_INSTALL_PATH", game, 1);
    setenv("QOVA_QUIT_AFTER_TICKS", "20", 1);
    SetMessagePumpForTest(&PlayOnTheFifthPass);
    win::MessageBoxCapture boxes;
    win::DebugOutputCapture log;
    int result = QovaMain({"qova"});
    // The hook and both switches are taken back before the first ASSERT, which would leave the
    // test at once on failure.
    SetMessagePumpForTest(nullptr);
    unsetenv("QOVA_QUIT_AFTER_TICKS");
    unsetenv("QOVA_INSTALL_PATH");

    ASSERT_EQ(result, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(log.Text().find("...open_audio() succeeded.\n"), std::string::npos) << log.Text();
    EXPECT_EQ(g_positional, 1);
    EXPECT_TRUE(g_interface);
    EXPECT_TRUE(g_bothPlaying);
    EXPECT_EQ(log.Text().find("Could not"), std::string::npos);
    EXPECT_NE(log.Text().find("...close_audio() succeeded.\n"), std::string::npos);
    // Closed after shutdown: nothing plays.
    EXPECT_FALSE(play_sound_2d("ClickA.wav"));
}

}  // namespace
