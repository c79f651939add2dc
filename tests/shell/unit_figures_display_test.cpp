// The soldier figures in the game: the US squad of the march-then-contact
// battle seen from behind its start shows its uniforms where the men stand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::string Script() {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/data/battles/march_then_contact.txt";
}

TEST(UnitFigures, TheSquadShowsItsUniformsOverTheGrass) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_unit_figures.png";
    std::remove(file.c_str());
    // From 11 units behind the squad's start at (120, 5), looking north
    // (along +z) and a little down, in deployment with the field cleared.
    const GameRun run = RunGame("QOVA_BATTLE=" + Script() + FieldClearingInput(20) +
                                " QOVA_VIEW=120,4,-6,180,12 QOVA_QUIT_AFTER_TICKS=33 QOVA_SCREENSHOT=32:" + file);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Load Anim Error"), std::string::npos) << run.output;
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // The men stand on the band across the middle of the picture; the sky
    // above shows no cloth.
    int men = 0, sky = 0;
    for (int y = 0; y < kHeight / 2 + 40; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool olive = OliveCloth(&pixels[(size_t(y) * kWidth + size_t(x)) * 4]);
            // The in-battle screen's toolbar stays in the corner.
            if (y <= 20 && x <= 80) continue;
            if (y < 200) sky += olive;
            else men += olive;
        }
    EXPECT_GT(men, 2000);
    EXPECT_EQ(sky, 0);
    std::remove(file.c_str());
}

}  // namespace
