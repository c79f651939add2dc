// Thrown grenades over a ramp written by qova-world: the arc's apex and
// flight time, lying on the ground, the slots, and the fading draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/texture.h"
#include "effects_world.h"
#include "environment/environment.h"
#include "environment/projectiles.h"
#include "environment/static_models.h"

namespace {

using effects_test::RampHeight;

// Both grenade models are boxes with picture files of their own, and each test reaches the
// controller through projectiles_. The tests move time on by calling Update with steps they
// choose, so the results do not depend on a clock.
class ProjectileTest : public effects_test::RampTest {
protected:
    void Dress() override {
        ASSERT_TRUE(install_.Model("models/qv_us_grenade_xr.dff", "1,1,1", "qv_us_grenade_xr"));
        ASSERT_TRUE(install_.Model("models/qv_ge_grenade_xr.dff", "0.5,2,0.5", "qv_ge_grenade_xr"));
        install_.Picture("textures/Models/qv_us_grenade_xr.bmp", 0x506030);
        install_.Picture("textures/Models/qv_ge_grenade_xr.bmp", 0x606060);
    }
    void SetUp() override {
        RampTest::SetUp();
        // A skip or fatal failure inside RampTest::SetUp returns only from that function, so it
        // has to be asked about here before objects_ is used.
        if (IsSkipped() || HasFatalFailure()) return;
        projectiles_ = objects_.projectiles;
        ASSERT_NE(projectiles_, nullptr);
    }

