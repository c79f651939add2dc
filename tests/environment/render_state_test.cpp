/*
 * Checks that each drawing pass of the render list sets one fixed device state for its renderables
 * and afterwards gives the device back as it found it. The test first puts other values into a
 * recording device and keeps a copy of them, then runs both passes with a probe in each. The
 * probes compare the state they meet and spoil part of it, so the final comparison also covers
 * changes made by renderables.
 */
#include <gtest/gtest.h>

#include "environment/environment.h"
#include "environment/render_list.h"
#include "gfx/recording_device.h"

namespace {

using gfx::RenderState;
using gfx::StageState;

// Checks the pass's fixed state when drawn, then changes states of its own.
class StateProbe : public Renderable {
public:
    StateProbe(int priority, gfx::Device& device) : Renderable(priority, "StateProbe"), device_(device) {}
    void Render() override {
        ++drawn;
        EXPECT_EQ(device_.GetRenderState(RenderState::ZEnable), 1u);
        EXPECT_EQ(device_.GetRenderState(RenderState::ZWriteEnable), 1u);
        EXPECT_EQ(device_.GetRenderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(device_.GetRenderState(RenderState::SrcBlend), uint32_t(gfx::BlendSrcAlpha));
        EXPECT_EQ(device_.GetRenderState(RenderState::DestBlend), uint32_t(gfx::BlendInvSrcAlpha));
        EXPECT_EQ(device_.GetStageState(0, StageState::ColorOp), uint32_t(gfx::OpModulate));
        EXPECT_EQ(device_.GetStageState(0, StageState::ColorArg1), uint32_t(gfx::ArgDiffuse));
        EXPECT_EQ(device_.GetStageState(0, StageState::ColorArg2), uint32_t(gfx::ArgTexture));
        EXPECT_EQ(device_.GetStageState(0, StageState::AlphaOp), uint32_t(gfx::OpModulate));
        EXPECT_EQ(device_.GetStageState(0, StageState::MinFilter), uint32_t(gfx::FilterLinear));
        EXPECT_EQ(device_.GetMaterial().diffuse.r, 1.0f);
        EXPECT_EQ(device_.GetMaterial().emissive.r, 0.0f);
        // A renderable that needs other states sets them itself.
        device_.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_.SetRenderState(RenderState::ZWriteEnable, 0);
        device_.SetTransform(gfx::Transform::World, gfx::TranslationMatrix(1, 2, 3));
    }
    int Query() override { return 0; }
    // Counted so that a pass which never reached its probe fails the test, instead of passing with
    // no checks made.
    int drawn = 0;

private:
    gfx::Device& device_;
};

TEST(RenderListState, PassesSetTheFixedStateAndRestoreTheDevice) {
    gfx::RecordingDevice device;
    SetEnvironmentDevice(&device);
    // Each value set here that the probe also reads differs from what it expects, such as depth
    // testing 0 against 1, so a pass that set nothing would be noticed.
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, gfx::BlendOne);
    device.SetStageState(0, StageState::ColorOp, gfx::OpSelectArg1);
    device.SetStageState(0, StageState::MagFilter, gfx::FilterPoint);
    gfx::Matrix world = gfx::ScalingMatrix(2, 2, 2);
    device.SetTransform(gfx::Transform::World, world);
    // A copy, while after is a reference to the live state; two references would compare the state
    // with itself.
    gfx::DeviceState before = device.State();

    // The sign of the priority decides the pass: -5 is drawn before the world, 5 after it.
    StateProbe pre(-5, device), post(5, device);
    Renderable::RenderPreWorld();
    Renderable::RenderPostWorld();
    EXPECT_EQ(pre.drawn, 1);
    EXPECT_EQ(post.drawn, 1);

    const gfx::DeviceState& after = device.State();
    for (RenderState s : {RenderState::ZEnable, RenderState::ZWriteEnable, RenderState::AlphaBlendEnable,
                          RenderState::SrcBlend, RenderState::DestBlend, RenderState::Lighting})
        EXPECT_EQ(after.render[size_t(s)], before.render[size_t(s)]) << int(s);
    for (StageState s : {StageState::ColorOp, StageState::MagFilter, StageState::AlphaOp})
        EXPECT_EQ(after.stage[0][size_t(s)], before.stage[0][size_t(s)]) << int(s);
    EXPECT_EQ(after.transform[size_t(gfx::Transform::World)], world);
    // The device is a local variable, so the environment must let go of it before the function
    // returns.
    SetEnvironmentDevice(nullptr);
}

}  // namespace
