// The billboard effect pools: dirt kick-ups with their trails and grenade
// explosions as a battle keeps them (debris, shell holes and the lift onto
// roofs), drawn by the pools with their frames and their fire and smoke
// layers, run on a small world through the environment library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "core/picture_files.h"
#include "core/random.h"
#include "environment/clump.h"
#include "environment/effect_pools.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "environment/terrain_element_grid.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/texture.h"
#include "platform/gfx/kit_scene.h"
#include "simulation/explosions.h"
#include "simulation/shell_hole_list.h"
#include "simulation/tracers.h"
#include "support/game_environment.h"
#include "win/paths.h"

namespace {

// One throw of debris as the explosion asked for it, kept so that tests can count the throws and
// look at their values.
struct DebrisCall {
    Vec3 position;
    float size;
    int model, animation;
};
// Global because the neighbour functions capture nothing; SetUp empties it for each test.
std::vector<DebrisCall> g_debris;
std::vector<int> g_cellsAsked;

// The game's neighbours but for the debris an explosion throws and where it
// stands: a building stands on cells i 80-89, j 40-45 of the 144 x 144
// grid, its roof at 30. Which elements are building floors stays the
// element table's.
explosion_neighbours RecordingNeighbours() {
    // The functions go in by position: throwing debris, finding the building on a cell or -1 for
    // none, and giving a building's roof height.
    return {
        [](const Vec3& p, float size, int32_t model, int32_t animation) {
            g_debris.push_back({p, size, model, animation});
        },
        [](int32_t cell) {
            // Cells are numbered 144 x i + j. Cell (84, 42) is 12138, and dividing by 144 gives
            // back 84 with 42 left over, which is on building 3.
            g_cellsAsked.push_back(cell);
            int i = cell / 144, j = cell % 144;
            return i >= 80 && i < 90 && j >= 40 && j < 46 ? 3 : -1;
        },
        [](int32_t building) { return building == 3 ? 30.0f : -100.0f; },
    };
}

// The explosions and the dirt the pools are shown.
const Explosions* g_shown = nullptr;
// Both are pointers at file level because the functions given to ShowFrom capture nothing and
// could not reach the fixture.
const DirtKickups* g_shownDirt = nullptr;

// The texel colour names the file: red 64 x sequence (smoke 3, dirt 0),
// green 4 x frame.
struct Named {
    int sequence, frame;
};
// Undoes the colouring from SetUp: the smoke's red of 192 shifted by 6 gives 3, and a green of 176
// shifted by 2 gives frame 44. A draw without a texture gives -1 for both, which matches no file.
Named NameOf(const gfx::Texture* texture) {
    if (!texture) return {-1, -1};
    gfx::Color c = texture->ReadTexel(0, 0, 0);
    return {int((c >> 16) & 0xFF) >> 6, int((c >> 8) & 0xFF) >> 2};
}

// A fifteenth of a second, so 45 frames last 3 s and 90 frames 6 s.
const float kFrameTime = 0.0666667f;
// A thirty-third of a second, so 15 frames last about 0.4545 s.
const float kDirtFrameTime = 0.030303f;

// A world of 360 x 360 units whose ground stands at 10, with a terrain-
// element grid of 144 x 144 cells from the origin, and the textures of the
// dirt and of the high-explosive kind in the installation.
class EffectPools : public ::testing::Test {
protected:
    EffectPools() : kitDrawing_(device_), install_(&device_) {}
    void SetUp() override {
        // The resolver, the image format and the picture files come first, since loading the
        // environment and drawing the effects look their files up through them.
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        char name[128];
        for (int f = 0; f < 15; ++f) {
            std::snprintf(name, sizeof name, "textures/effects/DirtKick/Dirt_a_00%02d.bmp", f);
            // Full blue keeps even frame 0 from being black, and NameOf does not look at it.
            test_pictures::WriteBmp(install_.File(name), 2, 2, test_pictures::Solid(uint32_t(4 * f) << 8 | 0xFF));
        }
        // Sequences 1 and 2 are the two fire variants with 45 frames each, 3 is the smoke with 16.
        // Sequence 2, frame 10 comes out as red 128 and green 40.
        for (int s = 1; s <= 3; ++s)
            for (int f = 0; f < (s < 3 ? 45 : 16); ++f) {
                if (s < 3) std::snprintf(name, sizeof name, "textures/effects/HE_exp/exp_he%d_00%02d.bmp", s, f);
                else std::snprintf(name, sizeof name, "textures/effects/HE_exp/smk_he1_00%02d.bmp", f);
                test_pictures::WriteBmp(install_.File(name), 2, 2,
                                        test_pictures::Solid(uint32_t(64 * s) << 16 | uint32_t(4 * f) << 8));
            }
        world::Grid grid;
        grid.header.columns = grid.header.rows = 144;
        grid.cells.assign(144 * 144 * 4, 0);
        for (size_t c = 0; c < 144 * 144; ++c) grid.cells[4 * c] = 1;
        test_pictures::WriteFile(install_.File("models/flat.wld"), land_test::FourTileWorld(10.0f, &grid));
        // Forgets lookups made before the files above were written; the environment is set up and
        // the world loaded only after that.
        win::ClearPathCache();
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        ASSERT_TRUE(LoadEnvironment("models\\flat.wld"));
        EnvironmentObjects objects;
        GetEnvironmentObjects(&objects);
        dirtPool_ = objects.dirtKickups;
        pool_ = objects.grenadeExplosions;
        grid_ = objects.terrainElementGrid;
        ASSERT_TRUE(dirtPool_ && pool_ && grid_);
        // The element table is a global pointer. It is lent the fixture's own table for the test
        // and gets the old one back in TearDown.
        savedElements_ = elements_data_base;
        // All records start as zero, so only the three elements marked below count as building
        // floors.
        elements_.assign(MaxElements, ElementRecord{});
        for (int e : {11, 12, 18}) elements_[size_t(e)][34] = 8;  // building floors
        elements_data_base = elements_.data();
        g_debris.clear();
        g_cellsAsked.clear();
        ExplosionNeighbours = RecordingNeighbours();
        g_shown = &explosions_;
        GrenadeExplosionController::ShowFrom([] { return g_shown ? g_shown->Slots() : nullptr; });
        g_shownDirt = &dirt_;
        DirtKickupController::ShowFrom([] { return g_shownDirt ? g_shownDirt->Slots() : nullptr; });
        // The tests rely on this also starting KitRandomDrawCount from 0 again, as they compare it
        // with absolute counts.
        SeedKitRand(1234);
    }
    void TearDown() override {
        // The sources go first, so the pools no longer ask for slots that belong to a fixture
        // about to be destroyed.
        DirtKickupController::ShowFrom(nullptr);
        GrenadeExplosionController::ShowFrom(nullptr);
        g_shownDirt = nullptr;
        g_shown = nullptr;
        ExplosionNeighbours = default_explosion_neighbours();
        SetClumpHoldCheck(nullptr);
        // Has to happen before the fixture's elements_ is destroyed, or the global pointer would
        // be left pointing at freed records.
        elements_data_base = savedElements_;
        UnloadEnvironment();
        ShutdownGameEnvironment();
        kit::SetPathResolver(nullptr);
    }
    void SetElement(int i, int j, int element) { grid_->GetCell(i, j)->element = uint8_t(element); }
    // The fire and smoke draws of one render, told apart by their blending.
    void RenderLayers(std::vector<gfx::RecordedDraw>& fire, std::vector<gfx::RecordedDraw>& smoke) {
        // Empties the log so that only the draws of this one render are sorted.
        device_.ClearLog();
        pool_->Render();
        fire.clear(), smoke.clear();
        // The smoke adds itself to what is behind it, with a destination factor of one; whatever
        // blends otherwise counts as fire.
        for (const gfx::RecordedDraw& d : device_.Draws())
            (d.state.render[size_t(gfx::RenderState::DestBlend)] == gfx::BlendOne ? smoke : fire).push_back(d);
    }

