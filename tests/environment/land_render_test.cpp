// The land's drawing on the recording device: the states it sets and puts
// back, the detail texture on stage 1 and a texture per tile on stage 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/land_world.h"
#include "environment/texture_cache.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"

namespace {

class LandRender : public ::testing::Test {
protected:
    LandRender() : kitDrawing_(device_), install_(&device_) {}
    // The detail picture with one mip file.
    virtual void WriteDetail() {
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        test_pictures::WriteBmp(install_.File("textures/detail_MIP2.bmp"), 2, 2, test_pictures::Solid(0x808080));
    }
    void SetUp() override {
        WriteDetail();
        test_pictures::WriteFile(install_.File("models/four.wld"), land_test::FourTileWorld());
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        EnvironmentObjects objects;
        GetEnvironmentObjects(&objects);
        land_ = objects.land;
        ASSERT_TRUE(LoadEnvironment("models\\four.wld"));
    }
    void TearDown() override { ShutdownGameEnvironment(); }

    bool Called(const std::string& call) const {
        const auto& calls = device_.Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
    LandSystemClass* land_ = nullptr;
};

TEST_F(LandRender, TheLoadedLandAnswersGroundHeightsAndTheWorldsExtent) {
    float h = -1;
    EXPECT_TRUE(GetGroundHeight(300, 50, &h));
    EXPECT_EQ(h, 0.0f);
    EXPECT_FALSE(GetGroundHeight(361, 50, &h)) << "past the far edge";
    WorldExtent extent = GetWorldExtent();
    EXPECT_EQ(extent.landTilesX, 2);
    EXPECT_EQ(extent.landTilesZ, 2);
    UnloadEnvironment();
    h = -1;
    EXPECT_FALSE(GetGroundHeight(300, 50, &h));
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(GetWorldExtent().landTilesX, 0);
}

TEST_F(LandRender, DrawsEveryWindowTileWithItsTextureOverTheDetailAndRestoresTheStates) {
    ASSERT_EQ(land_->TilesX(), 2);
    device_.SetStageState(0, gfx::StageState::Address, gfx::AddressMirror);
    device_.SetStageState(1, gfx::StageState::MipFilter, gfx::FilterPoint);
    // Everything in front of the camera: it looks along +z from the origin.
    device_.SetTransform(gfx::Transform::View, gfx::LookAtLH({180, 400, -300}, {180, 0, 180}, {0, 1, 0}));
    device_.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.0f, 4.0f / 3, 1, 3000));
    SetEnvironmentCamera(180, 400, -300);
    land_->Update(0);
    device_.ClearLog();
    land_->Render();

    ASSERT_EQ(device_.Draws().size(), 4u);
    EXPECT_TRUE(Called("SetStageState 1 ColorOp " + std::to_string(gfx::OpAddSigned)));
    EXPECT_TRUE(Called("SetStageState 1 TexCoordIndex 1"));
    EXPECT_TRUE(Called("SetStageState 0 Address " + std::to_string(gfx::AddressClamp)));
    EXPECT_EQ(device_.GetStageState(0, gfx::StageState::Address), uint32_t(gfx::AddressMirror));
    EXPECT_EQ(device_.GetStageState(1, gfx::StageState::MipFilter), uint32_t(gfx::FilterPoint));
    EXPECT_EQ(device_.GetStageState(1, gfx::StageState::ColorOp), uint32_t(gfx::OpDisable));
    ASSERT_NE(device_.GetTexture(1), nullptr) << "the detail texture";
    EXPECT_EQ(device_.GetTexture(1)->Levels(), 2);
    EXPECT_EQ(device_.GetTransform(gfx::Transform::World), gfx::Matrix::Identity());
    // Three tiles read their texture on demand; the fourth names none.
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EXPECT_EQ(objects.textureManager->TextureCount(), 3);
    EXPECT_EQ(land_->Textures().Entry(1)->loadCount, 1);
    EXPECT_EQ(device_.GetTexture(0), nullptr) << "the last tile drawn has no texture";

