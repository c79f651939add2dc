/*
 * Gives each test a closed audio layer whose device and time it controls. SetUp puts in the clock
 * and the device factory before anything can open; the test then writes its waves, calls Open and
 * moves the clock by hand.
 */
#pragma once
// The audio layer over the recording device on a fake clock, with music and
// effects folders of generated waves in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "audio/audio.h"
#include "services/audio.h"
#include "support/recording_audio.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/file_writer.h"

class AudioFixture : public ::testing::Test, public RecordingAudio {
protected:
    void SetUp() override {
        now = 100000;
        device = nullptr;
        win::SetTimeSourceForTest(&Now);
        SetAudioDeviceFactoryForTest(&MakeDevice);
        root_ = std::filesystem::temp_directory_path() /
                ("qova_audio_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        music_ = (root_ / "Music").string();
        effects_ = (root_ / "Effects").string();
        std::filesystem::create_directories(music_);
        std::filesystem::create_directories(effects_ + "/Voice/Brit");
    }

    void TearDown() override {
        // Closes while the fake device and clock are still in place. The result is ignored, as a
        // test may have closed already or never opened.
        close_audio();
        SetAudioDeviceFactoryForTest(nullptr);
        win::SetTimeSourceForTest(nullptr);
        std::filesystem::remove_all(root_);
    }

    // A 16-bit mono wave of the given length.
    static void WriteWave(const std::string& path, int ms) {
        audio::Wave w;
        w.sampleRate = 8000;
        // Two zero bytes a sample: 100 ms gives 800 samples, 1600 bytes of silence.
        w.samples.assign(static_cast<size_t>(8000 * ms / 1000) * 2, 0);
        std::vector<uint8_t> bytes = audio::EncodeWave(w);
        ASSERT_TRUE(win::WriteFileSafely(path, bytes.data(), bytes.size()));
    }

    // The count covers music and positional slots together: 24 leaves 23 positional ones, and the
    // six interface slots come on top.
    bool Open(int channels = 24) {
        return open_audio(0, channels, music_.c_str(), effects_.c_str(), nullptr, true);
    }

    std::filesystem::path root_;
    std::string music_, effects_;
};