    // Declared first because the renderer and the scratch installation are built on it, and so
    // destroyed after them.
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
    DirtKickupController* dirtPool_ = nullptr;
    GrenadeExplosionController* pool_ = nullptr;
    TerrainElementGrid* grid_ = nullptr;
    ElementRecord* savedElements_ = nullptr;
    // Holds the table elements_data_base points to during a test, so it must not be resized after
    // SetUp.
    std::vector<ElementRecord> elements_;
    Explosions explosions_;
    ShellHoleList holes_;
    DirtKickups dirt_;
};

TEST_F(EffectPools, DirtLastsFifteenFrames) {
    int n = dirt_.Add({100, 10, 100}, 1, 0, kDirtFrameTime);
    DirtSlot& s = dirt_.Slot(n);
    // Without a trail the puff adds no others, and its slot alone shows how long it lasts.
    s.trail_count = 0;
    // 0.45 s over 0.030303 is 14.85 frames, so the puff is at its last frame, 14. The next update
    // makes it 15.18 frames and ends it.
    for (int i = 0; i < 45; ++i) dirt_.Advance(0.01f);
    EXPECT_TRUE(s.active) << "gone before 0.45 s";
    EXPECT_EQ(s.frame, 14);
    dirt_.Advance(0.01f);
    EXPECT_FALSE(s.active) << "still there after 0.46 s";

    // One frame an update: the 15th update ends it.
    n = dirt_.Add({100, 10, 100}, 1, 0, kDirtFrameTime);
    for (int i = 0; i < 14; ++i) dirt_.Advance(kDirtFrameTime);
    EXPECT_TRUE(dirt_.Slot(n).active);
    dirt_.Advance(kDirtFrameTime);
    EXPECT_FALSE(dirt_.Slot(n).active);
}

TEST_F(EffectPools, ATrailAddsPuffsAtItsOffsetOnTheGroundWithACountedDraw) {
    // Put at height 50 on purpose: the puffs of its trail are expected at 10, where the ground is.
    int n = dirt_.Add({100, 50, 100}, 2.0f, 0, kDirtFrameTime);
    ASSERT_EQ(n, 0);
    DirtSlot& s = dirt_.Slot(n);
    s.trail_count = 3;
    s.trail_interval = 0.25f;
    s.trail_offset = {5, 0, -5};
    // At 0.3 s and 0.4 s the interval has passed; at 0.5 s the puff ends
    // (frame 16 of 15), and that update adds one too.
    const int added[] = {0, 0, 1, 1, 1};
    SeedKitRand(77);
    uint64_t expected = 0;
    for (int tick = 0; tick < 5; ++tick) {
        dirt_.Advance(0.1f);
        // A new puff takes exactly one random draw and nothing else here takes any, so the draw
        // count follows the number of puffs added.
        expected += uint64_t(added[tick]);
        EXPECT_EQ(KitRandomDrawCount, expected) << tick;
    }
    // The last puff takes the first free slot, which the ending puff has
    // just left.
    SeedKitRand(77);
    // With the same seed the draws come again in the order in which the puffs were added, so the
    // slots are visited in that order: 1, 2, then 0.
    for (int k : {1, 2, 0}) {
        const DirtSlot& puff = dirt_.Slot(k);
        int r = int(DrawKitRand() % 100);
        EXPECT_TRUE(puff.active) << k;
        EXPECT_EQ(puff.position.x, 105) << k;
        EXPECT_EQ(puff.position.y, 10) << k << ": not on the ground";
        EXPECT_EQ(puff.position.z, 95) << k;
        // The draw varies the size by about 9 percent either way: from a scale of 2, r = 0 gives
        // 1.82, r = 50 gives 2 and r = 99 gives about 2.18.
        EXPECT_FLOAT_EQ(puff.scale, 2.0f * (1.0f + float(r) * 0.01f * 0.18f - 0.09f)) << k;
        // The interval and the offset are handed on but the count is zero, so a puff of a trail
        // does not start a trail of its own.
        EXPECT_EQ(puff.trail_count, 0) << k;
        EXPECT_EQ(puff.trail_interval, 0.25f) << k;
        EXPECT_EQ(puff.trail_offset.z, -5) << k;
        EXPECT_EQ(puff.frame_time, kDirtFrameTime) << k;
    }
    EXPECT_FALSE(dirt_.Slot(3).active);
}

TEST_F(EffectPools, ANewPuffTakesTheFirstFreeSlotOrSlotZero) {
    // Fills the 200 slots in order, so that the next puff finds none free and replaces the one in
    // slot 0.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(dirt_.Add({float(i), 10, 0}, 1, 0, kDirtFrameTime), i);
    EXPECT_EQ(dirt_.Add({7, 10, 7}, 1, 0, kDirtFrameTime), 0);
    EXPECT_EQ(dirt_.Slot(0).position.x, 7);
    // Frees a single slot in the middle, which is then the only one the next puff can take.
    dirt_.Stop(150);
    EXPECT_EQ(dirt_.Add({8, 10, 8}, 1, 0, kDirtFrameTime), 150);
    dirt_.StopAll();
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(dirt_.Slot(i).active) << i;
}

TEST_F(EffectPools, DirtFacesTheCameraWithItsFrameTexture) {
    // At the puff's own height, so the direction to it is level and lies evenly between x and z.
    SetEnvironmentCamera(0, 5, 0);
    int n = dirt_.Add({10, 5, 10}, 3.0f, 0, kDirtFrameTime);
    dirt_.Slot(n).trail_count = 0;
    // Four updates of one frame each bring the puff to frame 4, the number its texture must carry.
    for (int i = 0; i < 4; ++i) dirt_.Advance(kDirtFrameTime);
    device_.ClearLog();
    dirtPool_->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::RecordedDraw& d = device_.Draws()[0];
    EXPECT_EQ(NameOf(d.state.texture[0]).sequence, 0);
    EXPECT_EQ(NameOf(d.state.texture[0]).frame, 4);
    EXPECT_EQ(d.indices.size(), 6u);
    EXPECT_EQ(d.state.material.diffuse.a, 1.0f);
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::SrcBlend)], gfx::BlendSrcAlpha);
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::DestBlend)], gfx::BlendInvSrcAlpha);
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::CullMode)], gfx::CullNone);
    // The quad's depth axis points from the camera to the puff, its sides
    // are the puff's scale, its right axis is level and its up axis upward.
    const auto& m = d.state.transform[size_t(gfx::Transform::World)].m;
    // The direction (1, 0, 1) has length √2, so at scale 3 its x and z parts are each 3 / √2,
    // about 2.12.
    const float h = 3.0f / std::sqrt(2.0f);
    EXPECT_NEAR(m[2][0], h, 1e-4);
    EXPECT_NEAR(m[2][1], 0, 1e-4);
    EXPECT_NEAR(m[2][2], h, 1e-4);
    EXPECT_NEAR(std::hypot(m[0][0], m[0][1], m[0][2]), 3.0, 1e-4);
    EXPECT_NEAR(m[0][1], 0, 1e-4);
    EXPECT_NEAR(m[1][1], 3.0, 1e-4);
    // The dot product of the right and depth axes; 0 means they are at right angles.
    EXPECT_NEAR(m[0][0] * m[2][0] + m[0][2] * m[2][2], 0, 1e-4);
    EXPECT_EQ(m[3][0], 10);
    EXPECT_EQ(m[3][1], 5);
    EXPECT_EQ(m[3][2], 10);
    // The render has to put culling and blending back, or whatever is drawn after the dirt would
    // inherit its states.
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::CullMode), gfx::CullCW);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);
}

