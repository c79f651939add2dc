// Muzzle flashes and smoke emitters: the flashes and the smoke's drawing on
// the environment library's own controllers, drawn on a recording device;
// the smoke's lock-step half as a battle keeps it, with a small terrain map
// for the smoke marks and burning cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effects_state.h"
#include "battle/state_hash.h"
#include "battlefield/small_map.h"
#include "core/picture_files.h"
#include "core/random.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/frame.h"
#include "kit/texture.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/muzzle_flashes.h"
#include "presentation/smoke.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "support/game_environment.h"
#include "support/padding.h"
#include "win/paths.h"

namespace {

// A plain function for SetClumpHoldCheck that reports a hold at every call.
bool HeldAlways() { return true; }

// A fifteenth of a second: one update of this length takes a flash on by one step.
constexpr float kStep = 0.06666667f;

// The texel colour names the file: red the set (1 flashes, 2 brown,
// 3 white, 4 fire), green 8 x the frame or the flash texture's number.
struct Named {
    int set, index;
};
// Reads back what Colour packed, from one texel. Set 3 with index 5 is red 96 and green 40, and
// the shifts by 5 and 3 return 3 and 5. Without a texture both are -1, which matches no picture.
Named NameOf(const gfx::Texture* texture) {
    if (!texture) return {-1, -1};
    gfx::Color c = texture->ReadTexel(0, 0, 0);
    return {int((c >> 16) & 0xFF) >> 5, int((c >> 8) & 0xFF) >> 3};
}
// Red holds 32 x the set and green 8 x the index, so with sets up to 4 and indices up to 15
// neither overflows its byte. The blue part is the same in all and is not read back.
uint32_t Colour(int set, int index) { return uint32_t(32 * set) << 16 | uint32_t(8 * index) << 8 | 0x40; }

// The smoke has two halves here: effects_.smoke keeps and advances the emitters, and drawing_
// draws them, finding them through TheBattleEffects. The flashes have one controller for both. The
// two controllers belong to the game environment, so their pointers are good only between its
// start and its shutdown.
class FlashesAndSmoke : public ::testing::Test {
protected:
    FlashesAndSmoke() : kitDrawing_(device_), install_(&device_), map_(40) {}
    void SetUp() override {
        // The path resolver and the bmp reader must be in place before InitGameEnvironment, so
        // that the pictures written below can be found and read.
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        const char* flashes[3] = {"qv_us_muzzleflashsmall_xr", "qv_us_muzzleflash_xr", "qv_us_muzzleflashfront_xr"};
        for (int i = 0; i < 3; ++i) Picture(flashes[i], Colour(1, i));
        char name[64];
        // White smoke and fire have sixteen frames, brown smoke only eight. With the three flashes
        // that makes 43 pictures.
        for (int f = 0; f < 16; ++f) {
            if (f < 8) {
                std::snprintf(name, sizeof name, "qv_us_brownsmoke_xr00%02d", f);
                Picture(name, Colour(2, f));
            }
            std::snprintf(name, sizeof name, "qv_us_whitesmoke_xr00%02d", f);
            Picture(name, Colour(3, f));
            std::snprintf(name, sizeof name, "fire_co00%02d", f);
            Picture(name, Colour(4, f));
        }
        // Drops look-ups remembered from before the pictures were written.
        win::ClearPathCache();
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        EnvironmentObjects objects;
        GetEnvironmentObjects(&objects);
        flashes_ = objects.muzzleFlashes;
        drawing_ = objects.smokes;
        ASSERT_TRUE(flashes_ && drawing_);
        // From here on the drawing sees this fixture's smoke; the emitters also need
        // TheTerrainMap, set below, for their marks and burning cells.
        TheBattleEffects = &effects_;
        frame_ = kit::Frame::Create();
        map_.Build();
        TheTerrainMap = &map_.map;
        // A fixed seed gives the smoke the same random numbers at each run.
        SeedCrtRand(99);
    }
    void TearDown() override {
        // Tests that pause the flashes leave through here too, even after a failed assertion, so
        // the hold cannot leak into the next test.
        SetClumpHoldCheck(nullptr);
        // Must come before the terrain map is unset, since removing emitters takes their marks off
        // that map.
        smoke_->RemoveAll();
        TheBattleEffects = nullptr;
        TheTerrainMap = nullptr;
        kit::Frame::Destroy(frame_);
        ShutdownGameEnvironment();
        kit::SetPathResolver(nullptr);
    }
    // One colour over all four texels, so the single texel NameOf reads is enough to tell the
    // picture.
    void Picture(const char* name, uint32_t colour) {
        test_pictures::WriteBmp(install_.File(std::string("textures/effects/") + name + ".bmp"), 2, 2,
                                test_pictures::Solid(colour));
    }
    // A shown once-only flash of the size on the test frame.
    int Shot(float size, float offset = 0) {
        // A new flash is hidden until SetFade shows it. With a full pool the number is -1, and
        // SetFade must not be called with it.
        const int n = flashes_->AddFlash(frame_, offset, size, 1);
        if (n >= 0) flashes_->SetFade(n, 0.0125f, true);
        return n;
    }
    std::vector<gfx::RecordedDraw> DrawFlashes() {
        // The log is emptied first, so the result holds the draws of this one Render alone.
        device_.ClearLog();
        flashes_->Render();
        return device_.Draws();
    }
    bool Burning(int i, int j) const { return (map_.Word(i, j) & kCellBurning) != 0; }

