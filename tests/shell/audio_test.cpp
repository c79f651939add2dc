// The audio layer: opening, slot choice, volumes and the music clock.
#include "services/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/missing_files.h"
#include "tests/shell/audio_fixture.h"

namespace {

using Audio = AudioFixture;

// Splits on line feeds; the one that ends the text adds no empty last line, so whole logs can be
// compared.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A wave in the music folder is not enough: birds.wav is not counted as music, so opening gives up
// before a device is made and device stays null.
TEST_F(Audio, WithoutMusicFilesStaysClosedAndEveryCallIsANoOp) {
    WriteWave(music_ + "/birds.wav", 500);
    WriteWave(effects_ + "/Snd005.wav", 500);
    win::DebugOutputCapture log;
    EXPECT_FALSE(Open());
    EXPECT_EQ(Lines(log.Text()), (std::vector<std::string>{
                                     "Begin open_audio()",
                                     "Begin get_number_of_music_files() search for music files.",
                                     "...get_number_of_music_files() located 0 music files.",
                                     "...open_audio() failed, no music files found.",
                                 }));
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(play_music("birds.wav"));
    EXPECT_FALSE(is_music_playing());
    EXPECT_FALSE(play_sound_2d("Snd005.wav"));
    // 30 is the answer for no slot. It is one past the last slot of a full opening: 1 music, 23
    // positional and 6 interface slots are numbered 0 to 29.
    EXPECT_EQ(play_sound_3d("Snd005.wav", 0, 0, true, true), 30);
    EXPECT_FALSE(stop_sound_3d(1));
    EXPECT_FALSE(is_segment_playing(1));
    EXPECT_FALSE(close_audio());
}

TEST_F(Audio, OpeningLogsEachStepAndSumsUpThePaths) {
    // Written before music0.wav but expected after it in the log, so the order does not follow
    // creation. The capital letter does not keep the file from being found.
    WriteWave(music_ + "/Music1.wav", 100);
    WriteWave(music_ + "/music0.wav", 100);
    WriteWave(music_ + "/birds.wav", 100);
    win::DebugOutputCapture log;
    ASSERT_TRUE(Open(24));
    // The 24 paths' successes are summed up by the channel counts.
    const std::vector<std::string> expected = {
        "Begin open_audio()",
        "Begin get_number_of_music_files() search for music files.",
        "get_number_of_music_files() located file music0.wav.",
        "get_number_of_music_files() located file Music1.wav.",
        "...get_number_of_music_files() located 2 music files.",
        "open_audio() succesfully initialized music manager.",
        "...open_audio() succeeded.",
        "......1 music channel available.",
        "......6 2d channels available.",
        "......23 3d channels available.",
    };
    EXPECT_EQ(Lines(log.Text()), expected);
    log.Clear();
    EXPECT_TRUE(close_audio());
    EXPECT_EQ(Lines(log.Text()),
              (std::vector<std::string>{"Begin close_audio().", "...close_audio() succeeded."}));
}

TEST_F(Audio, AFailedPathLeavesAudioClosed) {
    WriteWave(music_ + "/music0.wav", 100);
    WriteWave(effects_ + "/Snd005.wav", 100);
    // Stands in for the fixture's factory. MakeDevice sets device, so the failure can be planted
    // on it before the layer gets hold of the new device and makes its first call.
    SetAudioDeviceFactoryForTest([]() -> std::unique_ptr<audio::Device> {
        auto d = MakeDevice();
        device->FailCall("FetchPanBuffer");
        return d;
    });
    win::DebugOutputCapture log;
    EXPECT_FALSE(Open(24));
    std::vector<std::string> lines = Lines(log.Text());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "open_audio() failed, could not get s buffer #1.");
    EXPECT_EQ(play_sound_3d("Snd005.wav", 0, 0, false, true), 30);
    // A failed opening leaves nothing for the caller to close, so closing reports false here as it
    // does when audio was never opened.
    EXPECT_FALSE(close_audio());
}

// Starts each test with audio open on 24 channels and the opening's own device calls cleared, so
// Called sees only what the test caused. The two effects differ in length so that a test can
// choose between a slot still busy after a second and one that has ended.
class AudioOpen : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        WriteWave(music_ + "/music0.wav", 100);
        WriteWave(effects_ + "/long.wav", 5000);
        WriteWave(effects_ + "/short.wav", 200);
        ASSERT_TRUE(Open(24));
        device->ClearCalls();
    }
};

TEST_F(AudioOpen, DistantSoundsPlayOnlyWhenLooped) {
    EXPECT_EQ(play_sound_3d("long.wav", 501, 0, false, false), 30);
    EXPECT_TRUE(device->Calls().empty());
    // The same distance is accepted once the sound is looped. Volume is the distance times -12, so
    // 501 gives -6012, while the pan reaches the path unchanged.
    int slot = play_sound_3d("long.wav", 501, -500, true, false);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(device->PathVolume(1), -6012);
    EXPECT_EQ(device->PathPan(1), -500);
    EXPECT_TRUE(Called("Play 1 1 looped"));
    EXPECT_TRUE(is_segment_playing(1));
    EXPECT_TRUE(stop_sound_3d(1));
    EXPECT_FALSE(is_segment_playing(1));
    EXPECT_FALSE(stop_sound_3d(24));  // not a positional slot
}

