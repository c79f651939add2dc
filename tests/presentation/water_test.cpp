// The animated water over a ramp world on the recording device: which
// models are water, the frames each draw shows, the turn and height of
// each instance, the states it leaves as it found them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/texture.h"
#include "environment/effects_world.h"
#include "environment/static_models.h"
#include "gfx/recording_device.h"
#include "presentation/water.h"

namespace {

// Registers water models through AddWaterModel, draws them with WaterAnimClass::Render and reads
// the outcome from the recording device's log and the kind records. AddWaterModel takes nothing
// unless a WaterAnimClass exists, so the fixture makes one before each test. The frame number, the
// divider and the water level are globals that outlive a test, so the fixture puts them back
// afterwards.
class WaterTest : public effects_test::RampTest {
protected:
    // A picture is named by kind and then frame, so water_1_00 serves 80_80water.DFF, which is
    // kind 1. No model is made for water_9.DFF, and one test relies on that.
    void Dress() override {
        for (const char* model : {"pegasus_water.DFF", "80_80water.DFF", "water_5.DFF", "water_7.DFF", "water_8.DFF"})
            ASSERT_TRUE(install_.Model(std::string("models/pellams_objects/") + model, "4,0.1,4", "plain"));
        // Kind 0 has four frames, kind 5 one; kind 7 has none and kind 8
        // lacks its frame 00.
        for (const char* frame : {"water_0_00", "water_0_01", "water_0_02", "water_0_03", "water_5_00", "water_1_00",
                                  "water_8_01"})
            install_.Picture(std::string("textures/Water/") + frame + ".bmp", 0x204060);
    }
    void SetUp() override {
        RampTest::SetUp();
        // A skip or fatal failure in the base's SetUp returns only from that function, so it has
        // to be asked for here. water_ then stays null, which TearDown may delete.
        if (IsSkipped() || HasFatalFailure()) return;
        WaterFrameNumber = 100;
        WaterFrameDivider = 2;
        water_ = new WaterAnimClass;
    }
    void TearDown() override {
        delete water_;
        WaterFrameNumber = 100;
        WaterFrameDivider = 2;
        WaterLevel = 0;
        RampTest::TearDown();
    }
    // The frame of kind k each recorded draw showed (-1: another texture).
    std::vector<int> FramesDrawn(int k) const {
        std::vector<int> frames;
        const WaterKind& kind = GetWaterKind(k);
        for (const gfx::RecordedDraw& draw : device_.Draws()) {
            // Each draw gives one entry, and a foreign texture stays in the list as -1, so a wrong
            // draw cannot hide by shortening the list.
            int shown = -1;
            for (int f = 0; f < kind.textureCount; ++f)
                if (kind.textures[f] && draw.state.texture[0] == kind.textures[f]->GetSurface()) shown = f;
            frames.push_back(shown);
        }
        return frames;
    }