    // Borrowed from objects_ and not deleted here; it stays null when the setup stops early.
    ProjectileController* projectiles_ = nullptr;
};

// The 8.0f given to Launch is the least rise above the start. In the first case the target at 30
// beats 15 + 8 = 23, so the rise is 15, vy = sqrt(19.6 x 15) = 17.146 and T = 34.293 / 9.8 =
// 3.499. In the other two the start height plus 8 wins: 23 over 18, and 49 over 22.
TEST_F(ProjectileTest, TheApexIsTheHigherOfTargetAndEightAboveAndTheFlightTimeReturnsToTheStartHeight) {
    struct Case {
        const char* name;
        Vec3 start, target;
        float apex, vy, time;
    };
    // vy = sqrt(2 x 9.8 x rise), T = 2 vy / 9.8.
    const Case cases[] = {
        {"target 15 above", {20, 15, 90}, {100, 30, 90}, 30, 17.146428f, 3.4992711f},
        {"target 3 above", {20, 15, 90}, {40, 18, 90}, 23, 12.521981f, 2.5555063f},
        {"target below", {150, 41, 90}, {60, 22, 90}, 49, 12.521981f, 2.5555063f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectiles_->StopAll();
        const int n = projectiles_->Launch(0, 8.0f, c.start, c.target);
        // A reference into the slot, not a copy: the loop below sees each Update through it and
        // ends when Update clears active.
        const ProjectileSlot& s = projectiles_->Slot(n);
        EXPECT_NEAR(s.velocity.y, c.vy, 1e-4f);
        EXPECT_NEAR(s.flight_time, c.time, 1e-5f);
        // The horizontal speed covers the whole distance to the target in the flight time, 80 /
        // 3.4993 = 22.86 in the first case. Start and target share one z, so the speed along z is
        // exactly zero.
        EXPECT_NEAR(s.velocity.x, (c.target.x - c.start.x) / c.time, 1e-3f);
        EXPECT_EQ(s.velocity.z, 0.0f);
        EXPECT_EQ(s.elapsed, 0.0f);
        float highest = s.position.y;
        // The small step keeps the sampled peak close to the true one. A first-order step would
        // miss it by about vy x dt / 2 = 17.15 x 0.001 / 2 = 0.009, within the 0.02 allowed.
        while (s.active) {
            projectiles_->Update(0.001f);
            highest = std::max(highest, s.position.y);
        }
        EXPECT_NEAR(highest, c.apex, 0.02f);
    }
}

// Landing does not free the slot: the grenade stays active on the ground until its flight time is
// over, so the test tracks the moment of landing apart from the end of the flight.
TEST_F(ProjectileTest, AGrenadeMeetingTheGroundLiesOnItUntilItsTimeEnds) {
    struct Case {
        const char* name;
        Vec3 start, target;
        bool lands;
    };
    // Up the ramp the arc comes down into rising ground; down it, the arc
    // ends at the start height, above the ground.
    const Case cases[] = {
        {"up the ramp", {20, 15, 90}, {100, 30, 90}, true},
        {"down the ramp", {150, 41, 90}, {60, 22, 90}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectiles_->StopAll();
        const int n = projectiles_->Launch(1, 8.0f, c.start, c.target);
        const ProjectileSlot& s = projectiles_->Slot(n);
        const float time = s.flight_time;
        // A negative value means the ground has not been met yet; the first touch stores the
        // elapsed time, and later ones leave it alone.
        float landedAt = -1;
        int updates = 0;
        while (s.active) {
            projectiles_->Update(0.01f);
            ++updates;
            // The ramp's height changes with x, so the ground is taken anew under the grenade's
            // present position after each update.
            const float ground = RampHeight(s.position.x);
            ASSERT_GE(s.position.y, ground - 1e-3f) << "after " << updates << " updates";
            if (landedAt < 0 && s.position.y <= ground + 1e-3f) landedAt = s.elapsed;
            // Once landed, the grenade must stay on the ground. The update that ends the flight is
            // left out, since the slot is no longer active then.
            if (landedAt >= 0 && s.active) {
                ASSERT_NEAR(s.position.y, ground, 1e-3f) << "after " << updates << " updates";
            }
        }
        // A touch at or after the flight time does not count as landing, so an arc that only meets
        // the ground in its last update still passes as one that did not land.
        EXPECT_EQ(landedAt >= 0 && landedAt < time, c.lands) << landedAt;
        // The slot ends on the first update that takes elapsed past the flight time, so the
        // overshoot is at most one step of 0.01, with 0.0001 for rounding. A time of 3.4993 ends
        // at about 3.50, after 350 updates.
        EXPECT_GT(s.elapsed, time);
        EXPECT_LE(s.elapsed, time + 0.0101f);
    }
}

TEST_F(ProjectileTest, SlotsAreTheFirstFreeOrSlotZeroWhenAllFly) {
    // Launch returns the index it used, so filling an empty controller must give 0, 1, 2 and so
    // on.
    for (int i = 0; i < ProjectileController::kSlots; ++i)
        ASSERT_EQ(projectiles_->Launch(0, 8.0f, {20, 15, 90}, {40, 18, 90}), i);
    // With no free slot the grenade in slot 0 is replaced; the side changing from 0 to 1 shows
    // that the new one really took it over.
    EXPECT_EQ(projectiles_->Launch(1, 8.0f, {30, 17, 90}, {40, 18, 90}), 0);
    EXPECT_EQ(projectiles_->Slot(0).side, 1);
    // Slot 7 is now the only gap, so the next launch must find it rather than fall back to slot 0.
    projectiles_->Stop(7);
    EXPECT_EQ(projectiles_->Launch(0, 8.0f, {20, 15, 90}, {40, 18, 90}), 7);
    projectiles_->StopAll();
    EXPECT_EQ(projectiles_->Launch(0, 8.0f, {20, 15, 90}, {40, 18, 90}), 0);
    EXPECT_EQ(projectiles_->Slot(1).active, 0);
}

TEST_F(ProjectileTest, HeldGrenadesNeitherMoveNorAge) {
    const int n = projectiles_->Launch(0, 8.0f, {20, 15, 90}, {40, 18, 90});
    // Static, so that the lambda can read it without a capture and still convert to a plain
    // function pointer.
    static bool held = true;
    SetClumpHoldCheck([] { return held; });
    projectiles_->Update(0.5f);
    // Compared exactly: a held Update must leave the start height and the age untouched, not
    // merely nearly so.
    EXPECT_EQ(projectiles_->Slot(n).position.y, 15.0f);
    EXPECT_EQ(projectiles_->Slot(n).elapsed, 0.0f);
}

TEST_F(ProjectileTest, BothModelsBecomeMeshesOfGrenadeSizeWithTheirTextures) {
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const StaticMesh* mesh = projectiles_->Mesh(side);
        ASSERT_NE(mesh, nullptr);
        // A box shares its 8 corners between 6 faces of 2 triangles, which gives 12 x 3 = 36
        // indices.
        EXPECT_EQ(mesh->vertexCount, 8);
        ASSERT_EQ(mesh->materialCount, 1);
        EXPECT_EQ(mesh->materials[0].indexCount, 36);
        // The box about its centre: its corners lie on the sphere of 0.3 across.
        float farthest = 0;
        // Both shapes are scaled by their diagonal, not by one side: 1,1,1 has a diagonal of 1.732
        // and 0.5,2,0.5 one of 2.121, so the scales are about 0.173 and 0.141, and the farthest
        // corner is 0.15 away in both.
        for (const StaticMesh::Vertex& v : mesh->vertices)
            farthest = std::max(farthest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        EXPECT_NEAR(farthest, 0.15f, 1e-4f);
        ASSERT_NE(projectiles_->Texture(side), nullptr);
        EXPECT_EQ(projectiles_->Texture(side)->GetFlags(), 2);
    }
}

TEST_F(ProjectileTest, TheDrawFadesInWithElapsedTimeAndRestoresTheDevice) {
    const int n = projectiles_->Launch(0, 8.0f, {20, 15, 90}, {40, 18, 90});
    // Written after Launch so that the angles are known: over one second these rates turn the
    // grenade by 50 and 80 degrees.
    projectiles_->Slot(n).spin_rate[0] = 0.8726646f;
    projectiles_->Slot(n).spin_rate[1] = 1.3962634f;
    // Four steps of 0.25 add up to exactly 1 second, well inside the flight time of 2.5555, so the
    // slot is still active for the draw.
    for (int i = 0; i < 4; ++i) projectiles_->Update(0.25f);
    const ProjectileSlot& s = projectiles_->Slot(n);
    ASSERT_TRUE(s.active);
    EXPECT_NEAR(s.spin[0], 0.8726646f, 1e-5f);
    EXPECT_NEAR(s.spin[1], 1.3962634f, 1e-5f);
    EXPECT_EQ(s.spin[2], 0.0f);

    const gfx::Matrix before = device_.GetTransform(gfx::Transform::World);
    const gfx::Material material = device_.GetMaterial();
    // Cleared just before Render, so the one recorded draw can only come from it.
    device_.ClearLog();
    projectiles_->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::RecordedDraw& draw = device_.Draws()[0];
    EXPECT_EQ(draw.fvf, gfx::FvfLitTextured);
    EXPECT_EQ(draw.indices.size(), 36u);
    // 1 s of 2.5555063 s: 1 x 0.5 / 2.5555063.
    EXPECT_NEAR(draw.state.material.diffuse.a, 0.1956562f, 1e-5f);
    const gfx::Matrix& world = draw.state.transform[size_t(gfx::Transform::World)];
    // Matrices take row vectors, so the position stands in the fourth row and the last column
    // stays 0, 0, 0, 1.
    EXPECT_FLOAT_EQ(world.m[3][0], s.position.x);
    EXPECT_FLOAT_EQ(world.m[3][1], s.position.y);
    EXPECT_FLOAT_EQ(world.m[3][2], s.position.z);
    EXPECT_EQ(world.m[0][3], 0.0f);
    EXPECT_EQ(world.m[3][3], 1.0f);
    // First the turn about the vertical (80 degrees), then the one about -z
    // (50 degrees): the model's up axis leaves the vertical plane through z
    // only by the second, so it keeps no z; its forward axis keeps cos 80.
    EXPECT_NEAR(world.m[1][2], 0.0f, 1e-5f);
    EXPECT_NEAR(world.m[1][1], 0.6427876f, 1e-5f);
    EXPECT_NEAR(world.m[2][2], 0.1736482f, 1e-5f);
    ASSERT_NE(projectiles_->Texture(0), nullptr);
    EXPECT_EQ(draw.state.texture[0], projectiles_->Texture(0)->GetSurface());

    // Render changes the world matrix and the material's alpha for its fade; both must be back, or
    // whatever is drawn next would be moved and faded too.
    EXPECT_TRUE(device_.GetTransform(gfx::Transform::World) == before);
    EXPECT_EQ(device_.GetMaterial().diffuse.a, material.diffuse.a);
}

}  // namespace