TEST_F(EffectPools, FireForFortyFiveFramesAndSmokeForNinetyFadingInTheSecondHalf) {
    SetEnvironmentCamera(0, 50, 0);
    // Weapon 7, size 4, kind 1, a heading of 1.7 and the burn flag set. The heading is kept as a
    // whole number, so the slot holds 1.
    explosions_.Add(7, {100, 10, 100}, 4.0f, 1, 1.7f, 1, kFrameTime);
    // Variant first, then the smoke frame, each one counted draw.
    EXPECT_EQ(KitRandomDrawCount, 2u);
    // Seeding again replays the two draws that Add took: the lowest bit of the first picks the
    // variant, the low four bits of the second one of the 16 smoke frames.
    SeedKitRand(1234);
    const int variant = int(DrawKitRand() & 1);
    const int firstSmoke = int(DrawKitRand() & 15);
    const ExplosionSlot& s = explosions_.Slot(0);
    EXPECT_EQ(s.variant, variant);
    EXPECT_EQ(s.smoke_frame, firstSmoke);
    EXPECT_EQ(s.decal_rotation, 1);
    int fireFrames = 0, smokeFrames = 0;
    std::vector<gfx::RecordedDraw> fire, smoke;
    // Each round renders before it advances, so round n shows frame n. The rounds from 90 on show
    // that nothing is drawn once the smoke has ended.
    for (int tick = 0; tick < 100; ++tick) {
        RenderLayers(fire, smoke);
        if (tick < 90) {
            ASSERT_EQ(smoke.size(), 1u) << tick;
            EXPECT_EQ(NameOf(smoke[0].state.texture[0]).sequence, 3) << tick;
            // The smoke's 16 pictures repeat: starting from 10, round 7 shows picture 17 % 16 = 1.
            EXPECT_EQ(NameOf(smoke[0].state.texture[0]).frame, (firstSmoke + tick) % 16) << tick;
            const auto& m = smoke[0].state.transform[size_t(gfx::Transform::World)].m;
            EXPECT_NEAR(m[3][1], 10 + 0.2f * float(tick), 1e-3) << tick << ": the smoke rises 0.2 a frame";
            EXPECT_NEAR(std::hypot(m[1][0], m[1][1], m[1][2]), 8.0, 1e-4) << "twice the fire's size";
        }
        if (!fire.empty()) {
            ++fireFrames;
            // The variant counts from 0 but the files of the fire count from 1.
            EXPECT_EQ(NameOf(fire[0].state.texture[0]).sequence, 1 + variant) << tick;
            EXPECT_EQ(NameOf(fire[0].state.texture[0]).frame, tick) << tick;
            EXPECT_EQ(fire[0].state.render[size_t(gfx::RenderState::SrcBlend)], gfx::BlendSrcAlpha);
            EXPECT_EQ(fire[0].state.render[size_t(gfx::RenderState::DestBlend)], gfx::BlendInvSrcAlpha);
        }
        if (!smoke.empty()) {
            ++smokeFrames;
            // Full until frame 45, then (90 - frame) / 45: frame 60 gives 30 / 45 = 0.667 and
            // frame 89 gives 1 / 45 = 0.022.
            struct Alpha {
                int frame;
                float alpha;
            } alphas[] = {{0, 1.0f}, {44, 1.0f}, {45, 1.0f}, {60, 0.666667f}, {89, 0.0222222f}};
            for (const Alpha& a : alphas)
                if (a.frame == tick) { EXPECT_NEAR(smoke[0].state.material.diffuse.a, a.alpha, 1e-5) << tick; }
        }
        explosions_.Advance(kFrameTime, holes_);
    }
    EXPECT_EQ(fireFrames, 45) << "fire for 3 s";
    EXPECT_EQ(smokeFrames, 90) << "smoke for 6 s";
    EXPECT_EQ(s.smoke_frame, firstSmoke) << "the pool's own smoke frame moved on, the battle's slot did not";
    EXPECT_FALSE(s.active);
    // The slot keeps its last frame after it ends, so it can still be read here; active alone says
    // that it is over.
    EXPECT_EQ(s.frame, 90);
}