    // Declared first because the renderer and the scratch install are built from it; members are
    // built in this order and destroyed in reverse.
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
    SmallMap map_;
    MuzzleFlashController* flashes_ = nullptr;
    BattleEffects effects_;
    // Points into effects_, so it must stay declared after it. Unlike flashes_ and drawing_ it is
    // valid before SetUp has run.
    SmokeEmitters* smoke_ = &effects_.smoke;
    SmokeController* drawing_ = nullptr;
    kit::Frame* frame_ = nullptr;
};

// Points are row vectors: they are multiplied from the left, and the translation sits in the
// matrix's fourth row. The origin therefore maps to that row, which the tests use to read a
// position.
Vec3 Transformed(const Matrix4& m, const Vec3& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TEST_F(FlashesAndSmoke, AFlashIsScaledByItsSizeAndPlacedAlongItsFrame) {
    struct Case {
        // Sizes 20 and 8 give half their value as the scale, but 21 gives 6 and not 10.5.
        float size, scale;
    } cases[] = {{20, 10.0f}, {21, 6.0f}, {8, 4.0f}};
    for (const Case& c : cases) {
        const int n = Shot(c.size);
        ASSERT_GE(n, 0);
        const Matrix4& m = flashes_->Slot(n).placement;
        EXPECT_FLOAT_EQ(m.m[0][0], c.scale) << c.size;
        EXPECT_FLOAT_EQ(m.m[1][1], c.scale) << c.size;
        EXPECT_FLOAT_EQ(m.m[2][2], c.scale) << c.size;
        flashes_->Remove(n);
    }
    // Offset 2 on an unrotated frame at the origin: 2 along at, 0.05 up.
    const int n = Shot(20, 2.0f);
    const Vec3 at = Transformed(flashes_->Slot(n).placement, {0, 0, 0});
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FLOAT_EQ(at.y, 0.05f);
    EXPECT_FLOAT_EQ(at.z, 2.0f);
    flashes_->Remove(n);

    // A frame turned a quarter round y and standing elsewhere: the blades
    // run out along its at axis from its position moved by the offset.
    frame_->Rotate({0, 1, 0}, 90.0f, kit::CombineOp::Replace);
    // Combined after the turn, so the position stays 5, 1, -3; the other order would swing it
    // round the origin.
    frame_->Translate({5, 1, -3}, kit::CombineOp::Postcombine);
    // The expected places use the frame's own at axis, so they hold whichever way the positive
    // angle turns.
    const kit::Matrix& world = frame_->GetLTM();
    const int turned = Shot(10, 1.0f);
    const Matrix4& m = flashes_->Slot(turned).placement;
    // The blades reach 0.3 along z in the mesh. Size 10 scales by 5, so the tip lies 1.5 from the
    // base.
    const Vec3 base = Transformed(m, {0, 0, 0}), tip = Transformed(m, {0, 0, 0.3f});
    EXPECT_NEAR(base.x, 5 + world.at.x, 1e-5f);
    EXPECT_NEAR(base.y, 1.05f, 1e-5f);
    EXPECT_NEAR(base.z, -3 + world.at.z, 1e-5f);
    EXPECT_NEAR(tip.x - base.x, 1.5f * world.at.x, 1e-5f);
    EXPECT_NEAR(tip.z - base.z, 1.5f * world.at.z, 1e-5f);
    // Makes sure the quarter turn really took at onto the x axis; without it an unturned frame
    // would pass the checks above.
    EXPECT_NEAR(std::fabs(world.at.x), 1.0f, 1e-5f);
}

TEST_F(FlashesAndSmoke, AOnceOnlyFlashShowsItsTwoStepsThenFreesItsSlot) {
    const int n = Shot(20);
    ASSERT_EQ(n, 0);
    std::vector<gfx::RecordedDraw> draws = DrawFlashes();
    // Each shown flash makes two draws, the crossed blades and then the front, and only the
    // blades' picture changes with the step.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(NameOf(draws[0].state.texture[0]).index, 0) << "small at step 0";
    flashes_->Update(kStep);
    draws = DrawFlashes();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(NameOf(draws[0].state.texture[0]).index, 1) << "normal at step 1";
    flashes_->Update(kStep);
    EXPECT_TRUE(DrawFlashes().empty());
    EXPECT_FALSE(flashes_->Slot(n).active);
    EXPECT_FALSE(flashes_->Slot(n).visible);
    // The freed slot goes back to step 0, ready for the next flash that takes it.
    EXPECT_EQ(flashes_->Slot(n).step, 0);

    // A flash the shot code has not shown yet is neither drawn nor stepped.
    const int hidden = flashes_->AddFlash(frame_, 0, 20, 1);
    // A whole second is far more than the two steps last, so a hidden flash that did advance would
    // be noticed.
    flashes_->Update(1.0f);
    EXPECT_TRUE(DrawFlashes().empty());
    EXPECT_EQ(flashes_->Slot(hidden).step, 0);

    // A repeating flash pauses after its two steps, then starts again.
    flashes_->RemoveAll();
    const int again = flashes_->AddFrameFlash(frame_, 20, 0);
    flashes_->SetFade(again, 0.5f, true);
    flashes_->Update(kStep);
    flashes_->Update(kStep);
    // Step -1 marks the pause, in which nothing is drawn although the flash keeps its slot.
    EXPECT_EQ(flashes_->Slot(again).step, -1);
    EXPECT_TRUE(DrawFlashes().empty());
    // The pause is the 0.5 given to SetFade: after 0.4 it still holds, and the next 0.1 completes
    // it.
    flashes_->Update(0.4f);
    EXPECT_EQ(flashes_->Slot(again).step, -1);
    flashes_->Update(0.1f);
    EXPECT_EQ(flashes_->Slot(again).step, 0);
    EXPECT_EQ(DrawFlashes().size(), 2u);
}

TEST_F(FlashesAndSmoke, AFullPoolANullFrameOrNullDataStartNothing) {
    // Slots are handed out from 0 upwards, so an empty pool gives each flash its own loop number.
    for (int i = 0; i < MuzzleFlashController::kSlots; ++i) ASSERT_EQ(Shot(10), i);
    // These are copies, not references, so they keep the old values to compare with after the
    // refused calls.
    const FlashSlot before = flashes_->Slot(0);
    const FlashSlot last = flashes_->Slot(MuzzleFlashController::kSlots - 1);
    kit::Frame* other = kit::Frame::Create();
    // Standing at x 50, and used with size 20 instead of 10, this frame would show in the
    // translation or the scale of any slot it overwrote.
    other->Translate({50, 0, 0}, kit::CombineOp::Replace);
    EXPECT_EQ(flashes_->AddFlash(other, 0, 20, 1), -1);
    EXPECT_EQ(flashes_->AddUnitFlash(other, &before, 1, 20), -1);
    for (const FlashSlot* s : {&before, &last}) {
        const FlashSlot& now = flashes_->Slot(s == &before ? 0 : MuzzleFlashController::kSlots - 1);
        EXPECT_EQ(now.frame, frame_);
        EXPECT_EQ(now.step, s->step);
        EXPECT_EQ(now.placement.m[3][0], s->placement.m[3][0]);
        EXPECT_EQ(now.placement.m[0][0], s->placement.m[0][0]);
    }
    flashes_->RemoveAll();
    EXPECT_EQ(flashes_->AddFlash(nullptr, 0, 20, 1), -1);
    EXPECT_EQ(flashes_->AddUnitFlash(nullptr, &before, 1, 20), -1);
    EXPECT_EQ(flashes_->AddUnitFlash(other, nullptr, 1, 20), -1);
    // The same call with a frame and data, on the emptied pool, succeeds. So the refusals just
    // above come from the null arguments alone.
    EXPECT_EQ(flashes_->AddUnitFlash(other, &before, 1, 20), 0);
    kit::Frame::Destroy(other);
}

TEST_F(FlashesAndSmoke, WhilePausedFlashesFreezeInTheirStep) {
    const int n = Shot(20);
    flashes_->Update(kStep);
    SetClumpHoldCheck(HeldAlways);
    // Ten steps would have ended the flash five times over if the hold let them through.
    for (int i = 0; i < 10; ++i) flashes_->Update(kStep);
    EXPECT_EQ(flashes_->Slot(n).step, 1);
    EXPECT_TRUE(flashes_->Slot(n).active);
    SetClumpHoldCheck(nullptr);
    // One free update ends it, as it would have without the pause: the held time is neither
    // counted nor made up later.
    flashes_->Update(kStep);
    EXPECT_FALSE(flashes_->Slot(n).active);
}

TEST_F(FlashesAndSmoke, AFlashDrawsItsBladesBlendedThenItsFrontAddedAndRestoresTheDevice) {
    using gfx::RenderState;
    // The states are set to values the flashes do not draw with, so a state that was left changed
    // cannot pass for a restored one.
    device_.SetRenderState(RenderState::SrcBlend, gfx::BlendZero);
    device_.SetRenderState(RenderState::DestBlend, gfx::BlendDestColor);
    device_.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_.SetRenderState(RenderState::CullMode, gfx::CullCCW);
    gfx::Matrix world;
    world.m[3][0] = 7;
    device_.SetTransform(gfx::Transform::World, world);
    const gfx::DeviceState before = device_.State();

    const int n = Shot(20, 0.0f);
    // The frame moves after the first flash was added. That flash stays at z 0 and only the second
    // is placed at 9, since a placement is fixed when the flash is added.
    frame_->Translate({0, 0, 9}, kit::CombineOp::Replace);
    const int second = Shot(20, 0.0f);
    const std::vector<gfx::RecordedDraw> draws = DrawFlashes();
    ASSERT_EQ(draws.size(), 4u);
    for (int k = 0; k < 2; ++k) {
        const gfx::RecordedDraw& side = draws[size_t(2 * k)];
        const gfx::RecordedDraw& front = draws[size_t(2 * k + 1)];
        EXPECT_EQ(side.vertexCount, 8);
        // Two separate quads of four vertices, each cut into two triangles; the front below is one
        // such quad.
        EXPECT_EQ(side.indices, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5}));
        EXPECT_EQ(side.state.render[size_t(RenderState::DestBlend)], gfx::BlendInvSrcAlpha);
        EXPECT_EQ(front.vertexCount, 4);
        EXPECT_EQ(front.indices, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
        EXPECT_EQ(front.state.render[size_t(RenderState::DestBlend)], gfx::BlendOne);
        EXPECT_EQ(NameOf(front.state.texture[0]).index, 2);
        for (const gfx::RecordedDraw* d : {&side, &front}) {
            EXPECT_EQ(d->state.render[size_t(RenderState::SrcBlend)], gfx::BlendSrcAlpha);
            EXPECT_EQ(d->state.render[size_t(RenderState::AlphaBlendEnable)], 1u);
            EXPECT_EQ(d->state.render[size_t(RenderState::CullMode)], gfx::CullNone);
            // Each flash with its own placement.
            EXPECT_EQ(d->state.transform[0].m[3][2], k == 0 ? 0.0f : 9.0f);
        }
    }
    // The side mesh's far corner and the front quad's first, as laid out.
    float far[3], corner[3];
    // The fourth vertex, at 32 bytes each. These are mesh units before the placement: at size 20
    // the 0.3 becomes 3.
    std::memcpy(far, draws[0].vertices.data() + 3 * 32, sizeof far);
    std::memcpy(corner, draws[1].vertices.data(), sizeof corner);
    EXPECT_EQ(std::vector<float>(far, far + 3), (std::vector<float>{0.025f, 0, 0.3f}));
    EXPECT_EQ(std::vector<float>(corner, corner + 3), (std::vector<float>{-0.075f, -0.075f, 0}));

    const gfx::DeviceState& after = device_.State();
    for (RenderState s : {RenderState::SrcBlend, RenderState::DestBlend, RenderState::AlphaBlendEnable,
                          RenderState::CullMode})
        EXPECT_EQ(after.render[size_t(s)], before.render[size_t(s)]) << int(s);
    // The World matrix with its 7 is back too, so what is drawn next is not moved by the last
    // flash.
    EXPECT_TRUE(after.transform[0] == before.transform[0]);
    (void)n, (void)second;
}

TEST_F(FlashesAndSmoke, ASmokePuffRunsUpItsFramesAndBackDown) {
    SmokePuff p;
    p.dead = 0;
    p.kind = 0;
    // Long enough that the 17 steps, a little over a second, do not end the puff.
    p.lifetime = 100;
    std::vector<int> shown;
    for (int i = 0; i < 17; ++i) {
        // The frame is kept negative on the way down, hence the absolute value. The end frames 7
        // and 0 are shown once at each turn, so the run repeats after 14 steps.
        shown.push_back(std::abs(p.frame));
        SmokeEmitters::UpdatePuff(p, kStep);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));

