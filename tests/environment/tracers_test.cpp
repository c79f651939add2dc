// Tracers over a ramp written by qova-world, as a battle keeps them: speeds
// by kind, progress and arrival, the dirt they raise, the slots; and where
// the environment's controller draws the streak of the slots it is shown.
#include <gtest/gtest.h>

#include "battlefield/data_base.h"
#include "effects_world.h"
#include "environment/effect_pools.h"
#include "environment/environment.h"
#include "environment/tracers.h"
#include "simulation/tracers.h"

namespace {

using effects_test::RampHeight;

// The tracers the controller is shown.
const Tracers* g_shown = nullptr;

// Keeps a battle's tracers next to the environment's controller. The tests move the tracers
// themselves through Advance, and the controller looks at their slots when asked to count or draw.
class TracerTest : public effects_test::RampTest {
protected:
    void Dress() override {
        install_.Picture("textures/effects/Tracer0.bmp", 0xFF2010);
        install_.Picture("textures/effects/Tracer0Mask.bmp", 0xFFFFFF);
        install_.Picture("textures/effects/Tracer0_light_mg.bmp", 0x10FF20);
        install_.Picture("textures/effects/Tracer0Mask_light_mg.bmp", 0xFFFFFF);
    }
    void SetUp() override {
        RampTest::SetUp();
        // A skip or a fatal failure in the base's SetUp returns from that function alone, so it
        // has to be checked here before the environment's objects are used.
        if (IsSkipped() || HasFatalFailure()) return;
        controller_ = objects_.tracers;
        ASSERT_NE(controller_, nullptr);
        g_shown = &tracers_;
        // The lambda captures nothing, so it reaches the fixture's tracers through g_shown, and
        // gives null when there are none to show.
        TracerControllerClass::ShowFrom([] { return g_shown ? g_shown->Slots() : nullptr; });
    }
    void TearDown() override {
        // The controller is cut off from the slots before the base takes the environment down, and
        // before tracers_, a member of this fixture, is destroyed.
        TracerControllerClass::ShowFrom(nullptr);
        g_shown = nullptr;
        RampTest::TearDown();
        free_data_base_tables();
    }
    // Updates until the tracer lands; the number of updates.
    int Fly(int n, float seconds) {
        int updates = 0;
        // The limit of 1000 makes a tracer that does not land end in a failed expectation and not
        // in an endless loop.
        while (tracers_.Slot(n).active && updates < 1000) {
            tracers_.Advance(seconds, dirt_);
            ++updates;
        }
        return updates;
    }