    // Turned away, nothing is drawn and the textures age out.
    device_.SetTransform(gfx::Transform::View, gfx::LookAtLH({180, 400, -300}, {180, 400, -900}, {0, 1, 0}));
    for (int update = 0; update < 7; ++update) {
        device_.ClearLog();
        land_->Render();
        EXPECT_TRUE(device_.Draws().empty());
        land_->Update(0);
    }
    EXPECT_EQ(objects.textureManager->TextureCount(), 0);
}

// The flat four tiles (0 to 360 each way, at height 0) seen from above
// their middle: the rectangle of a 100 x 100 viewport outside which every
// pixel surely shows the land. Looking level along +z with a 90 degree
// view, row r's rays sink by (r + 0.5) / 50 - 1 a unit forward; kept 2 off
// the edges and 2 under the ground, they reach it before z = 358 from
// row 65 down, and rows 0 to 49 look up.
TEST_F(LandRender, TellsWhereThePixelsMayShowSomethingElseThanTheLand) {
    struct Case {
        const char* what;
        gfx::Vector3 eye, at;
        gfx::Device::Cut open;
    } cases[] = {
        {"level at 50", {180, 50, 180}, {180, 50, 280}, {0, 0, 100, 65}},
        {"down from 100", {180, 100, 180}, {180, 0, 181}, {0, 0, 0, 0}},
        {"not over all the ground", {180, 1, 180}, {180, 1, 280}, {0, 0, 100, 100}},
        {"over the land's edge", {-10, 50, 180}, {90, 50, 180}, {0, 0, 100, 100}},
    };
    device_.SetViewport({0, 0, 100, 100, 0, 1});
    device_.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.5707963f, 1, 1, 1000));
    for (const Case& c : cases) {
        device_.SetTransform(gfx::Transform::View, gfx::LookAtLH(c.eye, c.at, {0, 1, 0}));
        SetEnvironmentCamera(c.eye.x, c.eye.y, c.eye.z);
        land_->Update(0);
        const gfx::Device::Cut open = land_->NotSurelyLand(device_);
        EXPECT_EQ(open.x, c.open.x) << c.what;
        EXPECT_EQ(open.y, c.open.y) << c.what;
        EXPECT_EQ(open.width, c.open.width) << c.what;
        EXPECT_EQ(open.height, c.open.height) << c.what;
    }
}

// Opaque ground all round the land down to -3, out to 1,000 from its
// centre: from the same eye, looking level along +z, row r's rays reach
// 5 under the ground (the lower of the two, kept 2 under) before the far
// plane (998 ahead, kept 2 in) from row 53 down, and no farther than the
// ground reaches either way, so only rows 0 to 52 may show the sky. Ground
// whose hole is wider than the land may let a ray pass between the two,
// and counts for nothing.
TEST_F(LandRender, GroundAroundTheLandCoversWhatItSurelyCovers) {
    struct Case {
        const char* what;
        LandSystemClass::GroundBeyond beyond;
        int height;
    } cases[] = {
        {"round the land", {180, 180, 150, 1000, -3}, 53},
        {"its hole as wide as the land", {180, 180, 180, 1000, -3}, 53},
        {"its hole past the land's edge", {180, 180, 181, 1000, -3}, 65},
        {"off the land's centre, past an edge", {100, 180, 150, 1000, -3}, 65},
        {"reaching less far than the far plane", {180, 180, 150, 400, -3}, 57},
    };
    device_.SetViewport({0, 0, 100, 100, 0, 1});
    device_.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.5707963f, 1, 1, 1000));
    device_.SetTransform(gfx::Transform::View, gfx::LookAtLH({180, 50, 180}, {180, 50, 280}, {0, 1, 0}));
    SetEnvironmentCamera(180, 50, 180);
    land_->Update(0);
    for (const Case& c : cases) {
        const gfx::Device::Cut open = land_->NotSurelyGround(device_, &c.beyond);
        EXPECT_EQ(open.x, 0) << c.what;
        EXPECT_EQ(open.y, 0) << c.what;
        EXPECT_EQ(open.width, 100) << c.what;
        EXPECT_EQ(open.height, c.height) << c.what;
    }
    const gfx::Device::Cut land = land_->NotSurelyLand(device_);
    EXPECT_EQ(land.height, 65) << "the land alone";
}