    // Past its lifetime it dies with its frame kept, and moves this once.
    SmokePuff old;
    old.dead = 0;
    old.kind = 0;
    old.lifetime = 1;
    // The update takes the age to 1.09, past the lifetime of 1. It still rises for that 0.1
    // second, by 0.035.
    old.age = 0.99f;
    old.frame = 3;
    old.position = {0, 10, 0};
    SmokeEmitters::UpdatePuff(old, 0.1f);
    EXPECT_TRUE(old.dead);
    EXPECT_EQ(old.frame, 3);
    EXPECT_FLOAT_EQ(old.position.y, 10.035f);
}

TEST_F(FlashesAndSmoke, AnExplosionsSmokeEmitsEveryOneAndAHalfSecondsWithThreeDrawsEach) {
    const int n = smoke_->AddSmoke(40, 50, 0, 50, 60, 40, 2, 8, 0);
    // A reference, so each look below sees the emitter as the last Advance left it.
    const SmokeEmitter& e = smoke_->Emitter(n);
    std::vector<int> emittedAt;
    for (int tick = 1; tick <= 30; ++tick) {
        const int left = e.emissions_left;
        // Counted afresh for each tick, because both halves matter: three draws when a puff is
        // born and none otherwise. An extra draw would shift the numbers of everything else that
        // shares the generator.
        const uint64_t draws = RandDrawCount;
        smoke_->Advance(0.25f);
        if (e.emissions_left != left) {
            emittedAt.push_back(tick);
            EXPECT_EQ(left - e.emissions_left, 1) << tick;
            EXPECT_EQ(RandDrawCount - draws, 3u) << tick;
        } else {
            EXPECT_EQ(RandDrawCount, draws) << tick;
        }
    }
    // At a quarter second a tick these are 1.75, 3.25, 4.75 and 6.25 seconds. The step is exact in
    // binary, so no rounding can move an emission to another tick.
    EXPECT_EQ(emittedAt, (std::vector<int>{7, 13, 19, 25}));
    EXPECT_EQ(e.live_puffs, 4);
    // Born half a unit up and moved along x by up to 2.
    const SmokePuff& first = e.puffs[0];
    EXPECT_FALSE(first.dead);
    EXPECT_GE(first.position.x, 50.0f);
    EXPECT_LT(first.position.x, 52.5f);
    EXPECT_GT(first.position.y, 0.5f);
}

