// The sound facade: file names by id and nation, pan and distance from the
// camera, the cue table's random variants and the activation sounds.
#include "shell/sound_facade.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/options.h"
#include "battle/scenario.h"
#include "core/random.h"
#include "tests/shell/audio_fixture.h"
#include "ui/current_screen.h"
#include "view/camera.h"

namespace {

// Drives the sound facade against a recording device and checks what it returns, which device
// calls it makes and how it reacts to the global options, scenario, camera and current screen.
// SetUp writes the few wave files the tests play, opens the sound system and then fills those
// globals, which the tests vary row by row. The camera stands at (100, 10, 200) with heading 0,
// and the expected distances, volumes and pans are worked out from that point. TearDown releases
// the scenario and puts the options pointer and screen id back.
class Facade : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        WriteWave(music_ + "/music0.wav", 100);
        WriteWave(music_ + "/birds.wav", 100);
        WriteWave(music_ + "/amb_gunshotsnobirds(lower).wav", 100);
        WriteWave(effects_ + "/Snd005.wav", 2000);
        WriteWave(effects_ + "/Voice/Brit/1000.wav", 2000);
        WriteWave(effects_ + "/Voice/Brit/1100.wav", 2000);
        ASSERT_TRUE(Open(24));
        // Drops whatever opening the device recorded, so that a test can demand an empty call
        // list.
        device->ClearCalls();
        options_.SetDefaults();
        // The global points at a member of this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        TheOptions = &options_;
        create_battle_scenario();
        TheScenario->running = true;
        CameraClass::SetPosition(100, 10, 200);
        CameraClass::SetAngles(0, 0, 0);
        // Kept because the activation test overwrites the screen id, a global that outlives the
        // fixture.
        screen_ = CurrentScreenId;
    }
    void TearDown() override {
        release_battle_scenario();
        TheOptions = nullptr;
        CurrentScreenId = screen_;
        AudioFixture::TearDown();
    }
    QV_AI::AIOptionsC options_;
    int screen_ = 0;
};

// Ids below 1000 give an effect name padded to three digits, as 5 gives Snd005.wav; from 1000 up
// the nation picks a voice folder. For nations 3 and 4 a cleared native flag switches to FrEng or
// GerEng. Id 0, id 12206 (one past the accepted 12205) and nation 5 give an empty name.
TEST_F(Facade, FileNamesFollowIdAndNation) {
    const struct {
        int id, nation;
        bool frenchNative, germanNative;
        const char* name;
    } cases[] = {
        {5, 1, true, true, "Snd005.wav"},
        {999, 0, true, true, "Snd999.wav"},
        {1000, 1, true, true, "\\Voice\\Brit\\1000.wav"},
        {1000, 0, true, true, "\\Voice\\Amr\\1000.wav"},
        {1047, 2, true, true, "\\Voice\\Can\\1047.wav"},
        {1000, 3, false, true, "\\Voice\\FrEng\\1000.wav"},
        {1000, 3, true, false, "\\Voice\\Fr\\1000.wav"},
        {1206, 4, true, false, "\\Voice\\GerEng\\1206.wav"},
        {1206, 4, false, true, "\\Voice\\Ger\\1206.wav"},
        {12205, 1, true, true, "\\Voice\\Brit\\12205.wav"},
        {1000, 5, true, true, ""},
        {0, 1, true, true, ""},
        {12206, 1, true, true, ""},
    };
    for (const auto& c : cases) {
        options_.french_voices = c.frenchNative;
        options_.german_voices = c.germanNative;
        EXPECT_EQ(SoundFacade::FileNameFor(c.id, c.nation), c.name) << c.id << " " << c.nation;
    }
}

