// The world skirt over the ramp world (one 180 x 180 tile), with models
// and textures of its own: what it reads, how it lies and what it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "core/texture.h"
#include "environment/effects_world.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/static_models.h"
#include "gfx/recording_device.h"
#include "presentation/skirt.h"

namespace {

class SkirtTest : public effects_test::RampTest {
protected:
    void Dress() override {
        // The third skirt model is missing.
        for (const char* model : {"world_skirt1", "world_skirt2", "world_skirt4"})
            ASSERT_TRUE(install_.Model(std::string("models/World/") + model + ".dff", "8,1,8", "plain"));
        install_.Picture("textures/skirt_grass.bmp", 0x30A030);
        install_.Picture("textures/skirt_h.bmp", 0x707070);
    }
};

TEST_F(SkirtTest, ItReadsWhatLoadsAndTurnsTheGroundsNormalsUp) {
    SkirtClass skirt;
    EXPECT_EQ(skirt.Priority(), -8);
    EXPECT_STREQ(skirt.Name(), "Skirt");
    ASSERT_NE(skirt.Mesh(0), nullptr);
    ASSERT_NE(skirt.Mesh(1), nullptr);
    EXPECT_EQ(skirt.Mesh(2), nullptr);
    EXPECT_EQ(skirt.Texture(2), nullptr);
    ASSERT_NE(skirt.Mesh(3), nullptr);
    for (const StaticMesh::Vertex& v : skirt.Mesh(0)->vertices) {
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
        EXPECT_EQ(v.nz, 1.0f);
    }
    // The others keep the model's normals.
    EXPECT_NE(skirt.Mesh(1)->vertices[0].nz, 1.0f);
    ASSERT_NE(skirt.Texture(0), nullptr);
    ASSERT_NE(skirt.Texture(1), nullptr);
    EXPECT_EQ(skirt.Texture(1), skirt.Texture(3));
    EXPECT_EQ(skirt.Texture(0)->GetFlags() & QV_Util::TextureColourKey, QV_Util::TextureColourKey);
}

TEST_F(SkirtTest, ItStandsOnTheLandsCentreAndDrawsNothingWhileHidden) {
    SkirtClass skirt;
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        if (hidden) skirt.Hide();
        else skirt.Show();
        EXPECT_EQ(skirt.IsHidden(), hidden);
        device_.ClearLog();
        gfx::Matrix world;
        world.m[3][0] = 3;
        device_.SetTransform(gfx::Transform::World, world);
        device_.SetTexture(0, nullptr);
        // With no camera set nothing is in view: nothing left out.
        device_.SetPlainDrawing(true);
        skirt.Render();
        device_.SetPlainDrawing(false);
        if (hidden) {
            EXPECT_TRUE(device_.Draws().empty());
            EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaTestEnable), 0u);
            continue;
        }
        ASSERT_EQ(device_.Draws().size(), 3u);
        const gfx::RecordedDraw& ground = device_.Draws()[0];
        const gfx::Matrix& m = ground.state.transform[size_t(gfx::Transform::World)];
        // A quarter turn about x: y goes to z.
        EXPECT_NEAR(m.m[1][2], 1.0f, 1e-6f);
        EXPECT_NEAR(m.m[2][1], -1.0f, 1e-6f);
        EXPECT_EQ(m.m[3][0], 90.0f);
        EXPECT_EQ(m.m[3][1], 0.0f);
        EXPECT_EQ(m.m[3][2], 90.0f);
        EXPECT_EQ(ground.state.texture[0], skirt.Texture(0)->GetSurface());
        EXPECT_EQ(device_.Draws()[1].state.texture[0], skirt.Texture(1)->GetSurface());
        // Slot 3 draws with whatever stage 0 holds: slot 1's texture.
        EXPECT_EQ(device_.Draws()[2].state.texture[0], skirt.Texture(1)->GetSurface());
        EXPECT_EQ(ground.state.render[size_t(gfx::RenderState::CullMode)], uint32_t(gfx::CullNone));
        EXPECT_EQ(ground.state.render[size_t(gfx::RenderState::AlphaTestEnable)], 1u);
        EXPECT_EQ(ground.state.render[size_t(gfx::RenderState::AlphaFunc)], uint32_t(gfx::CmpNotEqual));
        EXPECT_EQ(ground.state.stage[0][size_t(gfx::StageState::MinFilter)], uint32_t(gfx::FilterPoint));
        EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaTestEnable), 0u);
        EXPECT_EQ(device_.GetRenderState(gfx::RenderState::CullMode), uint32_t(gfx::CullCW));
        EXPECT_EQ(device_.GetStageState(0, gfx::StageState::MinFilter), uint32_t(gfx::FilterLinear));
        EXPECT_TRUE(device_.GetTransform(gfx::Transform::World) == world);
    }
}