TEST_F(FlashesAndSmoke, PuffsFadeByKindAndTallWhiteSmokeDrawsTheWhiteFramesStretched) {
    struct Case {
        // Kind 0 rises over the first quarter of its life and falls to nothing at the end; kind 2
        // is halfway down at 0.625. Kind 3 is at half strength at both 0.1 and 0.9, and kind 1
        // does not fade at either end.
        int kind;
        float t, alpha;
    } cases[] = {{0, 0.125f, 0.5f}, {0, 0.25f, 1.0f}, {0, 1.0f, 0.0f}, {2, 0.625f, 0.5f},
                 {3, 0.1f, 0.5f},   {3, 0.9f, 0.5f},  {1, 0.05f, 1.0f}, {1, 0.95f, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SmokeController::PuffAlpha(c.kind, c.t), c.alpha) << c.kind << " " << c.t;

    SetEnvironmentCamera(50, 20, 10);
    const int n = smoke_->AddSmoke(20, 50, 0, 50, 15, 20, 5, 10, 4);
    smoke_->Advance(1.0f);
    SmokeEmitter& e = smoke_->Emitter(n);
    ASSERT_EQ(e.live_puffs, 1);
    SmokePuff& p = e.puffs[0];
    // The lifetime given above is 15, so an age of 3 is a fifth of it.
    p.age = 3.0f;  // t = 0.2
    // A frame on its way down: it must draw picture 5, not look for a negative one.
    p.frame = -5;
    const gfx::DeviceState before = device_.State();
    device_.ClearLog();
    drawing_->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::RecordedDraw& d = device_.Draws()[0];
    EXPECT_EQ(NameOf(d.state.texture[0]).set, 3) << "white frames";
    EXPECT_EQ(NameOf(d.state.texture[0]).index, 5);
    const gfx::Matrix& m = d.state.transform[0];
    // The length of a matrix row is the scale along that axis, whatever way the puff is turned to
    // the camera.
    auto row = [&m](int r) { return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]); };
    // The size goes from 5 to 10, so at 0.2 it is 5 + 0.2 x 5 = 6. Only the upright axis is
    // stretched, to 19.
    EXPECT_NEAR(row(0), 6.0f, 1e-4f);
    EXPECT_NEAR(row(1), 19.0f, 1e-4f);
    EXPECT_NEAR(row(2), 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m.m[3][0], p.position.x);
    EXPECT_FLOAT_EQ(d.state.material.diffuse.a, SmokeController::PuffAlpha(4, 0.2f));
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
    // Puffs are blended and write no depth, so one cannot cut a hole in another drawn behind it
    // later.
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::ZWriteEnable)], 0u);
    // Modulating lets the material's alpha, which carries the fade, scale the picture's own.
    EXPECT_EQ(d.state.stage[0][size_t(gfx::StageState::AlphaOp)], gfx::OpModulate);
    // Depth writing and the world matrix come back as they were, but culling ends at CullCW
    // whatever it was before.
    EXPECT_EQ(device_.State().render[size_t(gfx::RenderState::CullMode)], gfx::CullCW);
    EXPECT_EQ(device_.State().render[size_t(gfx::RenderState::ZWriteEnable)],
              before.render[size_t(gfx::RenderState::ZWriteEnable)]);
    EXPECT_TRUE(device_.State().transform[0] == before.transform[0]);
}