    Tracers tracers_;
    DirtKickups dirt_;
    TracerControllerClass* controller_ = nullptr;
};

TEST_F(TracerTest, ATracerToItsOwnStartArrivesOnItsFirstUpdate) {
    const int n = tracers_.Add({30, 20, 40}, {30, 20, 40}, 0, 0, 0, false);
    // Query gives 4 for each tracer in flight: 4 here, 4 * 64 when all the slots are full.
    EXPECT_EQ(controller_->Query(), 4) << "shown in flight";
    tracers_.Advance(0.0667f, dirt_);
    EXPECT_EQ(controller_->Query(), 0);
    const TracerSlot& t = tracers_.Slot(n);
    EXPECT_EQ(t.active, 0);
    // The path has length 0, so progress cannot come from dividing by it; the tracer counts as
    // arrived, with progress 1 and a step of 0.
    EXPECT_EQ(t.progress, 1.0f);
    EXPECT_EQ(t.head.x, 30.0f);
    EXPECT_EQ(t.head.y, 20.0f);
    EXPECT_EQ(t.last_step, 0.0f);
    EXPECT_EQ(tracers_.ActiveCount(), 0);
}

TEST_F(TracerTest, KindsFourAndFiveFlyAtThirtyAndTwentyTheOthersAtSeventyFive) {
    // Indexed by kind, 0 to 14.
    const float speeds[] = {75, 75, 75, 75, 30, 20, 75, 75, 75, 75, 75, 75, 75, 75, 75};
    for (int kind = 0; kind <= 14; ++kind) {
        SCOPED_TRACE(kind);
        // Frees the slot of the previous kind, so one tracer flies at a time and the counts below
        // stay at 1 and 4.
        tracers_.StopAll();
        const int n = tracers_.Add({10, 20, 30}, {170, 20, 30}, 99, kind, 0, false);
        // A reference into the slot, so the values checked after each Advance are the current
        // ones.
        const TracerSlot& t = tracers_.Slot(n);
        EXPECT_EQ(t.speed, speeds[kind]);
        tracers_.Advance(0.5f, dirt_);
        EXPECT_EQ(t.progress, 0.0f) << "progress is measured before the front moves";
        EXPECT_FLOAT_EQ(t.head.x, 10 + 0.5f * speeds[kind]);
        EXPECT_FLOAT_EQ(t.last_step, 0.5f * speeds[kind]);
        tracers_.Advance(0.5f, dirt_);
        // The second update measures what the first one moved: kind 0 has gone 37.5 of 160,
        // progress 0.234375, while its front is already at 75. Kind 5 has 10 of 160, 0.0625.
        EXPECT_FLOAT_EQ(t.progress, 0.5f * speeds[kind] / 160);
        EXPECT_EQ(tracers_.ActiveCount(), 1);
        EXPECT_EQ(controller_->Query(), 4);
    }
}

TEST_F(TracerTest, ALandingTracerRaisesDirtTrailedByTheShotsFurtherRounds) {
    struct Case {
        const char* name;
        int rounds;
        bool dirt;
        // The further rounds after the first: four rounds give 3, one gives 0, and no weapon gives
        // 0 as well, not -1.
        int trail;
    };
    const Case cases[] = {
        {"four rounds a shot", 4, true, 3},
        {"one round a shot", 1, true, 0},
        {"no weapon", 0, true, 0},
        {"no dirt asked", 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the dirt slots so that this case's puff, if there is one, lands in slot 0.
        dirt_.StopAll();
        const int n = tracers_.Add({40, 30, 50}, {60, 5, 50}, 0, 7, c.rounds, c.dirt);
        EXPECT_GT(Fly(n, 0.1f), 1);
        const TracerSlot& t = tracers_.Slot(n);
        EXPECT_FLOAT_EQ(t.head.x, 60.0f);
        EXPECT_FLOAT_EQ(t.head.y, 5.0f);
        const DirtSlot& puff = dirt_.Slot(0);
        ASSERT_EQ(puff.active, c.dirt ? 1 : 0);
        // With no dirt asked for, slot 0 is idle and its other fields say nothing about this case.
        if (!c.dirt) continue;
        EXPECT_EQ(dirt_.Slot(1).active, 0);
        EXPECT_FLOAT_EQ(puff.position.x, 60.0f);
        // The puff takes x and z from the end of the path but its height from the ground there,
        // not the path's own end height of 5.
        EXPECT_FLOAT_EQ(puff.position.y, RampHeight(60));
        EXPECT_FLOAT_EQ(puff.position.z, 50.0f);
        EXPECT_EQ(puff.scale, 0.5f);
        EXPECT_EQ(puff.texture_row, 0);
        EXPECT_EQ(puff.frame_time, 0.030303f);
        EXPECT_EQ(puff.trail_interval, 0.25f);
        EXPECT_EQ(puff.trail_offset.x, 1.0f);
        EXPECT_EQ(puff.trail_offset.y, 0.0f);
        EXPECT_EQ(puff.trail_offset.z, 0.0f);
        EXPECT_EQ(puff.trail_count, c.trail);
    }
}

TEST_F(TracerTest, SlotsAreTheFirstFreeOrSlotZeroWhenAllFly) {
    for (int i = 0; i < Tracers::kSlots; ++i)
        ASSERT_EQ(tracers_.Add({10, 20, 30}, {170, 20, 30}, 0, 0, 0, false), i);
    // With no slot free, Add does not fail: it overwrites slot 0, whatever is flying there, and
    // returns 0.
    EXPECT_EQ(tracers_.Add({0, 20, 0}, {9, 20, 0}, 0, 5, 0, true), 0);
    EXPECT_EQ(tracers_.Slot(0).kind, 5);
    EXPECT_EQ(tracers_.Slot(0).impact_dirt, 1);
    EXPECT_EQ(tracers_.Slot(0).head.x, 0.0f);
    // Short enough that nothing lands: 0.75 at speed 75, and 0.2 of the 9 units that slot 0 now
    // has to go.
    tracers_.Advance(0.01f, dirt_);
    EXPECT_EQ(controller_->Query(), 4 * 64);
    // Slot 9 becomes the one gap, and the next Add must find it and not fall back on slot 0.
    tracers_.Stop(9);
    EXPECT_EQ(tracers_.Add({10, 20, 30}, {170, 20, 30}, 0, 0, 0, false), 9);
    tracers_.StopAll();
    tracers_.Advance(0.01f, dirt_);
    EXPECT_EQ(tracers_.ActiveCount(), 0);
}

// Where the world matrix of a draw takes a point of the streak mesh.
Vec3 Through(const gfx::RecordedDraw& draw, Vec3 p) {
    // Points are rows multiplied from the left, so the translation is in the matrix's fourth row.
    // Swapping the indices would turn the streak the wrong way.
    const gfx::Matrix& m = draw.state.transform[size_t(gfx::Transform::World)];
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TEST_F(TracerTest, TheStreakRunsAlongItsPathFromWhereItsKindPlacesIt) {
    struct Case {
        const char* name;
        int kind;
        Vec3 start, end;
        float seconds;
        Vec3 front, back;  // where the mesh's z 0 and z 28.8 are drawn
    };
    // Two updates: the second measures the first's step as progress.
    const Case cases[] = {
        // 37.5 a step of 80: progress 0.46875, front at 85, back 13.5 behind.
        {"kind 0 along +x, at its front", 0, {10, 20, 30}, {90, 20, 30}, 0.5f, {85, 20, 30}, {71.5f, 20, 30}},
        // 15 of 80: progress 0.1875, from the start forward by 5.4.
        {"kind 4 from its start", 4, {10, 20, 30}, {90, 20, 30}, 0.5f, {10, 20, 30}, {15.4f, 20, 30}},
        // 10 of 80: progress 0.125, from halfway to its front by half of 3.6.
        {"kind 5 from halfway", 5, {10, 20, 30}, {90, 20, 30}, 0.5f, {20, 20, 30}, {21.8f, 20, 30}},
        // Climbing along -z: 15 of 50, progress 0.3, the tail 8.64 behind, lower.
        {"kind 0 climbing", 0, {0, 0, 0}, {0, 30, -40}, 0.2f, {0, 18, -24}, {0, 12.816f, -17.088f}},
        // The same path turned: the tail runs back up toward the start.
        {"kind 0 falling", 0, {0, 30, -40}, {0, 0, 0}, 0.2f, {0, 12, -16}, {0, 17.184f, -22.912f}},
        // 6 of 50: progress 0.12; from its start up along its path, not down.
        {"kind 4 climbing", 4, {0, 0, 0}, {0, 30, -40}, 0.2f, {0, 0, 0}, {0, 2.0736f, -2.7648f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracers_.StopAll();
        tracers_.Add(c.start, c.end, 0, c.kind, 0, false);
        tracers_.Advance(c.seconds, dirt_);
        tracers_.Advance(c.seconds, dirt_);
        // Drops what was recorded before, so that the one draw expected below comes from this
        // Render.
        device_.ClearLog();
        // A copy, not a reference, as Render changes the live states while it draws and has to put
        // them back.
        const auto before = device_.State().render;
        controller_->Render();
        EXPECT_EQ(device_.State().render, before) << "the states come back";
        ASSERT_EQ(device_.Draws().size(), 1u);
        const gfx::RecordedDraw& draw = device_.Draws()[0];
        EXPECT_EQ(draw.indices.size(), 12u);
        EXPECT_EQ(draw.vertexCount, 8);
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
        // Source alpha with a destination factor of one adds the streak to the picture, so its
        // black parts leave the background as it is.
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::SrcBlend)], uint32_t(gfx::BlendSrcAlpha));
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendOne));
        // Seen from both sides, unlit, hiding nothing behind it.
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::Lighting)], 0u);
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::ZWriteEnable)], 0u);
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::CullMode)], uint32_t(gfx::CullNone));
        // The two ends of the mesh's z axis are enough to fix the streak's position, direction and
        // length. Its roll about that axis is not checked.
        for (auto [mesh, want] : {std::pair{Vec3{0, 0, 0}, c.front}, std::pair{Vec3{0, 0, 28.8f}, c.back}}) {
            const Vec3 got = Through(draw, mesh);
            EXPECT_NEAR(got.x, want.x, 1e-3f) << "mesh z " << mesh.z;
            EXPECT_NEAR(got.y, want.y, 1e-3f) << "mesh z " << mesh.z;
            EXPECT_NEAR(got.z, want.z, 1e-3f) << "mesh z " << mesh.z;
        }
    }
}