// The return value tells the silent cases apart: -1 for an id or nation that has no file name, 30
// for an unlooped sound out of range (x 700 against the camera's 100 is 600 away), and 0 while the
// battle is not running.
TEST_F(Facade, VoicesPlayOnlyInARunningBattle) {
    Vec3 p{100, 0, 190};
    EXPECT_EQ(SoundFacade::PlayVoice(0, p, false, false, 1), -1);
    EXPECT_EQ(SoundFacade::PlayVoice(12206, p, false, false, 1), -1);
    EXPECT_EQ(SoundFacade::PlayVoice(1000, p, false, false, 7), -1);
    EXPECT_TRUE(device->Calls().empty());
    EXPECT_EQ(SoundFacade::PlayVoice(1000, p, false, false, 1), 1);
    EXPECT_TRUE(Called("Play 1 1 once"));
    // The point is 10 units from the camera, a drop of 12 per unit; the update test expects -600
    // at 50 units, the same rate.
    EXPECT_EQ(device->PathVolume(1), -120);
    EXPECT_TRUE(SoundFacade::IsSoundPlaying(1));
    EXPECT_FALSE(SoundFacade::IsSoundPlaying(30));
    SoundFacade::StopSound(1);
    EXPECT_FALSE(SoundFacade::IsSoundPlaying(1));
    // Beyond 500 only looped sounds play.
    EXPECT_EQ(SoundFacade::PlayVoice(5, Vec3{700, 0, 200}, false, false, 1), 30);

    TheScenario->running = false;
    device->ClearCalls();
    // Read before the calls to show that a stopped battle returns ahead of the random draw, not
    // just ahead of the device.
    uint64_t draws = KitRandomDrawCount;
    EXPECT_EQ(SoundFacade::PlayVoice(5, p, false, false, 1), 0);
    EXPECT_EQ(SoundFacade::PlayRandomVoice(17, 1, p, false), 0);
    EXPECT_TRUE(device->Calls().empty());
    EXPECT_EQ(KitRandomDrawCount, draws);
}

// Height does not count: (90.5, 50, 200) is 9.5 away in x, cut to 9, although it lies 40 above the
// camera. For (103, 0, 170.2) the z difference of 29.8 beats the 3 in x and gives 29.
TEST_F(Facade, DistanceIsTheLargerTruncatedPlanarDifference) {
    const struct {
        Vec3 p;
        int distance;
    } cases[] = {
        {{100, 0, 200}, 0}, {{90.5f, 50, 200}, 9}, {{103, 0, 170.2f}, 29}, {{-400, 0, 210}, 500}, {{100, 0, 701}, 501},
    };
    for (const auto& c : cases) EXPECT_EQ(SoundFacade::DistanceFor(c.p), c.distance) << c.p.x << " " << c.p.z;
}

// Pan runs from -1000 at full left to 1000 at full right and is 0 both ahead and behind. It is not
// the sine of the bearing: 45 degrees to the right gives 500, where a sine would give about 707.
TEST_F(Facade, PanFollowsTheBearingFromTheView) {
    // Heading 0 looks along -z; a quarter turn right is +x.
    const struct {
        float yaw;
        Vec3 p;
        int pan;
    } cases[] = {
        {0, {100, 0, 150}, 0},                  // ahead
        {0, {100, 0, 250}, 0},                  // behind
        {0, {150, 0, 200}, 1000},               // right
        {0, {50, 0, 200}, -1000},               // left
        {0, {150, 0, 150}, 500},                // ahead and right
        {0, {50, 0, 250}, -500},                // behind and left
        {1.5707963f, {150, 0, 200}, 0},         // turned right: the point is ahead
        {1.5707963f, {100, 0, 250}, 1000},      // and +z now lies to the right
        {3.1415926f, {100, 0, 150}, 0},         // turned round: -z is behind
        {3.1415926f, {50, 0, 200}, 1000},
    };
    for (const auto& c : cases) {
        CameraClass::SetAngles(c.yaw, 0, 0);
        EXPECT_EQ(SoundFacade::PanFor(c.p), c.pan) << c.yaw << " " << c.p.x << " " << c.p.z;
    }
}

// Kind 17 has cue 1100 in all three columns, and the fixture writes that wave for nation 1, so any
// column drawn can play. One draw is spent even though the choice makes no difference.
TEST_F(Facade, RandomVoicesDrawOnceFromTheCueTable) {
    Vec3 p{100, 0, 190};
    for (int i = 0; i < 4; ++i) {
        device->ClearCalls();
        uint64_t draws = KitRandomDrawCount;
        now += 2000;
        int slot = SoundFacade::PlayRandomVoice(17, 1, p, false);
        EXPECT_EQ(KitRandomDrawCount, draws + 1);
        // Stops here if nothing started, since the slot number is built into the expected call
        // text below.
        ASSERT_GE(slot, 1);
        EXPECT_TRUE(Called("Play " + std::to_string(slot) + " " + std::to_string(slot) + " once")) << i;
    }
    // Cue kinds outside the table draw nothing and play nothing.
    for (int kind : {-1, 47, 1000}) {
        device->ClearCalls();
        uint64_t draws = KitRandomDrawCount;
        // Kind 47 is one past the last row read by the table test, so the range check has to come
        // before both the draw and the lookup.
        EXPECT_EQ(SoundFacade::PlayRandomVoice(kind, 1, p, false), -1) << kind;
        EXPECT_EQ(KitRandomDrawCount, draws);
        EXPECT_TRUE(device->Calls().empty());
    }
}