TEST_F(FlashesAndSmoke, RemovingAnEmitterKeepsTheOthersSmokeMarks) {
    // The first two stand four cells apart, so their marks overlap between them at 12; the third
    // is far from both.
    const Vec3 a = SmallMap::At(10, 10), b = SmallMap::At(14, 10), far = SmallMap::At(30, 30);
    const int first = smoke_->AddSmoke(10, a.x, a.y, a.z, 60, 10, 1, 10, 1);
    const int second = smoke_->AddSmoke(10, b.x, b.y, b.z, 60, 10, 1, 10, 1);
    const int third = smoke_->AddSmoke(10, far.x, far.y, far.z, 60, 10, 1, 10, 1);
    EXPECT_EQ(smoke_->Count(), 3);
    EXPECT_GT(map_.Smoke(12, 10), 0);
    EXPECT_GT(map_.Smoke(30, 30), 0);
    smoke_->Remove(first);
    EXPECT_EQ(smoke_->Count(), 2);
    // Cell 7 is three cells from the first emitter but seven from the second, so only the first
    // had marked it.
    EXPECT_EQ(map_.Smoke(7, 10), 0) << "the removed one's own cells";
    EXPECT_GT(map_.Smoke(12, 10), 0) << "the cells it shared with the second";
    EXPECT_GT(map_.Smoke(14, 10), 0);
    EXPECT_GT(map_.Smoke(30, 30), 0);
    smoke_->RemoveAll();
    EXPECT_EQ(smoke_->Count(), 0);
    EXPECT_EQ(map_.Smoke(14, 10), 0);
    EXPECT_EQ(map_.Smoke(30, 30), 0);
    // The next battle lists fresh emitters, not the last one's leftovers.
    EXPECT_TRUE(smoke_->Emitter(second).puffs.empty());
    EXPECT_EQ(smoke_->Emitter(second).end_size, 0.0f);
    (void)third;
}

