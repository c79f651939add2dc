// Smoke and fire.
#include "presentation/smoke.h"

#include <cstdio>
#include <cstdlib>

#include "environment/env_device.h"
#include "environment/environment.h"
#include "gfx/kit_render.h"
#include "kit/texture.h"
#include "simulation/battle_effects.h"

namespace {

// The pictures of each kind's own frames ("%d%d": the frame's tens and
// units); their counts are the lock-step half's.
struct KindFrames {
    const char* texture;
    const char* mask;
};
// Rows are indexed by kind. A row with null names needs an own-frame count of zero, since the
// constructor passes the name to snprintf as its format.
constexpr KindFrames kKindFrames[SmokeController::kKinds] = {
    {"qv_us_brownsmoke_xr00%d%d", "qv_us_greysmokenew_xr00%d%dmask"},
    {"qv_us_whitesmoke_xr00%d%d", "qv_us_greysmokenew_xr00%d%dmask"},
    {"qv_us_brownsmoke_xr00%d%d", "qv_us_greysmokenew_xr00%d%dmask"},
    {"fire_co00%d%d", "fire_co00%d%dmask"},
    {nullptr, nullptr},
};
// Kind 4 draws with kind 1's frames.
int FramesOf(int kind) { return kind == 4 ? 1 : kind; }
// Guards the lookup in frames_, whose rows exist only for 0 to kKinds - 1.
bool KnownKind(int kind) { return kind >= 0 && kind < SmokeController::kKinds; }

// The corners lie half a unit from the centre, so the scale in the world matrix is the puff's full
// width and height and the translation is its centre.
const gfx::LitTexturedVertex kQuad[4] = {
    {-0.5f, -0.5f, 0, 0, 1, 0, 0, 0},
    {0.5f, -0.5f, 0, 0, 1, 0, 1, 0},
    {-0.5f, 0.5f, 0, 0, 1, 0, 0, 1},
    {0.5f, 0.5f, 0, 0, 1, 0, 1, 1},
};
const uint16_t kQuadIndices[6] = {0, 2, 3, 0, 3, 1};

// One camera-facing quad: scaled along the axes that look from the eye at
// the point, there.
void DrawPuffQuad(gfx::Device& d, const Vec3& eye, const Vec3& at, const Vec3& scale, kit::Texture* texture) {
    FrameAxes axes;
    // The direction is taken per puff, so each quad turns to the eye's position and not merely
    // parallel to the screen.
    MatrixLookAlong(axes, at - eye);
    gfx::Matrix m;
    // Each row is one axis times its scale, with the position in the last row. The quad has no
    // depth, so scale.z does not change its shape.
    const Vec3 rows[3] = {axes.right * scale.x, axes.up * scale.y, axes.at * scale.z};
    for (int r = 0; r < 3; ++r) m.m[r][0] = rows[r].x, m.m[r][1] = rows[r].y, m.m[r][2] = rows[r].z, m.m[r][3] = 0;
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1;
    d.SetTransform(gfx::Transform::World, m);
    SetDeviceTexture(texture);
    d.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kQuad, 4, kQuadIndices, 6);
}

}  // namespace

// Slots past a kind's own count stay null from the member initializer. That count must not exceed
// the 16 slots of a row.
SmokeController::SmokeController() : Renderable(122, "Smokes") {
    char name[64], mask[64];
    for (int k = 0; k < kKinds; ++k)
        for (int f = 0; f < SmokeEmitters::OwnFrameCount(k); ++f) {
            // The two digits are filled in separately: frame 7 of the fire row gives 0 and 7, so
            // fire_co0007 with fire_co0007mask.
            std::snprintf(name, sizeof name, kKindFrames[k].texture, f / 10, f % 10);
            std::snprintf(mask, sizeof mask, kKindFrames[k].mask, f / 10, f % 10);
            frames_[k][f] = kit::ReadTexture(name, mask);
        }
}

// Kind 4 borrows kind 1's pictures at lookup and holds no pointers to them, so they are released
// once.
SmokeController::~SmokeController() {
    for (auto& kind : frames_)
        for (kit::Texture*& t : kind)
            if (t) t->Release();
}

