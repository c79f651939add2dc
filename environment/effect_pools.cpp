// The billboard effect pools.
#include "environment/effect_pools.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "gfx/device.h"
#include "kit/texture.h"

namespace {

// Draws dirt and explosion sprites as camera-facing quads. The slots belong to the battle and are
// fetched at each Render through the function given to ShowFrom; without that function, its slots
// or a device, nothing is drawn. Each controller reads its textures when constructed and releases
// them when destroyed. Dirt is drawn straight from its slots, while explosions also keep a smoke
// frame of their own for each slot, which moves on with each draw. Both draw inside a
// BillboardPass, which brackets the device state changes.
constexpr int kSequenceFrames = 45;
// Each kind has three blocks of 45 places: two fire sequences, then smoke. Smoke frame 7 of kind 2
// is therefore at 2 x 135 + 90 + 7 = 367.
constexpr int kKindTextures = 3 * kSequenceFrames;

// Where the battle's dirt and explosions are read.
DirtKickupController::ShownSlots g_shownDirt = nullptr;
GrenadeExplosionController::ShownSlots g_shownExplosions = nullptr;

EffectTexture ReadEffectTexture(const char* name, const char* mask) {
    EffectTexture t{name, mask, nullptr};
    t.texture = kit::ReadTexture(t.name, t.mask);
    return t;
}

// Places without a texture are skipped, and emptying the table keeps a texture from being released
// twice.
void ReleaseTextures(std::vector<EffectTexture>& textures) {
    for (EffectTexture& t : textures)
        if (t.texture) t.texture->Release();
    textures.clear();
}

// Null for an index outside the table.
kit::Texture* TextureAt(const std::vector<EffectTexture>& textures, int index) {
    return index >= 0 && index < int(textures.size()) ? textures[size_t(index)].texture : nullptr;
}

// A unit quad in its own plane, facing along -z toward the viewer; the
// texture's left edge lies on +x, which the camera shows on the left.
const gfx::LitTexturedVertex kQuad[4] = {
    {0.5f, 0.5f, 0, 0, 0, -1, 0, 0},
    {-0.5f, 0.5f, 0, 0, 0, -1, 1, 0},
    {0.5f, -0.5f, 0, 0, 0, -1, 0, 1},
    {-0.5f, -0.5f, 0, 0, 0, -1, 1, 1},
};
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// The device states a billboard pass changes, saved at its start and put
// back at its end, with culling back to clockwise.
class BillboardPass {
public:
    explicit BillboardPass(gfx::Device& d) : d_(d), saved_(d) {
        using gfx::RenderState;
        // Draw changes the transform, material and texture directly on the device, so they are
        // kept here without setting new ones.
        saved_.Keep(gfx::Transform::World);
        saved_.KeepMaterial();
        saved_.KeepTexture(0);
        saved_.Set(RenderState::AlphaBlendEnable, 1);
        saved_.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
        saved_.Set(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
        // Culling bypasses saved_, so the destructor has to set it by hand; saved_ is destroyed
        // after that and puts back the rest.
        d.SetRenderState(RenderState::CullMode, gfx::CullNone);
        saved_.Set(RenderState::Lighting, 1);
    }
    ~BillboardPass() { d_.SetRenderState(gfx::RenderState::CullMode, gfx::CullCW); }
    BillboardPass(const BillboardPass&) = delete;
    BillboardPass& operator=(const BillboardPass&) = delete;

    // One quad facing the camera at the point, `size` across.
    void Draw(const Vec3& position, float size, kit::Texture* texture, float alpha) {
        // White and self-lit, so the sprite shows its texture's own colours
        // whatever the lights; the alpha is the layer's.
        gfx::Material m;
        m.diffuse = m.ambient = {1, 1, 1, alpha};
        m.emissive = {1, 1, 1, 0};
        d_.SetMaterial(m);
        float cx, cy, cz;
        GetEnvironmentCamera(&cx, &cy, &cz);
        FrameAxes axes;
        // The axes are worked out anew for each quad from the line between camera and sprite, so
        // sprites off to the side also turn toward the camera.
        MatrixLookAlong(axes, position - Vec3{cx, cy, cz});
        gfx::Matrix world;
        // The quad reaches 0.5 either way from its centre, so a size of 4 puts its edges 2 units
        // out.
        const Vec3 rows[3] = {axes.right * size, axes.up * size, axes.at * size};
        for (int r = 0; r < 3; ++r) {
            world.m[r][0] = rows[r].x, world.m[r][1] = rows[r].y, world.m[r][2] = rows[r].z, world.m[r][3] = 0;
        }
        world.m[3][0] = position.x, world.m[3][1] = position.y, world.m[3][2] = position.z, world.m[3][3] = 1;
        d_.SetTransform(gfx::Transform::World, world);
        SetDeviceTexture(texture);
        d_.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kQuad, 4, kQuadIndices, 6);
    }
    // Sets the device directly; the constructor already put this state under saved_, so the pass
    // still restores it.
    void Blend(gfx::Blend destination) { d_.SetRenderState(gfx::RenderState::DestBlend, destination); }

private:
    gfx::Device& d_;
    gfx::SavedStates saved_;
};

}  // namespace

DirtKickupController::DirtKickupController() : Renderable(1, "DirtKickups") {
    char name[64], mask[64];
    for (int f = 0; f < kFrames; ++f) {
        // Two digits are written separately, so frame 7 reads Dirt_a_0007 and its mask
        // Dirt_a_0007mask. Textures are added in frame order, which lets Render use the frame as
        // the index.
        std::snprintf(name, sizeof name, "DirtKick\\Dirt_a_00%d%d", f / 10, f % 10);
        std::snprintf(mask, sizeof mask, "DirtKick\\Dirt_a_00%d%dmask", f / 10, f % 10);
        textures_.push_back(ReadEffectTexture(name, mask));
    }
}