TEST_F(FlashesAndSmoke, AFinishedFireClearsItsBurningBit) {
    const Vec3 at = SmallMap::At(20, 20);
    // A fire, kind 3, with a life of one second; this kind also sets the burning bit on the map.
    const int n = smoke_->AddSmoke(3, at.x, at.y, at.z, 1.0f, 3, 1, 5, 3);
    EXPECT_TRUE(Burning(20, 20));
    EXPECT_GT(map_.Smoke(20, 20), 0);
    // Ends as soon as the emitter stops. The limit of 40 steps, four seconds, keeps a fire that
    // never ended from hanging the test.
    for (int i = 0; i < 40 && smoke_->Emitter(n).active; ++i) smoke_->Advance(0.1f);
    EXPECT_FALSE(smoke_->Emitter(n).active);
    EXPECT_FALSE(Burning(20, 20));
    // The mark and the count go when the fire runs out by itself, with no call to Remove.
    EXPECT_EQ(map_.Smoke(20, 20), 0);
    EXPECT_EQ(smoke_->Count(), 0);
}

TEST_F(FlashesAndSmoke, ATwentySixthSmokeRestartsEmitterZeroWithoutAStrayBurningBit) {
    const Vec3 fire = SmallMap::At(5, 5);
    // The fire goes in first so that it holds emitter 0, the one that is taken over when all are
    // in use.
    ASSERT_EQ(smoke_->AddSmoke(15, fire.x, fire.y, fire.z, 60, 15, 1, 5, 3), 0);
    // Fills the other emitters well away from the fire, with a kind that does not burn, so cell 5,
    // 5 depends on emitter 0 alone.
    for (int i = 1; i < SmokeEmitters::kEmitters; ++i) {
        const Vec3 at = SmallMap::At(8 + i, 30);
        ASSERT_EQ(smoke_->AddSmoke(10, at.x, at.y, at.z, 60, 10, 1, 3, 0), i);
    }
    EXPECT_EQ(smoke_->Count(), 25);
    EXPECT_TRUE(Burning(5, 5));
    const Vec3 at = SmallMap::At(30, 5);
    // Taking over emitter 0 has to clear the old fire's cells before the new smoke is set. It
    // replaces one, so the count stays at 25.
    EXPECT_EQ(smoke_->AddSmoke(10, at.x, at.y, at.z, 60, 10, 1, 3, 1), 0);
    EXPECT_EQ(smoke_->Count(), 25);
    EXPECT_FALSE(Burning(5, 5));
    EXPECT_EQ(map_.Smoke(5, 5), 0);
    EXPECT_EQ(smoke_->Emitter(0).kind, 1);
    // A freed emitter is the next one taken.
    smoke_->Remove(7);
    EXPECT_EQ(smoke_->Count(), 24);
    EXPECT_EQ(smoke_->AddSmoke(10, at.x, at.y, at.z, 60, 10, 1, 3, 1), 7);
    EXPECT_EQ(smoke_->Count(), 25);
}