// Where the land surely fills the screen the skirt is hidden behind or
// under it, so its draws are cut to the rest; a plain-drawing device
// leaves nothing out. A 100 x 100 view of 90 degrees.
TEST_F(SkirtTest, ItDrawsOnlyWhereTheLandMayNotFillTheScreen) {
    SkirtClass skirt;
    struct Case {
        const char* what;
        gfx::Vector3 eye, at;
        bool plain;
        size_t draws;
        gfx::Device::Cut cut;  // on each draw, the device's own cut inside
    } cases[] = {
        // 52 over the ramp (28 there), all of it within the tile.
        {"down over the middle", {90, 80, 90}, {90, 0, 91}, false, 0, {}},
        {"down over the middle, plain", {90, 80, 90}, {90, 0, 91}, true, 3, {0, 0, 100, 60}},
        {"from beyond the land's edge", {-10, 80, 90}, {90, 80, 90}, false, 3, {0, 0, 100, 60}},
    };
    device_.SetViewport({0, 0, 100, 100, 0, 1});
    device_.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.5707963f, 1, 1, 1000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device_.SetTransform(gfx::Transform::View, gfx::LookAtLH(c.eye, c.at, {0, 1, 0}));
        SetEnvironmentCamera(c.eye.x, c.eye.y, c.eye.z);
        objects_.land->Update(0);
        device_.SetPlainDrawing(c.plain);
        device_.CutDraws(0, 0, 100, 60);
        device_.ClearLog();
        skirt.Render();
        ASSERT_EQ(device_.Draws().size(), c.draws);
        for (const gfx::RecordedDraw& draw : device_.Draws()) {
            ASSERT_TRUE(draw.cut.has_value());
            EXPECT_EQ(draw.cut->x, c.cut.x);
            EXPECT_EQ(draw.cut->y, c.cut.y);
            EXPECT_EQ(draw.cut->width, c.cut.width);
            EXPECT_EQ(draw.cut->height, c.cut.height);
        }
        // The cut it found is put back.
        ASSERT_TRUE(device_.CurrentCut().has_value());
        EXPECT_EQ(device_.CurrentCut()->height, 60);
        EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaTestEnable), 0u);
    }
    device_.SetPlainDrawing(false);
    device_.LiftDrawCut();
}

