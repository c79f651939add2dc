// The demo installation holds every sound the game names, each a valid
// PCM wave; the recipe tool makes loops that join without a click.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "tests/ui/game_dir.h"
#include "tools/lib/sound_recipe.h"
#include "win/paths.h"

namespace {

bool ReadsAsWave(const std::filesystem::path& path, audio::Wave* wave, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "missing";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return audio::ReadWave(bytes.data(), bytes.size(), wave, error);
}

// Through the game's own resolver, as the audio layer opens them.
std::filesystem::path Installed(const std::string& windowsPath) {
    return win::ResolvePath((GameDir() / "").string() + windowsPath);
}

TEST(DemoSounds, EveryNamedSoundIsAValidWave) {
    std::vector<std::string> files = {
        "Data\\Music\\music0.wav", "Data\\Music\\music1.wav", "Data\\Music\\birds.wav",
        "Data\\Music\\amb_gunshotsnobirds(lower).wav",
        "Data\\Effects\\highbeep.wav", "Data\\Effects\\quickstatic.wav",
    };
    for (char c = 'A'; c <= 'F'; ++c) files.push_back(std::string("Data\\Effects\\Click") + c + ".wav");
    // The weapons' impact and shot sounds in data/base, engines, armour, hand to hand.
    for (int id : {1, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                   40, 604, 605, 606, 607, 703, 704, 705, 801}) {
        char name[40];
        std::snprintf(name, sizeof name, "Data\\Effects\\Snd%03d.wav", id);
        files.push_back(name);
    }
    std::vector<int> voiceIds;
    for (int id = 1000; id <= 1047; ++id) voiceIds.push_back(id);
    for (int id = 1100; id <= 1137; ++id) voiceIds.push_back(id);
    for (int id = 1200; id <= 1206; ++id) voiceIds.push_back(id);
    for (const char* folder : {"Amr", "Brit", "Can", "Fr", "FrEng", "Ger", "GerEng"})
        for (int id : voiceIds)
            files.push_back(std::string("Data\\Effects\\\\Voice\\") + folder + "\\" + std::to_string(id) + ".wav");
    for (const std::string& f : files) {
        audio::Wave wave;
        std::string error;
        EXPECT_TRUE(ReadsAsWave(Installed(f), &wave, &error)) << f << ": " << error;
        EXPECT_GT(wave.samples.size(), 0u) << f;
    }
    // The menu theme needs a second "music*.wav" for the count.
    EXPECT_GE(win::FindFiles((GameDir() / "").string() + "Data\\Music\\music*.wav").size(), 2u);
}

int Sample(const audio::Wave& w, size_t i) {
    return static_cast<int16_t>(w.samples[2 * i] | w.samples[2 * i + 1] << 8);
}

TEST(DemoSounds, LoopsJoinWithoutAClick) {
    // A tone whose length is not a whole number of periods, and a noise
    // bed: both jump at the join unless the tail is folded back.
    const char* recipe =
        "sound a.wav 1.013 loop\n"
        "  tone sine 437 0.8 0 2.1 0 0\n"
        "end\n"
        "sound b.wav 1.013\n"
        "  tone sine 437 0.8 0 2.1 0 0\n"
        "end\n";
    std::vector<qova_sound::Sound> sounds;
    std::string error;
    ASSERT_TRUE(qova_sound::MakeSounds(recipe, &sounds, &error)) << error;
    ASSERT_EQ(sounds.size(), 2u);
    const audio::Wave& looped = sounds[0].wave;
    size_t n = looped.samples.size() / 2;
    EXPECT_EQ(n, 22337u);  // 1.013 s at 22050 Hz
    // Neighbouring samples of a 437 Hz sine at 80% differ by at most
    // about 2 pi 437 / 22050 of 26214.
    int step = std::abs(Sample(looped, n - 1) - Sample(looped, 0));
    EXPECT_LT(step, 3300);
    const audio::Wave& plain = sounds[1].wave;
    EXPECT_GT(std::abs(Sample(plain, n - 1) - Sample(plain, 0)), 3300);
}

TEST(DemoSounds, BadRecipesSayWhere) {
    const struct {
        const char* recipe;
        const char* error;
    } cases[] = {
        {"tone sine 440 1 0 1 0 0\n", "line 1: 'tone' outside a sound"},
        {"sound a.wav 1\n  tone hum 440 1 0 1 0 0\nend\n", "line 2: tone needs a wave"},
        {"sound a.wav 1\n  notes sine 1 0 0.25 0.1 H4\nend\n", "line 2: unknown note H4"},
        {"sound a.wav 1\n  noise 1 0 1 0 0 lp=-5\nend\n", "line 2: unknown or bad option"},
        {"sound a.wav 1\n", "line 1: sound without end"},
        {"sound a.wav 0\nend\n", "line 1: sound NAME SECONDS"},
    };
    for (const auto& c : cases) {
        std::vector<qova_sound::Sound> sounds;
        std::string error;
        EXPECT_FALSE(qova_sound::MakeSounds(c.recipe, &sounds, &error)) << c.recipe;
        EXPECT_EQ(error, c.error) << c.recipe;
    }
}

}  // namespace
