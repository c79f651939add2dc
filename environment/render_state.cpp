// The fixed device state that brackets every render-list pass, and the
// helpers of renderables that draw straight through the device.
#include "environment/environment.h"
#include "environment/render_list.h"
#include "gfx/device.h"
#include "gfx/kit_render.h"

namespace {

using gfx::RenderState;
using gfx::StageState;

constexpr RenderState kSavedRenderStates[] = {
    RenderState::SrcBlend, RenderState::DestBlend, RenderState::AlphaBlendEnable,
    RenderState::Ambient,  RenderState::Lighting,  RenderState::ZWriteEnable,
    RenderState::ZEnable};
constexpr StageState kSavedStageStates[] = {
    StageState::AlphaArg1, StageState::AlphaArg2, StageState::AlphaOp,   StageState::ColorArg1,
    StageState::ColorArg2, StageState::ColorOp,   StageState::MinFilter, StageState::MagFilter};

struct SavedState {
    gfx::Material material;
    uint32_t render[std::size(kSavedRenderStates)];
    uint32_t stage[std::size(kSavedStageStates)];
    gfx::Matrix world;
};
SavedState g_saved;

EnvironmentSettings* Settings() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.settings;
}

}  // namespace

void BeginRenderListState() {
    EnvApplyLights();
    if (EnvironmentSettings* s = Settings()) s->ApplyFog();
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    g_saved.material = d->GetMaterial();
    for (size_t i = 0; i < std::size(kSavedRenderStates); ++i)
        g_saved.render[i] = d->GetRenderState(kSavedRenderStates[i]);
    for (size_t i = 0; i < std::size(kSavedStageStates); ++i)
        g_saved.stage[i] = d->GetStageState(0, kSavedStageStates[i]);
    g_saved.world = d->GetTransform(gfx::Transform::World);

    SetWhiteMaterial();
    d->SetStageState(0, StageState::MinFilter, gfx::FilterLinear);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterLinear);
    d->SetRenderState(RenderState::ZWriteEnable, 1);
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetStageState(0, StageState::ColorArg1, gfx::ArgDiffuse);
    d->SetStageState(0, StageState::ColorArg2, gfx::ArgTexture);
    d->SetStageState(0, StageState::ColorOp, gfx::OpModulate);
    d->SetRenderState(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    d->SetRenderState(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetStageState(0, StageState::AlphaArg1, gfx::ArgDiffuse);
    d->SetStageState(0, StageState::AlphaArg2, gfx::ArgTexture);
    d->SetStageState(0, StageState::AlphaOp, gfx::OpModulate);
}

void EndRenderListState() {
    EnvRestoreLights();
    if (EnvironmentSettings* s = Settings()) s->EndFog();
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    d->SetMaterial(g_saved.material);
    for (size_t i = 0; i < std::size(kSavedRenderStates); ++i)
        d->SetRenderState(kSavedRenderStates[i], g_saved.render[i]);
    for (size_t i = 0; i < std::size(kSavedStageStates); ++i)
        d->SetStageState(0, kSavedStageStates[i], g_saved.stage[i]);
    d->SetTransform(gfx::Transform::World, g_saved.world);
}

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