// The detail texture's last level: black and white, a grey of 128 on average.
class LandDetail : public LandRender {
protected:
    void WriteDetail() override {
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        test_pictures::WriteBmp(install_.File("textures/detail_MIP2.bmp"), 2, 2,
                                [](int x, int y) { return x == y ? 0x000000u : 0xFFFFFFu; });
    }
};

// Triangles whose centres lie 300 or more from the eye take, in place of the
// detail texture, one texel of its mean with point filtering; the nearer
// ones the detail texture itself; all the triangles are drawn, and the
// states are left as before. Drawn the plain way, the detail covers all.
TEST_F(LandDetail, FarGroundTakesTheDetailTexturesMeanAlone) {
    const gfx::Vector3 eye{-100, 60, -100};
    device_.SetTransform(gfx::Transform::View, gfx::LookAtLH(eye, {180, 0, 180}, {0, 1, 0}));
    device_.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.5f, 4.0f / 3, 1, 3000));
    SetEnvironmentCamera(eye.x, eye.y, eye.z);
    land_->Update(0);
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "lean");
        device_.SetPlainDrawing(plain);
        device_.ClearLog();
        land_->Render();
        int nearTriangles = 0, farTriangles = 0;
        for (const gfx::RecordedDraw& draw : device_.Draws()) {
            const gfx::Texture* stage1 = draw.state.texture[1];
            ASSERT_NE(stage1, nullptr);
            const bool mean = stage1->Width() == 1;
            if (mean) {
                EXPECT_EQ(stage1->Levels(), 1);
                EXPECT_EQ(stage1->ReadTexel(0, 0, 0), 0xFF808080u);
                EXPECT_EQ(draw.state.stage[1][size_t(gfx::StageState::MinFilter)], uint32_t(gfx::FilterPoint));
                EXPECT_EQ(draw.state.stage[1][size_t(gfx::StageState::MagFilter)], uint32_t(gfx::FilterPoint));
            } else {
                EXPECT_EQ(stage1->Levels(), 2) << "the detail texture";
                EXPECT_EQ(draw.state.stage[1][size_t(gfx::StageState::MinFilter)], uint32_t(gfx::FilterLinear));
            }
            EXPECT_EQ(draw.state.stage[1][size_t(gfx::StageState::ColorOp)], uint32_t(gfx::OpAddSigned));
            for (size_t t = 0; t + 2 < draw.indices.size(); t += 3) {
                float centre[3] = {0, 0, 0};
                for (size_t k = 0; k < 3; ++k) {
                    float p[3];
                    std::memcpy(p, &draw.vertices[size_t(draw.indices[t + k]) * 48], sizeof p);
                    for (int c = 0; c < 3; ++c) centre[c] += p[c] / 3;
                }
                const float dx = centre[0] - eye.x, dy = centre[1] - eye.y, dz = centre[2] - eye.z;
                const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (mean) {
                    EXPECT_GE(distance, 300.0f);
                    ++farTriangles;
                } else {
                    if (!plain) {
                        EXPECT_LT(distance, 300.0f);
                    }
                    ++nearTriangles;
                }
            }
        }
        // The four flat tiles, two triangles each.
        EXPECT_EQ(nearTriangles + farTriangles, 8);
        if (plain) {
            EXPECT_EQ(farTriangles, 0);
            EXPECT_EQ(device_.Draws().size(), 4u);
        } else {
            EXPECT_GT(farTriangles, 0);
            EXPECT_GT(nearTriangles, 0);
        }
        EXPECT_EQ(device_.GetTexture(1)->Levels(), 2) << "the detail texture is put back";
        EXPECT_EQ(device_.GetStageState(1, gfx::StageState::MinFilter), uint32_t(gfx::FilterLinear));
        EXPECT_EQ(device_.GetStageState(1, gfx::StageState::ColorOp), uint32_t(gfx::OpDisable));
    }
    device_.SetPlainDrawing(false);
}

}  // namespace