    WaterAnimClass* water_ = nullptr;
};

TEST_F(WaterTest, TheWaterDrawsAndUpdatesFirst) {
    // The qualified calls ask each base for its own priority and name, since the object is
    // registered under both roles.
    EXPECT_EQ(water_->Renderable::Priority(), -899);
    EXPECT_EQ(water_->Updateable::Priority(), -899);
    EXPECT_STREQ(water_->Renderable::Name(), "WaterAnim");
    EXPECT_STREQ(water_->Updateable::Name(), "WaterAnim");
}

TEST_F(WaterTest, KindsGoByNameInAnyCaseAndOnlyTheThirtyNamedOnesAreWater) {
    struct Case {
        const char* name;
        bool water;
        int kind;
    };
    // The whole name has to match, apart from case: a leading zero or a suffix is refused.
    // water_1.DFF is refused too, although kind 1 exists, because that kind goes by
    // 80_80water.DFF.
    const Case cases[] = {
        {"water_5.dff", true, 5},         {"WATER_5.Dff", true, 5},  {"Pegasus_Water.dff", true, 0},
        {"80_80WATER.DFF", true, 1},      {"water_30.DFF", false, -1}, {"water_1.DFF", false, -1},
        {"water_5.DFF.bak", false, -1},   {"fence_01.dff", false, -1}, {"water_05.DFF", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddWaterModel(c.name, 10, 20, 30, 0), c.water);
        // Refused names carry kind -1, which must not reach GetWaterKind.
        if (c.water) { EXPECT_EQ(GetWaterKind(c.kind).kindIndex, c.kind); }
    }
    // Both spellings of water_5 land in the same kind, hence 2 instances. The kinds in use are 0,
    // 1 and 5.
    EXPECT_EQ(GetWaterKind(5).instanceCount, 2);
    EXPECT_EQ(WaterKindsInUse(), 3);
}

TEST_F(WaterTest, TwoInstancesShowEachFrameForTwoDrawsAndAfterDividerOneForOne) {
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 10, 20, 30, 0));
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 50, 20, 30, 0));
    ASSERT_EQ(GetWaterKind(0).textureCount, 4);
    // The frame advances by draws, not by calls of Render: 4 calls with 2 instances make 8 draws,
    // and the divider of 2 gives each of the 4 frames two of them.
    for (int frame = 0; frame < 4; ++frame) water_->Render();
    EXPECT_EQ(FramesDrawn(0), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));

    device_.ClearLog();
    WaterFrameDivider = 1;
    for (int frame = 0; frame < 3; ++frame) water_->Render();
    // With a divider of 1 the two instances within one Render show different frames. The count had
    // come round after 8 draws, so this starts at frame 0.
    EXPECT_EQ(FramesDrawn(0), (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST_F(WaterTest, ASmallerDividerNeverShowsAFramePastTheLast) {
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 10, 20, 30, 0));
    // Seven draws at divider 2 show 0, 0, 1, 1, 2, 2, 3. Dividing that same count by 1 would ask
    // for frame 7 of 4, so the next draw has to start over at 0.
    for (int draw = 0; draw < 7; ++draw) water_->Render();  // frame 3, second draw next
    device_.ClearLog();
    WaterFrameDivider = 1;
    water_->Render();
    water_->Render();
    EXPECT_EQ(FramesDrawn(0), (std::vector<int>{0, 1}));
}

TEST_F(WaterTest, TheFrameNumberBoundsTheFramesRead) {
    // Set before the model is added, because adding it reads the frames: of the four pictures
    // present only two are taken.
    WaterFrameNumber = 2;
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 10, 20, 30, 0));
    EXPECT_EQ(GetWaterKind(0).textureCount, 2);
}

TEST_F(WaterTest, AKindWithoutFrameZeroIsNoWaterAndKeepsNoMesh) {
    for (const char* name : {"water_7.DFF", "water_8.DFF"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AddWaterModel(name, 10, 20, 30, 0));
        // The character after "water_" is the kind's digit, so '7' - '0' gives 7. This works for
        // single digits only.
        const WaterKind& kind = GetWaterKind(name[6] - '0');
        EXPECT_EQ(kind.used, 0);
        // The model file itself exists for both names, so this shows that a kind refused for its
        // textures holds no mesh either.
        EXPECT_EQ(kind.mesh, nullptr);
        EXPECT_EQ(kind.instanceCount, 0);
    }
    EXPECT_EQ(WaterKindsInUse(), 0);
}

TEST_F(WaterTest, AModelThatCannotBeReadIsStillWaterButDrawsNothing) {
    // True here means only that the name is a water name; used stays 0. A caller cannot take the
    // result as proof that something will be drawn.
    EXPECT_TRUE(AddWaterModel("water_9.DFF", 10, 20, 30, 0));
    EXPECT_EQ(GetWaterKind(9).used, 0);
    water_->Render();
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(WaterTest, ATwentyFirstInstanceIsLeftToTheScenery) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(AddWaterModel("water_5.DFF", float(i), 20, 30, 0)) << i;
    // The limit of 20 counts instances of one kind, and a refused one leaves the count as it was.
    EXPECT_FALSE(AddWaterModel("water_5.DFF", 99, 20, 30, 0));
    EXPECT_EQ(GetWaterKind(5).instanceCount, 20);
}

TEST_F(WaterTest, AfterTheResetAKindStartsAgainFromItsModel) {
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 10, 20, 30, 0));
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 50, 20, 30, 0));
    ResetWaterKinds();
    EXPECT_EQ(GetWaterKind(0).used, 0);
    EXPECT_EQ(WaterKindsInUse(), 0);
    water_->Render();
    EXPECT_TRUE(device_.Draws().empty());
    // Without the reset this would be the third instance; a count of 1 shows that the earlier two
    // are gone.
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 70, 20, 30, 0));
    EXPECT_EQ(GetWaterKind(0).instanceCount, 1);
    EXPECT_EQ(GetWaterKind(0).textureCount, 4);
    EXPECT_EQ(WaterKindsInUse(), 1);
    water_->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    // Row 3 of the world matrix holds the position, so 70 tells the new instance from the old ones
    // at 10 and 50.
    EXPECT_EQ(device_.Draws()[0].state.transform[size_t(gfx::Transform::World)].m[3][0], 70.0f);
}