TEST_F(EffectPools, DebrisFromFrameOneAndAShellHoleFromFrameFiveEachOnce) {
    explosions_.Add(7, {100, 10, 100}, 4.0f, 1, 1.7f, 1, kFrameTime);
    const int variant = explosions_.Slot(0).variant;
    // Half a frame leaves the explosion at frame 0. The second half completes frame 1, and the
    // debris is thrown in that update.
    explosions_.Advance(kFrameTime / 2, holes_);
    EXPECT_TRUE(g_debris.empty()) << "thrown at frame 0";
    explosions_.Advance(kFrameTime / 2, holes_);
    ASSERT_EQ(g_debris.size(), 1u);
    EXPECT_EQ(g_debris[0].position.x, 100);
    EXPECT_EQ(g_debris[0].size, 4.0f);
    EXPECT_EQ(g_debris[0].model, 1) << "the kind is the model";
    EXPECT_EQ(g_debris[0].animation, variant) << "the variant is the animation";
    // Three updates, to frames 2, 3 and 4; the one after the check on the holes reaches frame 5.
    for (int frame = 2; frame < 5; ++frame) explosions_.Advance(kFrameTime, holes_);
    EXPECT_EQ(holes_.HolesAdded(), 0) << "a hole before frame 5";
    // Taken just before the hole is made, to show that choosing its texture costs no draw in this
    // case.
    const uint64_t draws = KitRandomDrawCount;
    explosions_.Advance(kFrameTime, holes_);
    ASSERT_EQ(holes_.HolesAdded(), 1);
    const ShellHoleList::Decal& hole = holes_.GetDecal(0);
    EXPECT_EQ(hole.position.y, 10);
    EXPECT_EQ(hole.turn, 1.0f) << "the heading";
    EXPECT_FLOAT_EQ(hole.size, 4.0f / 4.7f) << "the radius";
    // The burn flag on a kind other than 2: "Blast_C", no draw.
    EXPECT_EQ(hole.texture, 2);
    EXPECT_EQ(KitRandomDrawCount, draws);
    // Runs on to frame 94, past the end at 90, to show that neither the debris nor the hole comes
    // a second time.
    for (int frame = 6; frame < 95; ++frame) explosions_.Advance(kFrameTime, holes_);
    EXPECT_EQ(g_debris.size(), 1u);
    EXPECT_EQ(holes_.HolesAdded(), 1);
}

