// The figures move their limbs: two screen-shots of the marching US squad
// of the march-then-contact battle 4 ticks apart differ where the men are
// and agree everywhere else; a rifleman's muzzle flashes on his fire frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kReach = 10;  // pixels round the cloth still counted as a man

// From behind the squad's start, looking north along its march.
constexpr const char* kBehindTheSquad = "120,4,-6,180,12";

// The frames after the two ticks, from one run of the battle.
std::vector<std::vector<uint8_t>> ShotsAt(int first, int second, const char* view = kBehindTheSquad) {
    GameRun run;
    std::vector<std::vector<uint8_t>> shots =
        BattleShots("march_then_contact.txt", view, {first, second}, "qova_unit_motion", &run);
    EXPECT_EQ(run.output.find("Load Anim Error"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    return shots;
}

TEST(FigureMotion, TheMarchingSquadMovesWhereTheMenAreAndNowhereElse) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::vector<std::vector<uint8_t>> shots = ShotsAt(kBattleBegun + 80, kBattleBegun + 84);
    const std::vector<uint8_t>&a = shots[0], &b = shots[1];
    ASSERT_EQ(a.size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(b.size(), a.size());
    // The men: cloth in either picture, widened by a margin.
    std::vector<uint8_t> men(size_t(kWidth) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
            if (!OliveCloth(&a[i]) && !OliveCloth(&b[i])) continue;
            for (int v = std::max(0, y - kReach); v <= std::min(kHeight - 1, y + kReach); ++v)
                for (int u = std::max(0, x - kReach); u <= std::min(kWidth - 1, x + kReach); ++u)
                    men[size_t(v) * kWidth + size_t(u)] = 1;
        }
    int inside = 0, outside = 0;
    for (size_t p = 0; p < men.size(); ++p) {
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[p * 4 + size_t(c)]) - int(b[p * 4 + size_t(c)])));
        if (most <= 40) continue;
        (men[p] ? inside : outside) += 1;
    }
    EXPECT_GT(inside, 200) << "the men moved";
    EXPECT_LT(outside, 100) << "nothing else did";
}

// The flash's yellow (255, 220, 90), lit or not; no face, cloth, grass or
// sky comes near it.
bool FlashYellow(const uint8_t* p) { return p[0] > 190 && p[1] > 150 && p[2] < 130 && p[0] - p[2] > 100; }

int FlashPixels(const std::vector<uint8_t>& pixels) {
    int n = 0;
    for (size_t p = 0; p + 3 < pixels.size(); p += 4) n += FlashYellow(&pixels[p]);
    return n;
}

// The squad halts at about (93.6, 88.2) and fires north after the march;
// its first rifleman to reach his fire frame does so at tick 955 of the
// game (the battle opened in deployment and started at turn 1): seen from
// the squad's front left, his muzzle shows the flash then and no muzzle
// on the tick before.
TEST(FigureMotion, ARiflemansMuzzleFlashesOnHisFireFrame) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    constexpr const char* kBesideTheRifleman = "96.6,11.2,92.23,323,8";
    const std::vector<std::vector<uint8_t>> shots = ShotsAt(954, 955, kBesideTheRifleman);
    const std::vector<uint8_t>&aiming = shots[0], &firing = shots[1];
    ASSERT_FALSE(aiming.empty());
    ASSERT_FALSE(firing.empty());
    EXPECT_EQ(FlashPixels(aiming), 0);
    EXPECT_GT(FlashPixels(firing), 20);
}

}  // namespace