DirtKickupController::~DirtKickupController() { ReleaseTextures(textures_); }

void DirtKickupController::ShowFrom(ShownSlots slots) { g_shownDirt = slots; }

void DirtKickupController::Render() {
    gfx::Device* d = EnvironmentDevice();
    const DirtSlot* shown = g_shownDirt ? g_shownDirt() : nullptr;
    if (!d || !shown) return;
    BillboardPass pass(*d);
    for (int i = 0; i < kSlots; ++i) {
        const DirtSlot& s = shown[i];
        // Only one row of dirt textures is loaded, so slots asking for another row are not drawn.
        if (!s.active || s.texture_row != 0) continue;
        pass.Draw(s.position, s.scale, TextureAt(textures_, s.frame), 1.0f);
    }
}

GrenadeExplosionController::GrenadeExplosionController() : Renderable(123, "GrenadeExplosions") {
    static const char* const kFireBases[kKinds] = {"AP_exp\\exp_ap", "HE_exp\\exp_he", "fire_exp\\exp_fe",
                                                   "SM_exp\\exp_he"};
    static const char* const kSmokeBases[kKinds] = {"AP_exp\\smk_ap1_", "HE_exp\\smk_he1_", "fire_exp\\smk_fe2_",
                                                    "SM_exp\\smk_he1_"};
    textures_.resize(size_t(kKinds * kKindTextures));
    char name[64], mask[64];
    for (int k = 0; k < kKinds; ++k) {
        for (int sequence = 1; sequence <= 2; ++sequence)
            for (int f = 0; f < kFireFrames; ++f) {
                std::snprintf(name, sizeof name, "%s%d_00%d%d", kFireBases[k], sequence, f / 10, f % 10);
                std::snprintf(mask, sizeof mask, "%s%d_00%d%dMask", kFireBases[k], sequence, f / 10, f % 10);
                // Sequences count from 1 in file names but from 0 in the table: kind 1, sequence
                // 2, frame 3 goes to 135 + 45 + 3 = 183.
                textures_[size_t(k * kKindTextures + (sequence - 1) * kSequenceFrames + f)] =
                    ReadEffectTexture(name, mask);
            }
        for (int f = 0; f < kSmokeFrames; ++f) {
            std::snprintf(name, sizeof name, "%s00%d%d", kSmokeBases[k], f / 10, f % 10);
            std::snprintf(mask, sizeof mask, "%s00%d%dMask", kSmokeBases[k], f / 10, f % 10);
            textures_[size_t(k * kKindTextures + 2 * kSequenceFrames + f)] = ReadEffectTexture(name, mask);
        }
    }
}

GrenadeExplosionController::~GrenadeExplosionController() { ReleaseTextures(textures_); }

void GrenadeExplosionController::ShowFrom(ShownSlots slots) { g_shownExplosions = slots; }

void GrenadeExplosionController::Render() {
    gfx::Device* d = EnvironmentDevice();
    const ExplosionSlot* shown = g_shownExplosions ? g_shownExplosions() : nullptr;
    if (!d || !shown) return;
    BillboardPass pass(*d);
    for (int i = 0; i < kSlots; ++i) {
        const ExplosionSlot& s = shown[i];
        ShownSmoke& own = smoke_[i];
        if (!s.active) {
            // Forgetting the slot here makes its next explosion start its smoke afresh.
            own.started = false;
            continue;
        }
        // A new explosion in the slot starts its smoke afresh.
        if (!own.started || s.frame < own.frame || s.smoke_frame != own.first_frame) {
            // A frame that runs backward or a changed starting smoke frame reveals a slot that was
            // reused without being seen inactive in between. The slot's smoke_frame is only a
            // starting point; the running frame is own.smoke_frame.
            own.started = true;
            own.first_frame = own.smoke_frame = s.smoke_frame;
        }
        own.frame = s.frame;
        // Only the four kinds have textures.
        if (s.kind < 0 || s.kind >= kKinds) continue;
        int base = s.kind * kKindTextures;
        if (s.frame < kFireFrames) {
            // Set again for each slot, because the smoke of the slot before left the blend
            // additive.
            pass.Blend(gfx::BlendInvSrcAlpha);
            // The variant picks the fire sequence and must be 0 or 1, since 2 would land in the
            // smoke block. TextureAt checks only the bounds of the whole table.
            pass.Draw(s.position, s.size, TextureAt(textures_, base + s.variant * kSequenceFrames + s.frame), 1.0f);
        }
        // Opaque for the first half of the explosion, then fading evenly toward 0: three quarters
        // through, alpha is 1 - 2 x 0.25 = 0.5.
        float alpha = s.frame < kFrames / 2 ? 1.0f : 1.0f - 2.0f * (float(s.frame) / float(kFrames) - 0.5f);
        // Smoke is added to the picture in proportion to its alpha, so it vanishes smoothly as
        // alpha nears 0.
        pass.Blend(gfx::BlendOne);
        pass.Draw(s.smoke_position, 2.0f * s.size,
                  TextureAt(textures_, base + 2 * kSequenceFrames + own.smoke_frame), alpha);
        // Smoke loops back to frame 0 after its last frame. It moves one frame per Render, so its
        // pace follows the drawing rate, not the slot's frame.
        own.smoke_frame = own.smoke_frame >= kSmokeFrames - 1 ? 0 : own.smoke_frame + 1;
    }
}