kit::Texture* SmokeController::FrameTexture(int kind, int frame) const {
    if (!KnownKind(kind)) return nullptr;
    // The sign is dropped, so frame -3 shows picture 3. A frame of 16 or more gives null, as does
    // a slot that was never filled.
    frame = std::abs(frame);
    return frame < 16 ? frames_[FramesOf(kind)][frame] : nullptr;
}

// Kinds without a constant alpha rise to full at a quarter of their life and then fall evenly to
// zero: t = 0.1 gives 0.4, 0.25 gives 1, 0.5 about 0.67 and 1 gives 0.
float SmokeController::PuffAlpha(int kind, float t) {
    if (kind == 1) return 1.0f;
    if (kind == kFire) return 0.5f;
    return t <= 0.25f ? 4.0f * t : 1.0f - (t - 0.25f) * 1.3333334f;
}

void SmokeController::Render() {
    gfx::Device* d = EnvironmentDevice();
    const BattleEffects* shown = ShownBattleEffects();
    if (!d || !shown) return;
    const SmokeEmitters& emitters = shown->smoke;
    using gfx::RenderState;
    using gfx::StageState;
    // The kit's z-write and z-test are the device's.
    gfx::SavedStates saved(*d);
    saved.Keep({RenderState::ZEnable, RenderState::ZWriteEnable});
    saved.Keep(gfx::Transform::World);
    saved.KeepMaterial();

    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EnvApplyLights();
    if (objects.settings) objects.settings->ApplyFog();
    // Puffs are drawn in emitter order, not sorted by distance. With depth writes on, a near puff
    // drawn first would cut away those behind it instead of blending.
    gfx::SetKitRenderState(*d, gfx::KitState::ZWriteEnable, 0);
    // Multiplies the picture's alpha by the lit colour's alpha, so the mask gives the shape and
    // the material the fade.
    saved.Set(0, StageState::AlphaOp, gfx::OpModulate);
    saved.Set(0, StageState::AlphaArg1, gfx::ArgTexture);
    saved.Set(0, StageState::AlphaArg2, gfx::ArgDiffuse);
    saved.Set(RenderState::AlphaBlendEnable, 1);
    saved.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    // Culling is not put back: the pass leaves it clockwise.
    d->SetRenderState(RenderState::CullMode, gfx::CullNone);

    float cx, cy, cz;
    GetEnvironmentCamera(&cx, &cy, &cz);
    // White: its alpha carries each puff's fade.
    gfx::Material white;
    white.diffuse = white.ambient = white.specular = white.emissive = {1, 1, 1, 1};
    for (int i = 0; i < SmokeEmitters::kEmitters; ++i) {
        const SmokeEmitter& e = emitters.Emitter(i);
        if (!e.active || e.finished) continue;
        for (const SmokePuff& p : e.puffs) {
            if (p.dead) continue;
            // A lifetime of zero counts as fully aged, which avoids the division and gives the end
            // size.
            const float t = p.lifetime != 0 ? p.age / p.lifetime : 1.0f;
            white.diffuse.a = PuffAlpha(e.kind, t);
            d->SetMaterial(white);
            // Size runs evenly from start to end: from 2 to 6 at t = 0.5 it is 4.
            const float size = e.start_size + t * (e.end_size - e.start_size);
            Vec3 scale;
            switch (e.kind) {
            // The extra term stretches the puff with age: size 4 at t = 0.5 gives a height of 6 +
            // 2.5 = 8.5 here, but 6 + 25 = 31 in the default case.
            case 0: scale = {size, 1.5f * size + 5.0f * t, size}; break;
            case 1: scale = {3.0f * size + 4.0f * t, size, size}; break;
            case kFire: scale = {size, size, size}; break;
            default: scale = {size, 1.5f * size + 50.0f * t, size}; break;
            }
            DrawPuffQuad(*d, Vec3{cx, cy, cz}, p.position, scale, FrameTexture(e.kind, p.frame));
        }
    }

    // Lights and fog were applied before the loop and are ended here, so the code between must not
    // return early.
    EnvRestoreLights();
    if (objects.settings) objects.settings->EndFog();
    d->SetRenderState(RenderState::CullMode, gfx::CullCW);
}