// The skirt's triangles are cut into pieces of the land around; each draw
// leaves out the pieces wholly out of view (behind the eye, far to a side)
// and keeps the rest in their order, material by material. A 90-degree view
// from the origin along +z.
TEST(SkirtPieces, ThoseOutOfViewAreLeftOutAndTheRestKeepTheirOrder) {
    StaticMesh mesh;
    auto triangle = [&](float x, float z) {
        for (float dx : {0.0f, 1.0f, 0.0f})
            mesh.vertices.push_back({x + dx, dx == 0 && mesh.vertices.size() % 3 == 2 ? 1.0f : 0.0f, z, 0, 1, 0, 0, 0});
    };
    triangle(0, 50);     // 0: ahead
    triangle(0, -50);    // 1: behind the eye
    triangle(-500, 10);  // 2: far to the left
    triangle(5, 60);     // 3: ahead
    triangle(40, 45);    // 4: ahead, at the view's right edge
    triangle(500, 480);  // 5: ahead, far and to the right
    mesh.vertexCount = int32_t(mesh.vertices.size());
    mesh.materials.resize(2);
    mesh.materials[0].indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    mesh.materials[1].indices = {15, 16, 17, 9, 10, 11, 12, 13, 14};
    for (StaticMesh::Material& m : mesh.materials) m.indexCount = int32_t(m.indices.size());
    mesh.materialCount = 2;

    const SkirtClass::Pieces pieces = SkirtClass::CutIntoPieces(mesh);
    ASSERT_EQ(pieces.pieceOfTriangle.size(), 2u);
    gfx::RecordingDevice device(100, 100);
    device.SetViewport({0, 0, 100, 100, 0, 1});
    device.SetTransform(gfx::Transform::Projection, gfx::PerspectiveFovLH(1.5707963f, 1, 1, 1000));
    device.SetTransform(gfx::Transform::View, gfx::LookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    std::vector<std::vector<uint16_t>> inView;
    SkirtClass::TrianglesInView(device, mesh, pieces, inView);
    ASSERT_EQ(inView.size(), 2u);
    EXPECT_EQ(inView[0], (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(inView[1], (std::vector<uint16_t>{9, 10, 11, 12, 13, 14}));
    // Turned round, only the one behind is in view.
    device.SetTransform(gfx::Transform::View, gfx::LookAtLH({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
    SkirtClass::TrianglesInView(device, mesh, pieces, inView);
    EXPECT_EQ(inView[0], (std::vector<uint16_t>{3, 4, 5}));
    EXPECT_TRUE(inView[1].empty());
    // Its world transform places it: moved 100 along -z, all but the far
    // two lie ahead.
    device.SetTransform(gfx::Transform::World, gfx::TranslationMatrix(0, 0, -100));
    SkirtClass::TrianglesInView(device, mesh, pieces, inView);
    EXPECT_EQ(inView[0], (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(inView[1], (std::vector<uint16_t>{9, 10, 11, 12, 13, 14}));
}

}  // namespace

namespace {

// A square ring of ground in the models' own plane (x, y; z is minus the
// height once laid flat): the cells of a 4 x 4 grid of corners at -6, -2,
// 2 and 6 but the middle one, each two triangles, those of the first row
// in one model and the rest in the other.
struct RingModels {
    StaticMesh near, far;
    RingModels(bool gap, float shift, bool hole) {
        const float at[4] = {-6, -2, 2, 6};
        for (StaticMesh* m : {&near, &far}) m->materials.emplace_back();
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if ((i == 1 && j == 1 && hole) || (gap && i == 1 && j == 2)) continue;
                StaticMesh& m = j == 0 ? near : far;
                const uint16_t base = uint16_t(m.vertices.size());
                for (int k = 0; k < 4; ++k) {
                    const float x = at[i + k % 2] + (j == 0 ? 0 : shift), y = at[j + k / 2];
                    // One corner lies lowest, 3 under.
                    const float height = x == 6 && y == 6 ? -3.0f : -1.0f;
                    m.vertices.push_back({x, y, -height, 0, 0, 1, 0, 0});
                }
                for (uint16_t k : {0, 1, 2, 1, 3, 2}) m.materials[0].indices.push_back(uint16_t(base + k));
            }
        for (StaticMesh* m : {&near, &far}) {
            m->vertexCount = int32_t(m->vertices.size());
            m->materials[0].indexCount = int32_t(m->materials[0].indices.size());
        }
    }
};

}  // namespace

// The ground the skirt draws under the sky's edge is measured once, laid
// flat: the half-sizes of its hole and its outer rim and its lowest
// height; anything but a whole square ring is not trusted to cover.
TEST(SkirtGround, ItIsMeasuredOnlyAsAWholeSquareRing) {
    struct Case {
        const char* what;
        bool gap;
        float shift;
        bool hole;
        bool measured;
    } cases[] = {
        {"a whole ring in two models", false, 0, true, true},
        {"a cell missing", true, 0, true, false},
        {"the models apart at their seam", false, 0.5f, true, false},
        {"no hole", false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RingModels ring(c.gap, c.shift, c.hole);
        const std::optional<SkirtClass::Ground> g = SkirtClass::MeasureGround(&ring.far, &ring.near);
        ASSERT_EQ(g.has_value(), c.measured);
        if (!g) continue;
        EXPECT_FLOAT_EQ(g->inner, 2);
        EXPECT_FLOAT_EQ(g->outer, 6);
        EXPECT_FLOAT_EQ(g->floor, -3);
    }
    const RingModels ring(false, 0, true);
    EXPECT_FALSE(SkirtClass::MeasureGround(&ring.far, nullptr).has_value()) << "one model only";
}
