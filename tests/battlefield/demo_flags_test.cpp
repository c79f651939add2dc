// The demo installation's flag and debris models load and move as the
// battle needs them to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "battlefield/debris.h"
#include "demo_installation.h"
#include "environment/clump.h"
#include "kit/kit.h"
#include "win/message_box.h"

namespace {

// SetUp makes the built game folder current, so the relative model paths below resolve inside it.
// The box capture is a member, in place before the test body loads anything.
class BuiltFlags : public AtInstallation {
protected:
    BuiltFlags() : AtInstallation(GameDir()) {}
    ~BuiltFlags() override { TheDebris = nullptr; }
    win::MessageBoxCapture boxes_;
};

}  // namespace

TEST_F(BuiltFlags, EveryFlagWavesOnItsBones) {
    for (const char* name : {"vflag_00", "vflag_01", "vflag_10", "vflag_11", "vflag_20", "vflag_21"}) {
        SCOPED_TRACE(name);
        std::string file = std::string("models\\vflags\\") + name;
        ClumpWrapperClass model;
        ASSERT_TRUE(model.LoadClump((file + ".dff").c_str(), ClumpWrapperClass::NoParts));
        ASSERT_TRUE(model.LoadAnimation((file + ".anm").c_str()));
        kit::AnimHierarchy* bones = model.GetHierarchy();
        ASSERT_NE(bones, nullptr);
        ASSERT_GT(model.GetAnimation()->duration, 0.0f);
        // The cloth's last bone swings while the pole's stays.
        bones->SetTime(0);
        // Copies, so that the pose at time 0 is still there to compare after the next SetTime.
        kit::Keyframe pole = bones->Current().front(), tip = bones->Current().back();
        bones->SetTime(model.GetAnimation()->duration / 4);
        // A quaternion holds the sine of half the angle: from an unrotated start, 0.05 is a turn
        // of about 5.7 degrees about y.
        EXPECT_GT(std::abs(bones->Current().back().q.y - tip.q.y), 0.05f);
        EXPECT_EQ(bones->Current().front().q.y, pole.q.y);
        model.UnloadClump();
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(BuiltFlags, EveryDebrisKindThrowsWithEveryVariantAndLandsWithinTwoSeconds) {
    DebrisClass debris;
    TheDebris = &debris;
    EXPECT_TRUE(boxes_.Boxes().empty());
    for (int kind = 0; kind < DebrisClass::Kinds; ++kind)
        for (int variant = 0; variant < DebrisClass::Kinds; ++variant) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(variant));
            ASSERT_TRUE(DebrisClass::Spawn({0, 0, 0}, 8.0f, kind, variant));
            // No Update runs in this loop, so no slot is freed and the throws fill them in order:
            // with five kinds, kind 2 and variant 3 land in slot 2 * 5 + 3 = 13.
            const DebrisClass::Piece& p = debris.Get(kind * DebrisClass::Kinds + variant);
            ASSERT_NE(p.hierarchy, nullptr);
            kit::AnimHierarchy& bones = *p.hierarchy;
            bones.SetTime(0.5f);
            float highest = 0;
            for (const kit::Keyframe& k : bones.Current()) highest = std::max(highest, k.t.y);
            EXPECT_GT(highest, 1.0f) << "thrown up";
            // One bone above 1 was enough at half a second; now, just before the 2.01 second life
            // ends, each bone has to be down.
            bones.SetTime(2.0f);
            for (const kit::Keyframe& k : bones.Current()) EXPECT_LE(k.t.y, 0.001f) << "down again";
        }
    // One step of 2.1 passes the life of all the pieces at once.
    DebrisClass::Update(2.1f);
    for (int i = 0; i < DebrisClass::MaxPieces; ++i) EXPECT_EQ(debris.Get(i).active, 0);
}