// A slot whose last explosion ended part-way into a frame: the next one
// there makes its hole at frame 5 all the same (the draw it takes is
// shared state).
TEST_F(EffectPools, AnExplosionInAReusedSlotMakesItsHoleAtFrameFiveAsInAFreshOne) {
    explosions_.Add(7, {100, 10, 100}, 4.0f, 1, 0.0f, 1, kFrameTime);
    // Leaves 0.6 of a frame in the slot's elapsed time. If Add did not clear it, the four updates
    // below would reach 0.6 + 4.8 = 5.4 frames, and the hole would come before the check that
    // there is none.
    explosions_.Advance(kFrameTime * 0.6f, holes_);
    explosions_.Slot(0).active = 0;
    explosions_.Add(7, {100, 10, 100}, 4.0f, 1, 0.0f, 1, kFrameTime);
    EXPECT_EQ(explosions_.Slot(0).elapsed, 0.0f);
    for (int frame = 0; frame < 4; ++frame) explosions_.Advance(kFrameTime * 1.2f, holes_);
    EXPECT_EQ(holes_.HolesAdded(), 0) << "4.8 frames in: no hole yet";
    explosions_.Advance(kFrameTime * 0.3f, holes_);
    EXPECT_EQ(holes_.HolesAdded(), 1) << "5.1 frames in";
}

