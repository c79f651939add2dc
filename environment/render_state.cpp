// The fixed device state that brackets every render-list pass, and the
// helpers of renderables that draw straight through the device.
#include <optional>

#include "environment/environment.h"
#include "environment/render_list.h"
#include "gfx/device.h"
#include "gfx/kit_render.h"

namespace {

using gfx::RenderState;
using gfx::StageState;

// From the start of a pass to its end.
std::optional<gfx::SavedStates> g_saved;

// Looked up afresh on each call, so no pointer is kept between the start and the end of a pass;
// both callers test for null.
EnvironmentSettings* Settings() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.settings;
}

}  // namespace

// Must be paired with EndRenderListState. Lights and fog are applied before the device test and
// before the states are saved, so g_saved does not stand for them; the end undoes them by calls of
// their own.
void BeginRenderListState() {
    EnvApplyLights();
    if (EnvironmentSettings* s = Settings()) s->ApplyFog();
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    gfx::SavedStates& saved = g_saved.emplace(*d);
    // The renderables of the pass change these as they go.
    saved.Keep({RenderState::Ambient, RenderState::Lighting});
    saved.Keep(gfx::Transform::World);
    // Has to come before SetWhiteMaterial, which writes to the device directly and would leave the
    // earlier material unrecorded.
    saved.KeepMaterial();

    SetWhiteMaterial();
    saved.Set(0, StageState::MinFilter, gfx::FilterLinear);
    saved.Set(0, StageState::MagFilter, gfx::FilterLinear);
    saved.Set(RenderState::ZWriteEnable, 1);
    saved.Set(RenderState::ZEnable, 1);
    saved.Set(0, StageState::ColorArg1, gfx::ArgDiffuse);
    saved.Set(0, StageState::ColorArg2, gfx::ArgTexture);
    saved.Set(0, StageState::ColorOp, gfx::OpModulate);
    saved.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    // The blend factors above are ready but blending is off; a translucent renderable need only
    // switch this on, as SkyClass::Render does.
    saved.Set(RenderState::AlphaBlendEnable, 0);
    saved.Set(0, StageState::AlphaArg1, gfx::ArgDiffuse);
    saved.Set(0, StageState::AlphaArg2, gfx::ArgTexture);
    saved.Set(0, StageState::AlphaOp, gfx::OpModulate);
}

// Without a device at the start g_saved is empty and the reset does nothing, while lights and fog
// are still undone.
void EndRenderListState() {
    EnvRestoreLights();
    if (EnvironmentSettings* s = Settings()) s->EndFog();
    g_saved.reset();
}

// A null texture, or no current KitRenderer to translate it, clears stage 0, so the previous
// draw's texture does not linger.
void SetDeviceTexture(kit::Texture* texture) {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    gfx::KitRenderer* kitDrawing = gfx::KitRenderer::Current();
    d->SetTexture(0, texture && kitDrawing ? kitDrawing->DeviceTexture(texture) : nullptr);
}

void SetWhiteMaterial() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    gfx::Material white;
    white.diffuse = white.ambient = white.specular = {1, 1, 1, 1};
    white.emissive = {0, 0, 0, 0};
    white.power = 0;
    d->SetMaterial(white);
}

void SetIdentityWorldTransform() {
    if (gfx::Device* d = EnvironmentDevice()) d->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());
}