TEST_F(AudioOpen, BusySlotsGoToTheOldestOnlyWhenAsked) {
    for (int i = 1; i <= 23; ++i) {
        EXPECT_EQ(play_sound_3d("long.wav", 10, 0, false, false), i);
        // Gives every slot a start time of its own, so that there is one oldest: slot 1. Once
        // taken over it is the youngest, and the next request that may take a slot gets slot 2.
        now += 10;
    }
    EXPECT_EQ(play_sound_3d("long.wav", 10, 0, false, false), 30);
    EXPECT_EQ(play_sound_3d("long.wav", 10, 0, false, true), 1);
    now += 10;
    EXPECT_EQ(play_sound_3d("long.wav", 10, 0, false, true), 2);
    // A finished sound started more than a second ago frees its slot.
    now += 5000;
    // Slot 1 was restarted 5010 ms ago with a wave of 5000 ms, so it has ended and is free without
    // the takeover flag.
    EXPECT_EQ(play_sound_3d("short.wav", 10, 0, false, false), 1);
}

TEST_F(AudioOpen, SeventhInterfaceSoundWithinASecondPlaysNothing) {
    // The clock stands still here, so all six interface slots, 24 to 29, are still busy when the
    // seventh sound asks for one.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(play_sound_2d("short.wav")) << i;
    EXPECT_FALSE(play_sound_2d("short.wav"));
    // The recorded call gives the slot and then the path: the interface slots all play on path 0,
    // whereas a positional slot such as 1 plays on path 1.
    for (int slot = 24; slot < 30; ++slot) EXPECT_TRUE(Called("Play " + std::to_string(slot) + " 0 once"));
    // Ended and more than a second old: slot 24 is free again.
    now += 1001;
    device->ClearCalls();
    EXPECT_TRUE(play_sound_2d("short.wav"));
    EXPECT_TRUE(Called("Play 24 0 once"));
    // Unlike a positional play, which returns its slot whatever the load did, an interface play
    // reports a missing file as false.
    EXPECT_FALSE(play_sound_2d("missing.wav"));
}

TEST_F(AudioOpen, UpdatesWithin50ChangeNothing) {
    const struct {
        int distance, pan;
        bool changes;
    } cases[] = {
        {14, 50, false},   // volume -168 against -120, pan 50 against 0
        {6, -50, false},   // -72
        {15, 0, true},     // -180
        {10, 51, true},
        {10, -51, true},
    };
    // Each case starts from distance 10 and pan 0, that is volume -120. Distance 14 moves the
    // volume by 48 and is ignored, 15 moves it by 60 and is applied. A pan change of 51 alone also
    // writes the volume again, which is why SetVolume serves as the sign for both.
    for (const auto& c : cases) {
        int slot = play_sound_3d("long.wav", 10, 0, true, true);
        device->ClearCalls();
        update_sound_3d(slot, c.distance, c.pan, true);
        bool changed = Called("SetVolume " + std::to_string(slot) + " " + std::to_string(c.distance * -12));
        EXPECT_EQ(changed, c.changes) << c.distance << " " << c.pan;
        EXPECT_EQ(device->PathPan(slot), c.changes ? c.pan : 0);
        // Frees the slot, so the next case sets up its sound afresh and not on top of the values
        // this one left.
        stop_sound_3d(slot);
    }
    int slot = play_sound_3d("long.wav", 10, 0, true, true);
    // Distance and pan are as they were; the false alone ends the looped sound, through StopAtBeat
    // and not an immediate Stop.
    update_sound_3d(slot, 10, 0, false);
    EXPECT_TRUE(Called("StopAtBeat " + std::to_string(slot)));
}

TEST_F(AudioOpen, MusicCountsAsPlayingForSixSeconds) {
    ASSERT_TRUE(play_music("music0.wav"));  // 0.1 s long
    EXPECT_TRUE(Called("Play 0 0 looped"));
    // The recording device ends even a looped segment when told to stop;
    // stop it as a short file would have ended.
    device->Stop(0);
    // The segment has already stopped, so the answer now rests on the time since play_music: still
    // true at 5999 ms, false at 6001.
    now += 5999;
    EXPECT_TRUE(is_music_playing());
    now += 2;
    EXPECT_FALSE(is_music_playing());
    device->ClearCalls();
    keep_music_playing();
    EXPECT_TRUE(Called("Play 0 0 looped"));
    // Ends the six seconds at once, although the music was restarted just before, and also leaves
    // keep_music_playing nothing to restart.
    stop_music();
    EXPECT_FALSE(is_music_playing());
    device->ClearCalls();
    keep_music_playing();
    EXPECT_FALSE(Called("Play 0 0 looped"));
}