TEST_F(EffectPools, OnABuildingFloorTheFireBurnsAtRoofHeight) {
    // Cell (i, j) covers x 2.5 i to 2.5 (i + 1) and z 2.5 j to 2.5 (j + 1).
    for (int i = 78; i < 92; ++i)
        for (int j = 38; j < 48; ++j) SetElement(i, j, 18);
    // These two cells lie under the building and their elements are marked as floors, yet an
    // explosion there is neither lifted to the roof nor leaves a hole.
    SetElement(85, 42, 11);
    SetElement(86, 42, 12);
    // The cell is the position over 2.5, rounded down. (212, 106) is cell (84, 42), inside the
    // building; (224, 113) is (89, 45), its last cell; x 196 gives i 78, just outside. z 361 gives
    // j 144, one past the grid's last column.
    struct Case {
        float x, z;
        float fireY;  // after the first frame
        bool hole;
        const char* why;
    } cases[] = {
        {212.0f, 106.0f, 30.0f, true, "building floor with its building: the roof"},
        {224.0f, 113.0f, 30.0f, true, "another cell of the same building"},
        {196.0f, 106.0f, 10.0f, true, "building floor without a building"},
        {212.0f, 97.0f, 10.0f, true, "floor cell j 38 holds no building"},
        {50.0f, 50.0f, 10.0f, true, "open ground"},
        {213.0f, 106.0f, 10.0f, false, "element 11 under the building"},
        {216.0f, 106.0f, 10.0f, false, "element 12 under the building"},
        {-5.0f, 100.0f, 10.0f, false, "off the grid"},
        {100.0f, 361.0f, 10.0f, false, "off the grid's far side"},
    };
    for (const Case& c : cases) {
        // The holes add up over the cases, so each case counts from here; the number is also the
        // index of the hole it may add.
        const int32_t before = holes_.HolesAdded();
        explosions_.Add(1, {c.x, 10, c.z}, 2.0f, 0, 0.0f, 0, kFrameTime);
        const ExplosionSlot& s = explosions_.Slot(0);
        // Add leaves the explosion at the height it was given; the lift to the roof shows after
        // this first update.
        explosions_.Advance(kFrameTime, holes_);
        EXPECT_EQ(s.position.y, c.fireY) << c.why;
        // One frame's rise of 0.2 from the ground at 10, even where the fire has been lifted to
        // 30.
        EXPECT_NEAR(s.smoke_position.y, 10.2f, 1e-5) << c.why << ": the smoke stays on the ground";
        // Five more updates bring it to frame 6, past frame 5, where a hole would be made.
        for (int f = 1; f < 6; ++f) explosions_.Advance(kFrameTime, holes_);
        EXPECT_EQ(holes_.HolesAdded() - before, c.hole ? 1 : 0) << c.why;
        if (c.hole) { EXPECT_EQ(holes_.GetDecal(before).position.y, c.fireY) << c.why; }
        // Frees the slot so that the next case gets slot 0 again, the one looked at above.
        explosions_.Slot(0).active = 0;
    }
}

TEST_F(EffectPools, TheTwentyFirstExplosionTakesSlotZero) {
    // Fills the 20 slots in order, with the weapon number marking which explosion sits in which
    // slot.
    for (int i = 0; i < 20; ++i) explosions_.Add(i, {float(10 + i), 10, 10}, 1, 1, 0, 0, kFrameTime);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(explosions_.Slot(i).weapon, i);
    // Moves slot 0 to frame 1, where its debris is thrown, so the zeros checked below show that
    // the new explosion reset the slot.
    explosions_.Advance(kFrameTime, holes_);
    explosions_.Add(99, {300, 10, 300}, 1, 3, 0, 0, kFrameTime);
    EXPECT_EQ(explosions_.Slot(0).weapon, 99);
    EXPECT_EQ(explosions_.Slot(0).frame, 0);
    EXPECT_EQ(explosions_.Slot(0).position.x, 300);
    EXPECT_EQ(explosions_.Slot(0).debris_made, 0);
    // Only slot 0 is given up; its neighbour keeps the explosion it had.
    EXPECT_EQ(explosions_.Slot(1).weapon, 1);
}

}  // namespace