// The battle advances its smoke; drawing it, however often, changes
// nothing of it and draws no number.
TEST_F(FlashesAndSmoke, DrawingTheSmokeLeavesItAsItWas) {
    SetEnvironmentCamera(50, 20, 10);
    const int n = smoke_->AddSmoke(40, 50, 0, 50, 60, 40, 2, 8, 0);
    // Two seconds are past the first emission, so there is one puff to draw and to compare.
    smoke_->Advance(2.0f);
    const SmokeEmitter& e = smoke_->Emitter(n);
    ASSERT_EQ(e.live_puffs, 1);
    // A copy to compare with; the reference taken after the drawing reads the same puff again.
    const SmokePuff before = e.puffs[0];
    const int left = e.emissions_left;
    const uint64_t draws = RandDrawCount;
    // Many drawings between two battle steps, as on a fast display: the frame, the timers and the
    // draw count must not depend on how many there were.
    for (int i = 0; i < 20; ++i) drawing_->Render();
    EXPECT_EQ(e.emissions_left, left);
    const SmokePuff& after = e.puffs[0];
    EXPECT_EQ(after.frame, before.frame);
    EXPECT_EQ(after.age, before.age);
    EXPECT_EQ(after.frame_timer, before.frame_timer);
    EXPECT_EQ(after.position.x, before.position.x);
    EXPECT_EQ(after.position.y, before.position.y);
    EXPECT_EQ(RandDrawCount, draws);
    // Without a battle there is nothing to draw.
    TheBattleEffects = nullptr;
    device_.ClearLog();
    drawing_->Render();
    EXPECT_TRUE(device_.Draws().empty());
    TheBattleEffects = &effects_;
}

}  // namespace

namespace {

// Where the smoke part's visit reads each number.
class Places : public StateFieldVisitor {
public:
    // An address and the number of bytes the visit covers from there.
    struct Place {
        const void* at;
        int size;
    };
    void Number(const char*, int32_t, uint64_t, int size, char, void* place) override {
        // A number handed over without a place covers no byte of a record, so it cannot count
        // towards one.
        if (place) places.push_back({place, size});
    }
    void Text(const char*, char* bytes, size_t size) override { places.push_back({bytes, int(size)}); }
    std::vector<Place> places;
};

// The bytes of a record that are read by the visit, left out by name or
// padding (left as they were by a fresh record's constructor); the first
// byte that is none of these, or -1.
template <class T>
int FirstUnlistedByte(const T& record, const Places& list, const std::vector<std::pair<const void*, size_t>>& left_out) {
    // Padding starts out as seen; every other byte has to be covered by the visit or by left_out.
    // A field added to a record but not to its visit is thus reported by its offset.
    std::vector<bool> seen = PaddingBytes<T>();
    const auto* base = reinterpret_cast<const uint8_t*>(&record);
    auto mark = [&](const void* at, size_t size) {
        const auto* p = static_cast<const uint8_t*>(at);
        // The list holds places from every record the visit walked, so those outside this one are
        // passed over.
        if (p < base || p >= base + sizeof(T)) return;
        for (size_t i = size_t(p - base); i < size_t(p - base) + size && i < sizeof(T); ++i) seen[i] = true;
    };
    for (const Places::Place& p : list.places) mark(p.at, size_t(p.size));
    for (const auto& [at, size] : left_out) mark(at, size);
    for (size_t i = 0; i < sizeof(T); ++i)
        if (!seen[i]) return int(i);
    return -1;
}

}  // namespace

