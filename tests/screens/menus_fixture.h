#pragma once
// The main menu and the options screen over the screens' rig: an options
// record, the audio layer on the recording device with a music folder of
// generated waves, the gadgets' sounds and the texts drawn recorded, and
// an installation folder of links to the build's, so that the options
// file the screens save lands in the test's own folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "audio/audio.h"
#include "shell/app_settings.h"
#include "support/recording_audio.h"
#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "services/audio.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screens_rig.h"
#include "ui/drawing.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

class MenusTest : public ScreensTest, public RecordingAudio {
protected:
    // device names the audio device; the rig's drawing device of that name stays hidden.
    using RecordingAudio::device;

    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(install.Ok());
        LinkDemoInstallation(install.Path());
        setenv("QOVA_INSTALL_PATH", install.Path().c_str(), 1);
        win::ClearPathCache();
        TheOptions = &options;
        AppSettings.quit = 0;
        // The screens behind the menu open as in the game: the scenario
        // selection reads the demo battles, which name their groups by type.
        load_data_bases();

        now = 100000;
        win::SetTimeSourceForTest(&Now);
        SetAudioDeviceFactoryForTest(&MakeDevice);
        const std::filesystem::path music = sounds.Path() / "Music", effects = sounds.Path() / "Effects";
        std::filesystem::create_directories(music);
        std::filesystem::create_directories(effects);
        WriteWave((music / "music0.wav").string());
        WriteWave((music / "birds.wav").string());
        ASSERT_TRUE(open_audio(0, 24, music.c_str(), effects.c_str(), nullptr, true));
        musicFolder = music.string();

        Sounds().clear();
        ListSounds2DForTest(&Sounds());
        Texts().clear();
        QV_UI::SetTextRecorder(&RecordText);
    }
    void TearDown() override {
        QV_UI::SetTextRecorder(nullptr);
        ListSounds2DForTest(nullptr);
        stack->CloseAllWindows();
        close_audio();
        SetAudioDeviceFactoryForTest(nullptr);
        win::SetTimeSourceForTest(nullptr);
        destroy_battle();
        QV_GameSystem::SetCurrentCampaign(nullptr);
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
        free_data_base_tables();
        TheOptions = nullptr;
        AppSettings.quit = 0;
        ScreensTest::TearDown();
    }

    // The fake clock moves with the ticks, so the music's grace time runs.
    void Tick() override {
        now += 67;
        ScreensTest::Tick();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }
    // Pushed, and ticked until its fade-in is over.
    void Enter(GameWindowClass& screen) {
        stack->PushWindow(&screen, 0);
        for (int i = 0; i < 20 && screen.IsFading(); ++i) Tick();
        ASSERT_FALSE(screen.IsFading());
    }
    GameWindowClass* Top() { return stack->GetWindowCount() ? stack->GetWindow(stack->GetWindowCount() - 1) : nullptr; }

    // The options file the screens saved, read back as the game reads it.
    QV_AI::AIOptionsC Saved() {
        QV_AI::AIOptionsC saved;
        saved.draw_distance = -1.0f;
        saved.Load();
        return saved;
    }
    bool OptionsFileSaved() { return std::filesystem::exists(install.Path() / "options.sav"); }

    // A new segment on the music slot since the last clear ("Play 0 0 looped").
    bool MusicStarted() { return Called("Play 0 0 looped"); }

    // A looped tune of half a second, 16-bit mono.
    static void WriteWave(const std::string& path) {
        audio::Wave w;
        w.sampleRate = 8000;
        w.samples.assign(8000, 0);
        std::vector<uint8_t> bytes = audio::EncodeWave(w);
        ASSERT_TRUE(win::WriteFileSafely(path, bytes.data(), bytes.size()));
    }

    static std::vector<std::string>& Sounds() {
        static std::vector<std::string> sounds;
        return sounds;
    }
    static std::vector<QV_UI::DrawnText>& Texts() {
        static std::vector<QV_UI::DrawnText> texts;
        return texts;
    }
    static void RecordText(const QV_UI::DrawnText& drawn) { Texts().push_back(drawn); }

    TempFolder install;
    TempFolder sounds;
    std::string musicFolder;
    QV_AI::AIOptionsC options;
};