// Kinds with fewer than three recordings repeat an id to fill the row, as 44 holds 1116, 1117,
// 1116. Row 0 is all zeros, and id 0 has no file name, so it names nothing playable.
TEST_F(Facade, CueTableHoldsTheRecordedVariants) {
    const struct {
        int kind, a, b, c;
    } cases[] = {
        {0, 0, 0, 0},          {1, 1000, 1001, 1002}, {16, 1045, 1046, 1047}, {17, 1100, 1100, 1100},
        {20, 1103, 1103, 1103}, {21, 1104, 1105, 1106}, {29, 1128, 1129, 1130}, {30, 1131, 1131, 1131},
        {36, 1137, 1137, 1137}, {37, 1200, 1200, 1200}, {43, 1206, 1206, 1206}, {44, 1116, 1117, 1116},
        {45, 1119, 1120, 1119}, {46, 1125, 1125, 1125},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VoiceCueTable[c.kind][0], c.a) << c.kind;
        EXPECT_EQ(VoiceCueTable[c.kind][1], c.b) << c.kind;
        EXPECT_EQ(VoiceCueTable[c.kind][2], c.c) << c.kind;
    }
}

// With true as its last argument, UpdateSound recomputes volume and pan from the new point: 50
// units to the right gives 50 x -12 = -600 and pan 1000. With false it asks the device to stop the
// sound at the beat instead of cutting it off.
TEST_F(Facade, UpdateFollowsTheCameraAndStopsAtTheBeat) {
    int slot = SoundFacade::PlayVoice(5, Vec3{100, 0, 190}, true, true, 1);
    ASSERT_EQ(slot, 1);
    SoundFacade::UpdateSound(slot, Vec3{150, 0, 200}, true);
    EXPECT_EQ(device->PathVolume(1), -600);
    EXPECT_EQ(device->PathPan(1), 1000);
    SoundFacade::UpdateSound(slot, Vec3{150, 0, 200}, false);
    EXPECT_TRUE(Called("StopAtBeat 1"));
}

// On screen 13 the ambience option decides and the music flag has no say: ambience 1 plays with
// music off, while 2 and -1 stay silent with music on. On screen 10 the menu music plays even
// though ambience is 1.
TEST_F(Facade, ActivationRestartsAmbienceOrMenuMusic) {
    const struct {
        int screen, ambience;
        bool music;
        const char* played;  // from the music folder, or null
    } cases[] = {
        {13, 0, true, "birds.wav"},
        {13, 1, false, "amb_gunshotsnobirds(lower).wav"},
        {13, 2, true, nullptr},
        {13, -1, true, nullptr},
        {10, 1, true, "music0.wav"},
        {0, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        CurrentScreenId = c.screen;
        options_.ambience = c.ambience;
        options_.music = c.music;
        // Silences what the previous row started; otherwise a silent row would find that music
        // still playing.
        SoundFacade::OnDeactivate();
        EXPECT_FALSE(is_music_playing());
        // Created after the deactivation, so the log holds only what OnActivate writes.
        win::DebugOutputCapture log;
        SoundFacade::OnActivate();
        if (c.played) {
            EXPECT_NE(log.Text().find("Loading segment #0 with " + music_ + "\\" + c.played + "."), std::string::npos)
                << c.screen << " " << c.ambience;
            EXPECT_TRUE(is_music_playing());
        } else {
            EXPECT_EQ(log.Text().find("Loading segment"), std::string::npos) << c.screen << " " << c.ambience;
            EXPECT_FALSE(is_music_playing());
        }
    }
}

// Music and a looped sound are both running beforehand, so one call has to end both.
TEST_F(Facade, DeactivationStopsMusicAndSounds) {
    ASSERT_TRUE(play_music("music0.wav"));
    SoundFacade::PlayVoice(5, Vec3{100, 0, 190}, true, true, 1);
    SoundFacade::OnDeactivate();
    EXPECT_FALSE(is_music_playing());
    EXPECT_FALSE(SoundFacade::IsSoundPlaying(1));
}

}  // namespace