TEST_F(FlashesAndSmoke, TheSmokePartListsEveryByteOfItsEmittersAndPuffs) {
    const int n = smoke_->AddSmoke(4, 50, 0, 50, 6, 4, 1, 2, 3);
    smoke_->Advance(2.0f);
    Places list;
    visit_smoke_state(list);
    const SmokeEmitter& e = smoke_->Emitter(n);
    // The puffs are walked one by one.
    EXPECT_EQ(FirstUnlistedByte(e, list, {{&e.puffs, sizeof e.puffs}}), -1);
    // back() on an empty list would be undefined, so this stops the test first.
    ASSERT_FALSE(e.puffs.empty());
    EXPECT_EQ(FirstUnlistedByte(e.puffs.back(), list, {}), -1);
    // Every emitter is listed, the idle ones too.
    EXPECT_GT(list.places.size(), size_t(SmokeEmitters::kEmitters) * 12);
}

TEST_F(FlashesAndSmoke, TheExplosionPartListsEveryByteOfEachSlot) {
    // One slot is in use and the last stays idle, so both kinds are checked for bytes the visit
    // passes over.
    effects_.explosions.Add(7, {50, 0, 50}, 4.0f, 1, 1.0f, 1, 0.0666667f);
    Places list;
    visit_explosion_state(list);
    EXPECT_EQ(FirstUnlistedByte(effects_.explosions.Slot(0), list, {}), -1);
    EXPECT_EQ(FirstUnlistedByte(effects_.explosions.Slot(Explosions::kSlots - 1), list, {}), -1) << "idle too";
}

TEST_F(FlashesAndSmoke, TheTracerAndDirtPartsListEveryByteOfTheirSlotsAndTheCountInFlight) {
    effects_.tracers.Add({10, 0, 10}, {90, 0, 10}, 0.0f, 7, 3, true);
    effects_.dirt.Add({50, 0, 50}, 0.5f, 0, 0.030303f);
    Places list;
    visit_tracer_state(list);
    visit_dirt_state(list);
    // The whole container is checked here, not one slot, so its count in flight must be listed
    // along with the slots.
    EXPECT_EQ(FirstUnlistedByte(effects_.tracers, list, {}), -1);
    EXPECT_EQ(FirstUnlistedByte(effects_.dirt, list, {}), -1);
}

// A wreck smokes and burns only with its blast's explosion: once that has
// gone, a knocked-out or destroyed vehicle draws no smoke or flames.
TEST_F(FlashesAndSmoke, AWreckDrawsNoSmokeOrFlamesOfItsOwn) {
    soldier unit;
    unit.position = {50, 10, 50};
    vehicle wreck;
    // The vehicle finds its unit by this index, so it has to match the entry filled in unit_table
    // below.
    wreck.unit_index = 7;
    unit_table[7] = &unit;
    vehicle_table[3] = &wreck;
    SetEnvironmentCamera(50, 40, 20);
    // Every state of a wreck but the intact one: knocked out, both, and destroyed only. The trace
    // shows them as 10, 11 and 1.
    for (const auto& [knocked_out, destroyed] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
        SCOPED_TRACE(knocked_out * 10 + destroyed);
        wreck.knocked_out = uint8_t(knocked_out);
        wreck.destroyed = uint8_t(destroyed);
        // Half a minute of battle smoke with the wreck in the tables, ample time for an emitter to
        // show a puff if the wreck had started one.
        for (int i = 0; i < 30; ++i) smoke_->Advance(1.0f);
        device_.ClearLog();
        drawing_->Render();
        EXPECT_TRUE(device_.Draws().empty());
    }
    // The tables hold plain pointers to locals of this test, so the entries are cleared before
    // those go out of scope.
    vehicle_table[3] = nullptr;
    unit_table[7] = nullptr;
}
