/*
 * Checks the pool of flying debris pieces: how a throw fills a slot, how updates age and scale the
 * piece, and when a throw fails. The fixture first writes small models and animations to a scratch
 * installation. Each test then builds its own pool from them and points the global TheDebris at
 * it, because the static Spawn and Update work through that pointer. Results are read back from
 * the slots by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "battlefield/debris.h"
#include "battlefield/flag_fixtures.h"
#include "kit/kit.h"
#include "win/message_box.h"

namespace {

// Debris kind n (1-5) has n boxes and an animation n seconds long, so a
// piece shows which model and animation it was thrown with.
class DebrisTest : public testing::Test {
protected:
    DebrisTest() : install_("debris") {
        for (int n = 1; n <= 5; ++n) {
            // File numbers start at 1 while Spawn counts from 0, so Spawn's model 2 is
            // exp_debree_03 with 3 boxes.
            std::string name = "exp_debree_0" + std::to_string(n);
            flag_test::WriteModel(install_.Flags() / (name + ".dff"), n);
            flag_test::WriteAnimation(install_.Flags() / (name + ".anm"), float(n));
        }
    }
    // The pool is a local of the test body and is gone by now, so the pointer must not carry over
    // into the next test.
    ~DebrisTest() override { TheDebris = nullptr; }

    static int Boxes(const DebrisClass::Piece& p) { return p.model.GetClump()->CountAtomics(); }
    static float Scale(const DebrisClass::Piece& p) {
        // A rotation keeps this axis at length 1, so its length is the scale alone.
        const kit::V3d& r = p.model.GetClump()->frame->modelling.right;
        return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    }
    int Active() const {
        int n = 0;
        for (int i = 0; i < DebrisClass::MaxPieces; ++i) n += TheDebris->Get(i).active;
        return n;
    }

    flag_test::ScratchInstallation install_;
};

}  // namespace

TEST_F(DebrisTest, AThrowPutsTheModelAtThePointWithItsAnimationFromTheStart) {
    DebrisClass debris;
    TheDebris = &debris;
    ASSERT_TRUE(DebrisClass::Spawn({10, 2, 30}, 12.0f, 2, 3));
    const DebrisClass::Piece& p = debris.Get(0);
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(Boxes(p), 3);
    EXPECT_EQ(p.model.GetPosition().x, 10);
    EXPECT_EQ(p.model.GetPosition().y, 2);
    EXPECT_EQ(p.model.GetPosition().z, 30);
    EXPECT_EQ(p.model.GetHeading(), 0);
    EXPECT_TRUE(p.model.InWorld());
    ASSERT_NE(p.animation, nullptr);
    EXPECT_EQ(p.animation->duration, 4.0f);
    ASSERT_NE(p.hierarchy, nullptr);
    EXPECT_EQ(p.hierarchy->time, 0.0f);
    EXPECT_EQ(p.size, 12.0f);
    EXPECT_EQ(p.elapsed, 0.0f);
    // The piece's life is 2.01 seconds, not the 4 seconds of its animation.
    EXPECT_EQ(p.duration, 2.01f);

    DebrisClass::Update(0.1f);
    EXPECT_NEAR(Scale(p), 1.5f, 1e-5f);  // 12 / 8
    EXPECT_NEAR(p.hierarchy->time, 0.1f, 1e-6f);
    EXPECT_NEAR(p.elapsed, 0.1f, 1e-6f);

    // The in-memory model serves the next throw too.
    ASSERT_TRUE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 2, 0));
    EXPECT_EQ(Boxes(debris.Get(1)), 3);
    EXPECT_EQ(debris.Get(1).animation->duration, 1.0f);
}

TEST_F(DebrisTest, APieceIsGoneOnceItsTwoSecondsAreUp) {
    DebrisClass debris;
    TheDebris = &debris;
    ASSERT_TRUE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 0, 0));
    ASSERT_TRUE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 1, 1));
    DebrisClass::Update(2.0f);
    DebrisClass::Update(0.005f);
    // 2.0 + 0.005 = 2.005 is still short of the 2.01 second life; the next 0.01 makes 2.015 and
    // passes it.
    EXPECT_EQ(Active(), 2);
    DebrisClass::Update(0.01f);
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(debris.Get(0).model.GetClump(), nullptr);
    EXPECT_EQ(debris.Get(0).animation, nullptr);
    // A freed slot takes the next throw, with its own model and animation.
    ASSERT_TRUE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 4, 4));
    EXPECT_EQ(Boxes(debris.Get(0)), 5);
    EXPECT_EQ(debris.Get(0).animation->duration, 5.0f);
}

TEST_F(DebrisTest, AThrowWithEverySlotBusyThrowsNothingButSucceeds) {
    DebrisClass debris;
    TheDebris = &debris;
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(DebrisClass::Spawn({float(i), 0, 0}, 8.0f, 0, 0));
    EXPECT_TRUE(DebrisClass::Spawn({99, 0, 0}, 8.0f, 1, 1));
    EXPECT_EQ(Active(), 30);
    // Each piece still stands at its own x, so the extra throw at 99 replaced none.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(debris.Get(i).model.GetPosition().x, float(i));
}

TEST_F(DebrisTest, ThrowsThatCannotBeMadeFail) {
    struct Case {
        // Both indices run from 0 to 4; the pairs put one index at a time outside that range.
        int model, animation;
    } cases[] = {{-1, 0}, {5, 0}, {0, -1}, {0, 5}, {1000000, 0}};
    DebrisClass debris;
    TheDebris = &debris;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.animation));
        EXPECT_FALSE(DebrisClass::Spawn({0, 0, 0}, 8.0f, c.model, c.animation));
    }
    EXPECT_EQ(Active(), 0);
    TheDebris = nullptr;
    EXPECT_FALSE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 0, 0));
    DebrisClass::Update(0.1f);
}

TEST_F(DebrisTest, MissingOrDamagedFilesLeaveTheirKindUnusable) {
    std::filesystem::remove(install_.Flags() / "exp_debree_02.dff");
    {
        std::ofstream junk(install_.Flags() / "exp_debree_03.anm", std::ios::binary | std::ios::trunc);
        junk << "not an animation";
    }
    {
        std::ofstream junk(install_.Flags() / "exp_debree_04.dff", std::ios::binary | std::ios::trunc);
        // The length is given because << would stop at the first zero byte, after one byte.
        junk.write("\x10\x00\x00\x00\xff\xff\xff\x7f", 8);  // a clump chunk claiming far more than there is
    }
    // The capture has to exist before the pool, whose construction raises the box for the missing
    // model. The two damaged files raise none.
    win::MessageBoxCapture boxes;
    DebrisClass debris;
    TheDebris = &debris;
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to open models\\vflags\\exp_debree_02.dff");
    // Each throw pairs one bad file with an intact partner of kind 0: model 1 is file 02,
    // animation 2 is file 03, model 3 is file 04.
    EXPECT_FALSE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 1, 0));
    EXPECT_FALSE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 0, 2));
    EXPECT_FALSE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 3, 0));
    EXPECT_EQ(Active(), 0);
    EXPECT_TRUE(DebrisClass::Spawn({0, 0, 0}, 8.0f, 0, 0));
}