TEST_F(TracerTest, KindsPastTheTableDrawWithKindZerosTexture) {
    ASSERT_NE(controller_->KindTexture(0), nullptr);
    ASSERT_NE(controller_->KindTexture(13), nullptr);
    EXPECT_NE(controller_->KindTexture(13), controller_->KindTexture(0));
    // The slots are filled in this order and drawn in it, so draws 0 to 4 belong to kinds 0, 14,
    // 13, -1 and 1000. 13 has a texture of its own; the values on either side of the table fall
    // back to kind 0's.
    for (int kind : {0, 14, 13, -1, 1000})
        tracers_.Add({10, 20, 30}, {170, 20, 30}, 0, kind, 0, false);
    tracers_.Advance(0.1f, dirt_);
    device_.ClearLog();
    controller_->Render();
    // Fatal on a mismatch, because the lines below index draws 0 to 4.
    ASSERT_EQ(device_.Draws().size(), 5u);
    gfx::Texture* kindZero = device_.Draws()[0].state.texture[0];
    ASSERT_NE(kindZero, nullptr);
    EXPECT_EQ(device_.Draws()[1].state.texture[0], kindZero);
    EXPECT_NE(device_.Draws()[2].state.texture[0], kindZero);
    EXPECT_NE(device_.Draws()[2].state.texture[0], nullptr);
    EXPECT_EQ(device_.Draws()[3].state.texture[0], kindZero);
    EXPECT_EQ(device_.Draws()[4].state.texture[0], kindZero);
}

}  // namespace
