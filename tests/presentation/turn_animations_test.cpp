// The three turn lengths read at start-up.
#include <cstdio>
#include <filesystem>

#include "battle/temp_installation.h"
#include "modelfiles/modelfiles.h"
#include "presentation/unit_models.h"
#include "simulation/unit_actions.h"

namespace {

// Checks that LoadTurnAnimDurations fills the global TurnAnimDurations from files under
// models/rifle in a temporary installation. Each test writes its files first, then calls the
// loader and compares the three entries.
class TurnAnimations : public TempInstallation {
protected:
    void SetUp() override {
        TempInstallation::SetUp();
        // -5 matches neither a length written below nor the 1.0 fallback, so an entry the loader
        // left untouched fails its check.
        for (float& t : TurnAnimDurations) t = -5.0f;
    }
    void TearDown() override {
        // The array outlives the fixture, so the sentinel and test lengths must not leak into
        // later tests.
        for (float& t : TurnAnimDurations) t = 1.0f;
        TempInstallation::TearDown();
    }
    void Write(const char* name, float duration) {
        std::filesystem::create_directories(install_.Path().string() + "/models/rifle");
        modelfiles::AnimationRecord a;
        a.duration = duration;
        // A failed ASSERT returns from this helper only; the calling test runs on, already marked
        // failed.
        ASSERT_TRUE(modelfiles::WriteAnimationRecordFile(install_.Path().string() + "/models/rifle/" + name, a));
    }
};

TEST_F(TurnAnimations, EachStanceTakesItsOwnFile) {
    Write("031.anm", 2.5f);
    Write("004.anm", 0.75f);
    Write("050.anm", 1.25f);
    LoadTurnAnimDurations();
    EXPECT_FLOAT_EQ(TurnAnimDurations[0], 2.5f);   // prone
    EXPECT_FLOAT_EQ(TurnAnimDurations[1], 0.75f);  // crouched
    EXPECT_FLOAT_EQ(TurnAnimDurations[2], 1.25f);  // standing
}

TEST_F(TurnAnimations, AMissingOrBrokenFileGivesOneSecond) {
    Write("031.anm", 2.5f);
    std::filesystem::create_directories(install_.Path().string() + "/models/rifle");
    FILE* f = std::fopen((install_.Path().string() + "/models/rifle/050.anm").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not an animation", f);
    std::fclose(f);
    // Here 004.anm is absent and 050.anm unreadable, yet 031.anm must still give 2.5.
    LoadTurnAnimDurations();
    EXPECT_FLOAT_EQ(TurnAnimDurations[0], 2.5f);
    EXPECT_FLOAT_EQ(TurnAnimDurations[1], 1.0f);
    EXPECT_FLOAT_EQ(TurnAnimDurations[2], 1.0f);
}

}  // namespace
