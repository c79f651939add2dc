#pragma once
// The group fixture's battle, running, with the game's display seam and the
// audio layer open on the recording device: every voice file the battle asks
// for is written to the debug output, which the tests read back as (nation
// folder, sound id).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "group_fixture.h"
#include "services/audio.h"
#include "shell/display_seam.h"
#include "support/recording_display.h"
#include "view/camera.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/file_writer.h"

struct PlayedVoice {
    std::string folder;
    int id = 0;
    bool operator==(const PlayedVoice&) const = default;
};

// The voice files named by the "Loading segment" lines of the audio log.
inline std::vector<PlayedVoice> VoicesIn(const std::string& log) {
    std::vector<PlayedVoice> played;
    const std::string loading = "Loading segment", mark = "\\Voice\\";
    for (size_t line = log.find(loading); line != std::string::npos; line = log.find(loading, line + 1)) {
        const size_t end = log.find('\n', line);
        const size_t at = log.find(mark, line);
        if (at == std::string::npos || at > end) continue;
        const size_t folder_end = log.find('\\', at + mark.size());
        const size_t dot = log.find(".wav", folder_end);
        if (folder_end == std::string::npos || dot == std::string::npos || dot > end) continue;
        played.push_back({log.substr(at + mark.size(), folder_end - at - mark.size()),
                          std::stoi(log.substr(folder_end + 1, dot - folder_end - 1))});
    }
    return played;
}

class MessageFixture : public GroupFixture {
protected:
    static inline int64_t now = 0;
    static int64_t Now() { return now; }
    static std::unique_ptr<audio::Device> MakeDevice() { return std::make_unique<audio::RecordingDevice>(&Now); }

    void SetUp() override {
        GroupFixture::SetUp();
        now = 100000;
        win::SetTimeSourceForTest(&Now);
        SetAudioDeviceFactoryForTest(&MakeDevice);
        root_ = std::filesystem::temp_directory_path() /
                ("qova_messages_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Music");
        std::filesystem::create_directories(root_ / "Effects");
        audio::Wave w;
        w.sampleRate = 8000;
        w.samples.assign(800, 0);
        const std::vector<uint8_t> bytes = audio::EncodeWave(w);
        ASSERT_TRUE(win::WriteFileSafely((root_ / "Music" / "music0.wav").string(), bytes.data(), bytes.size()));
        ASSERT_TRUE(open_audio(0, 24, (root_ / "Music").string().c_str(), (root_ / "Effects").string().c_str(),
                               nullptr, true));
        CameraClass::SetPosition(0, 0, 0);
        const Vec3 eye = CameraClass::GetPosition();
        ASSERT_LE(std::max(std::abs(eye.x), std::abs(eye.z)), 400.0f) << "voices at the origin must be heard";
        battle->running = true;
    }

    void TearDown() override {
        close_audio();
        SetAudioDeviceFactoryForTest(nullptr);
        win::SetTimeSourceForTest(nullptr);
        std::filesystem::remove_all(root_);
        GroupFixture::TearDown();
    }

    // A group of the battle with a type name from the fixture's types.
    full_group& NewGroup(int type_row, int side, int army) {
        full_group& g = *group_table[battle->new_group()];
        g.type_row = type_row;
        g.side = side;
        g.army_code = army;
        g.centre = {1, 0, 1};
        return g;
    }

    std::filesystem::path root_;
    DisplaySeamScope display_{&TheGameDisplaySeam};
};
