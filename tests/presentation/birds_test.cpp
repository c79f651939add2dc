// Birds over the ramp world (one 180 x 180 tile): the flock's draws from
// its own generator, never the lock-step ones, held birds, way points
// pulled onto the land, the next curve, the flock's limit and the flapping
// draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "environment/clump.h"
#include "environment/effects_world.h"
#include "gfx/recording_device.h"
#include "kit/spline.h"
#include "presentation/birds.h"

namespace {

// The C run-time generator as the game specifies it; the birds' own starts
// at 1, as the run time does before anything seeds it.
struct Crt {
    uint32_t state;
    int Next() {
        // The state steps first and then gives its number; unsigned arithmetic wraps at 32 bits,
        // as the sequence needs. From state 1 it becomes 2745024, whose upper half gives 41.
        state = state * 214013u + 2531011u;
        return int(state >> 16 & 0x7fff);
    }
};

class BirdsTest : public effects_test::RampTest {
protected:
    void SetUp() override {
        RampTest::SetUp();
        // A skip or failure in the base's SetUp only returns from it, so this one must stop as
        // well. animals_ then stays null, which TearDown may delete.
        if (IsSkipped() || HasFatalFailure()) return;
        SetEnvironmentCamera(90, 70, 90);
        SeedCrtRand(1234);
        SeedKitRand(1234);
        // Made after both seeds are set, so that any draw its constructor took from the shared
        // generators would show in ExpectLockStepUntouched.
        animals_ = new AnimalController;
    }
    void TearDown() override {
        delete animals_;
        RampTest::TearDown();
    }
    AnimalController* animals_ = nullptr;
};

// Birds are display only: the lock-step generators must not see them.
void ExpectLockStepUntouched() {
    EXPECT_EQ(RandDrawCount, 0u);
    EXPECT_EQ(CrtRandState(), 1234u);
    EXPECT_EQ(KitRandomDrawCount, 0u);
}

TEST_F(BirdsTest, FortyEightBirdsAreBornFromNinetySixDrawsTheirZBeforeTheirX) {
    ExpectLockStepUntouched();
    EXPECT_EQ(animals_->Generator().DrawCount(), 96u);
    ASSERT_EQ(animals_->BirdCount(), 48);
    Crt crt{1};
    for (int i = 0; i < 48; ++i) {
        // The order of these two lines is the point of the test: the first two numbers, 41 and
        // 18467, put bird 0 at z 41 and x 67. Swapped, every bird would be mirrored.
        const float z = float(crt.Next() % 800);
        const float x = float(crt.Next() % 800);
        const Bird& b = animals_->GetBird(i);
        EXPECT_EQ(b.curvePoint.x, x) << i;
        EXPECT_EQ(b.curvePoint.y, 50.0f) << i;
        EXPECT_EQ(b.curvePoint.z, z) << i;
        EXPECT_EQ(b.world.m[3][0], x) << i;
        EXPECT_EQ(b.world.m[3][2], z) << i;
        EXPECT_EQ(b.aimPoint.x, 90.0f) << i;
        EXPECT_EQ(b.curve, nullptr) << i;
    }
    EXPECT_EQ(animals_->Updateable::Priority(), 8);
    EXPECT_EQ(animals_->Renderable::Priority(), 8);
    EXPECT_STREQ(animals_->Renderable::Name(), "Animals");
}

TEST_F(BirdsTest, HeldBirdsKeepTheirPlaceAndDrawNothingFromTheGenerator) {
    // Static because the check is a lambda that captures nothing and could not reach an ordinary
    // local.
    static bool held = true;
    SetClumpHoldCheck([] { return held; });
    const uint64_t draws = animals_->Generator().DrawCount();
    animals_->Update(1.0f);
    EXPECT_EQ(animals_->Generator().DrawCount(), draws);
    for (int i = 0; i < animals_->BirdCount(); ++i) {
        EXPECT_EQ(animals_->GetBird(i).wingPhase, 0.0f);
        EXPECT_EQ(animals_->GetBird(i).curve, nullptr);
    }
    // Still drawn while held.
    animals_->Render();
    EXPECT_EQ(device_.Draws().size(), 48u);
}

TEST_F(BirdsTest, WayPointsOffTheLandArePulledToItsEdgeAndFlownTo) {
    Bird& b = animals_->GetBird(0);
    // So far out that even three steps of 50 on each axis only reach -150, so every new point has
    // to be pulled back to the corner.
    b.curvePoint = {-300, 50, -300};
    const uint64_t draws = animals_->Generator().DrawCount();
    b.Update(0.25f);
    // Three offsets for each of three points, then three heights.
    EXPECT_EQ(animals_->Generator().DrawCount() - draws, 12u);
    ExpectLockStepUntouched();
    EXPECT_NEAR(b.wingPhase, 0.25f * 6.2831855f, 1e-6f);
    // A bird without a curve spends this update choosing one; it moves along it from the next
    // update on.
    EXPECT_EQ(b.progress, 0.0f);
    // Only the new way points are pulled in. The curve still starts where the bird is, off the
    // land.
    EXPECT_EQ(b.controlPoints[0].x, -300.0f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(b.controlPoints[i].x, 0.0f) << i;
        EXPECT_EQ(b.controlPoints[i].z, 0.0f) << i;
        // The ground at the corner is 10: 30 to 40 above it.
        EXPECT_GE(b.controlPoints[i].y, 40.0f) << i;
        EXPECT_LT(b.controlPoints[i].y, 50.0f) << i;
    }
    ASSERT_NE(b.curve, nullptr);
    ASSERT_EQ(b.curve->points.size(), 4u);
    EXPECT_EQ(b.curve->points[3].y, b.controlPoints[3].y);
    // A point far inside stays where the offsets put it.
    Bird& inside = animals_->GetBird(1);
    inside.curvePoint = {90, 50, 90};
    inside.Update(0.25f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_GT(inside.controlPoints[i].x, 0.0f) << i;
        EXPECT_LT(inside.controlPoints[i].x, 180.0f) << i;
        // The longest step is 50 along both axes at once, about 70.7, with a little room for
        // rounding.
        EXPECT_LE(std::hypot(inside.controlPoints[i].x - inside.controlPoints[i - 1].x,
                             inside.controlPoints[i].z - inside.controlPoints[i - 1].z),
                  50.0f * std::sqrt(2.0f) + 1e-3f)
            << i;
    }
}

TEST_F(BirdsTest, AtTheCurvesEndANewCurveStartsFromTheBirdsPoint) {
    Bird& b = animals_->GetBird(0);
    b.curvePoint = {90, 50, 90};
    // No time passes, so this only gives the bird its curve.
    b.Update(0.0f);
    ASSERT_NE(b.curve, nullptr);
    b.Update(1.0f);  // along the curve
    // Progress grows by 0.02 a second, so a whole curve takes about fifty seconds.
    EXPECT_NEAR(b.progress, 0.02f, 1e-6f);
    const kit::V3d along = b.curve->Point(0.02f);
    EXPECT_EQ(b.curvePoint.x, along.x);
    EXPECT_EQ(b.world.m[3][1], along.y);

    b.progress = 0.985f;
    // Read before the update, which replaces the curve. A second more would bring progress to
    // 1.005, but the bird stops at 0.99 and the next curve starts from there without a jump.
    const kit::V3d end = b.curve->Point(0.99f);
    const uint64_t draws = animals_->Generator().DrawCount();
    b.Update(1.0f);
    EXPECT_EQ(animals_->Generator().DrawCount() - draws, 12u);
    ExpectLockStepUntouched();
    EXPECT_EQ(b.progress, 0.0f);
    EXPECT_EQ(b.curvePoint.x, end.x);
    EXPECT_EQ(b.curvePoint.y, end.y);
    EXPECT_EQ(b.curvePoint.z, end.z);
    EXPECT_EQ(b.controlPoints[0].x, end.x);
    EXPECT_EQ(b.curve->points[0].z, end.z);
}

TEST_F(BirdsTest, TheFlockStopsAtAHundredAndFifty) {
    int count = 0;
    // The 48 birds from the start and these 102 make exactly 150; AddBird returns the size of the
    // flock.
    for (int i = 0; i < 102; ++i) count = animals_->AddBird(0, {1, 50, 1}, {0, 0, 0});
    EXPECT_EQ(count, 150);
    // A refused bird leaves the count alone and overwrites nobody: the last one keeps x 1, not 2.
    EXPECT_EQ(animals_->AddBird(0, {2, 50, 2}, {0, 0, 0}), 150);
    EXPECT_EQ(animals_->GetBird(149).curvePoint.x, 1.0f);
}

TEST_F(BirdsTest, EachBirdIsDrawnWithItsWingsRaisedByItsPhaseWithoutCulling) {
    // The sine is positive at 1 and negative at 4, so one bird has its wings up and the other
    // down.
    animals_->GetBird(0).wingPhase = 1.0f;
    animals_->GetBird(1).wingPhase = 4.0f;
    device_.SetRenderState(gfx::RenderState::CullMode, gfx::CullCCW);
    animals_->Render();
    ASSERT_EQ(device_.Draws().size(), 48u);
    for (int i = 0; i < 2; ++i) {
        const gfx::RecordedDraw& draw = device_.Draws()[size_t(i)];
        EXPECT_EQ(draw.vertexCount, 9);
        EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 5, 6, 2, 4, 3, 1, 8, 7}));
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::CullMode)], uint32_t(gfx::CullNone));
        float tip[8];
        // A vertex is eight floats: the position comes first and the texture coordinates are the
        // last two.
        std::memcpy(tip, draw.vertices.data(), sizeof tip);
        const float want = std::sin(i == 0 ? 1.0f : 4.0f) * 0.3f;
        EXPECT_FLOAT_EQ(tip[1], want);
        EXPECT_EQ(tip[0], -0.5f);
        EXPECT_FLOAT_EQ(tip[7], 0.5f);  // v = (0 + 0.2) x 2.5
        std::memcpy(tip, draw.vertices.data() + 2 * sizeof tip, sizeof tip);
        EXPECT_FLOAT_EQ(tip[6], 0.5f);  // the head: u = 0 + 0.5
        EXPECT_EQ(tip[7], 0.0f);
    }
    // Drawing leaves culling at CullCW, a fixed value, and does not bring back the CullCCW set
    // above.
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::CullMode), uint32_t(gfx::CullCW));
}

}  // namespace