TEST_F(AudioOpen, NearSoundAfterADistantOneOnTheSameSlotPlaysAtFullVolume) {
    ASSERT_TRUE(close_audio());
    ASSERT_TRUE(Open(2));  // one positional slot
    ASSERT_EQ(play_sound_3d("short.wav", 100, 0, false, false), 1);
    EXPECT_EQ(device->PathVolume(1), -1200);
    // Longer than both the 200 ms wave and the one second a slot is kept, so the only positional
    // slot is free again. The path still carries -1200 from the first sound; the second has to
    // write its 0 or it would play as faintly.
    now += 1500;
    ASSERT_EQ(play_sound_3d("short.wav", 0, 0, false, false), 1);
    EXPECT_EQ(device->PathVolume(1), 0);
}

TEST_F(AudioOpen, BadWavesAndPathsFailTheirLoad) {
    std::vector<uint8_t> notPcm = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16,  0,   0,   0,   3,  0, 1, 0, 0x40, 0x1F, 0, 0, 0, 0x7D, 0, 0,
                                   4,   0,   32,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
    ASSERT_TRUE(win::WriteFileSafely(effects_ + "/float.wav", notPcm.data(), notPcm.size()));
    win::DebugOutputCapture log;
    int slot = play_sound_3d("float.wav", 0, 0, false, false);
    EXPECT_EQ(slot, 1);  // the slot is returned even when loading failed
    // The log joins folder and file name with a backslash, even though the folder itself is
    // written with forward slashes.
    EXPECT_NE(log.Text().find("Could not create segment #1 from " + effects_ + "\\float.wav."),
              std::string::npos);
    EXPECT_FALSE(is_segment_playing(1));
    // Both numbers are one too high: segments end at 29, and 24 channels give paths 0 to 23. Each
    // is refused with a warning of its own.
    EXPECT_FALSE(load_segment_wav_file(effects_.c_str(), "long.wav", 30, 0));
    EXPECT_NE(log.Text().find("Warning, invalid segment #30! (load_segment_wav_file)"), std::string::npos);
    EXPECT_FALSE(load_segment_wav_file(effects_.c_str(), "long.wav", 1, 24));
    EXPECT_NE(log.Text().find("Warning, invalid audiopath #24!"), std::string::npos);
    // A name that would run the path past 259 characters is cut, not overrun.
    std::string longName(400, 'a');
    EXPECT_EQ(play_sound_3d(longName.c_str(), 0, 0, false, false), 1);
}

TEST_F(AudioOpen, EveryLoadIsNamedAndAMissingFileIsReportedOnce) {
    // Names already reported are remembered beyond a single play, so the list is emptied first for
    // the report to be expected exactly once.
    ForgetMissingFilesForTest();
    WriteWave(effects_ + "/Voice/Brit/1000.wav", 100);
    win::DebugOutputCapture log;
    for (int i = 0; i < 3; ++i) {
        // Two seconds outlast both waves and the one second a slot is kept, so every play in the
        // loop finds slot 1 free.
        now += 2000;
        EXPECT_EQ(play_sound_3d("short.wav", 0, 0, false, false), 1);
        now += 2000;
        // Voice names bring their own separator: one backslash, not two.
        EXPECT_EQ(play_sound_3d("\\Voice\\Brit\\1000.wav", 0, 0, false, false), 1);
        now += 2000;
        EXPECT_EQ(play_sound_3d("gone.wav", 0, 0, false, false), 1);
    }
    const std::string short_wav = "Loading segment #1 with " + effects_ + "\\short.wav.";
    const std::string voice = "Loading segment #1 with " + effects_ + "\\Voice\\Brit\\1000.wav.";
    const std::string gone = "Loading segment #1 with " + effects_ + "\\gone.wav.";
    const std::string failed = "Could not create segment #1 from " + effects_ + "\\gone.wav.";
    // Only the first round has the "Unable to open" line; the failed segment is logged in all
    // three. Of the nine loads, the six of files that exist reach CreateSegment, as counted below.
    EXPECT_EQ(Lines(log.Text()), (std::vector<std::string>{
                                     short_wav, voice, gone, "Unable to open sound " + effects_ + "\\gone.wav", failed,
                                     short_wav, voice, gone, failed,
                                     short_wav, voice, gone, failed,
                                 }));
    // Every play loaded its file anew, logged or not.
    EXPECT_EQ(std::count(device->Calls().begin(), device->Calls().end(), "CreateSegment 1"), 6);
}

TEST_F(AudioOpen, DeactivationStopsEverySlotButMusic) {
    ASSERT_TRUE(play_music("music0.wav"));
    play_sound_3d("long.wav", 0, 0, true, true);
    play_sound_2d("long.wav");
    device->ClearCalls();
    // Slot 0 is passed over, so the music goes on while the positional and the interface sound are
    // both stopped.
    stop_all_segments();
    EXPECT_TRUE(Called("Stop 1"));
    EXPECT_TRUE(Called("Stop 24"));
    EXPECT_FALSE(Called("Stop 0"));
    EXPECT_FALSE(is_segment_playing(1));
}

}  // namespace