TEST_F(WaterTest, WithoutTheWaterObjectNothingIsWater) {
    delete water_;
    // Cleared so that TearDown does not delete the object a second time.
    water_ = nullptr;
    EXPECT_FALSE(AddWaterModel("pegasus_water.DFF", 10, 20, 30, 0));
}

TEST_F(WaterTest, EachInstanceIsTurnedByItsHeadingPlusAHalfTurnAndRaisedByATenth) {
    struct Case {
        float heading;     // radians, as the world file holds it
        float right[3];    // the first row of the drawn turn
    };
    // Heading pi/2 is 90 + 180 = 270 degrees about y: x goes to +z.
    const Case cases[] = {{1.5707964f, {0, 0, 1}}, {0, {-1, 0, 0}}, {3.1415927f, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // A fresh object drops the instance of the case before, so the single draw expected below
        // belongs to this case.
        delete water_;
        water_ = new WaterAnimClass;
        device_.ClearLog();
        ASSERT_TRUE(AddWaterModel("water_5.DFF", 40, 12.5f, 60, c.heading));
        water_->Render();
        ASSERT_EQ(device_.Draws().size(), 1u);
        const gfx::Matrix& m = device_.Draws()[0].state.transform[size_t(gfx::Transform::World)];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.m[0][i], c.right[i], 1e-5f) << i;
        EXPECT_NEAR(m.m[3][0], 40.0f, 1e-5f);
        EXPECT_NEAR(m.m[3][1], 12.6f, 1e-5f);
        EXPECT_NEAR(m.m[3][2], 60.0f, 1e-5f);
        // The camera's ground over water is the height drawn.
        EXPECT_NEAR(WaterLevel, 12.6f, 1e-5f);
    }
}

TEST_F(WaterTest, TheLevelIsTheLastInstanceRecorded) {
    ASSERT_TRUE(AddWaterModel("water_5.DFF", 40, 12.5f, 60, 0));
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 40, 3.0f, 60, 0));
    EXPECT_NEAR(WaterLevel, 3.1f, 1e-5f);
    // A refused model must not move the level: had it counted, the level would be 50.1.
    EXPECT_FALSE(AddWaterModel("water_7.DFF", 40, 50.0f, 60, 0));
    EXPECT_NEAR(WaterLevel, 3.1f, 1e-5f);
}

TEST_F(WaterTest, TheDrawLeavesEveryStateAsItFoundIt) {
    ASSERT_TRUE(AddWaterModel("pegasus_water.DFF", 10, 20, 30, 0.5f));
    ASSERT_TRUE(AddWaterModel("water_5.DFF", 10, 20, 30, 1.0f));
    gfx::Matrix world;
    world.m[3][0] = 7;
    // The states set from here on differ from those the water draws with (blending on, depth
    // writes off, another alpha operation), so one that is not put back shows up in the
    // comparison.
    device_.SetTransform(gfx::Transform::World, world);
    device_.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device_.SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    device_.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    device_.SetStageState(0, gfx::StageState::AlphaOp, gfx::OpSelectArg1);
    // This is a copy, while after is a reference to the device's live state; a reference here
    // would compare the state with itself.
    const gfx::DeviceState before = device_.State();
    device_.ClearLog();
    water_->Render();
    ASSERT_EQ(device_.Draws().size(), 2u);
    for (const gfx::RecordedDraw& draw : device_.Draws()) {
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::AlphaBlendEnable)], 0u);
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::ZWriteEnable)], 1u);
        EXPECT_EQ(draw.state.stage[0][size_t(gfx::StageState::AlphaOp)], uint32_t(gfx::OpModulate));
        EXPECT_EQ(draw.fvf, gfx::FvfLitTextured);
    }
    const gfx::DeviceState& after = device_.State();
    EXPECT_EQ(after.render, before.render);
    EXPECT_EQ(after.stage, before.stage);
    EXPECT_EQ(after.texture, before.texture);
    for (size_t t = 0; t < after.transform.size(); ++t) EXPECT_TRUE(after.transform[t] == before.transform[t]) << t;
}

}  // namespace
