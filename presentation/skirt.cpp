// The world skirt.
#include "presentation/skirt.h"

#include <optional>

#include "core/angles.h"
#include "core/texture.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/static_models.h"
#include "gfx/device.h"
#include "presentation/static_drawing.h"

SkirtClass* TheSkirt = nullptr;

namespace {

constexpr const char* kModels[SkirtClass::kSlots] = {
    "models\\World\\world_skirt1.dff", "models\\World\\world_skirt2.dff", "models\\World\\world_skirt3.dff",
    "models\\World\\world_skirt4.dff"};
constexpr const char* kTextures[SkirtClass::kSlots] = {"Textures\\skirt_grass.bmp", "skirt_h.bmp", "skirt_h.bmp",
                                                       "skirt_h.bmp"};
constexpr float kStandUp = HalfPi;

}  // namespace

SkirtClass::SkirtClass() : Renderable(-8, "Skirt") {
    for (int i = 0; i < kSlots; ++i) {
        meshes_[i] = ReadStaticMesh(kModels[i]);
        if (!meshes_[i]) continue;
        textures_[i] = QV_Util::Texture::Load(QV_Util::String(kTextures[i]),
                                              QV_Util::TextureTile | QV_Util::TextureColourKey);
        if (textures_[i]) textures_[i]->AddRef();
    }
    if (meshes_[0])
        for (StaticMesh::Vertex& v : meshes_[0]->vertices) {
            v.nx = 0;
            v.ny = 0;
            v.nz = 1;
        }
}

SkirtClass::~SkirtClass() {
    for (QV_Util::Texture*& t : textures_) ReleaseTexture(t);
    for (StaticMesh*& mesh : meshes_) DeleteStaticMesh(mesh);
}

void SkirtClass::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d || hidden_) return;
    using gfx::RenderState;
    using gfx::StageState;
    d->SetStageState(0, StageState::AlphaArg1, gfx::ArgCurrent);
    d->SetStageState(0, StageState::MinFilter, gfx::FilterPoint);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterPoint);
    d->SetRenderState(RenderState::CullMode, gfx::CullNone);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::AlphaTestEnable, 1);
    d->SetRenderState(RenderState::AlphaFunc, gfx::CmpNotEqual);
    d->SetRenderState(RenderState::AlphaRef, 0);
    gfx::SavedStates saved(*d);
    const WorldExtent extent = GetWorldExtent();
    const float half = LandSystemClass::kTileSize * 0.5f;
    saved.Set(gfx::Transform::World,
                    gfx::RotationYawPitchRoll(0, kStandUp, 0) *
                        gfx::TranslationMatrix(float(extent.landTilesX) * half, 0, float(extent.landTilesZ) * half));
    // Where the land surely shows, the skirt lies beyond it or under its
    // edge, below the land's lowest, so the depth test would throw all of
    // it away there; cut to the rest of the screen, the rasteriser never
    // reaches those pixels. With nothing left, nothing is drawn.
    const std::optional<gfx::Device::Cut> cut = d->CurrentCut();
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    const bool shows = d->PlainDrawing() || !env.land || !env.land->HasTiles() ||
                       d->NarrowDrawCut(env.land->NotSurelyLand(*d));
    for (int i = 0; i < kSlots && shows; ++i) {
        const StaticMesh* mesh = meshes_[i];
        if (!mesh) continue;
        if (i < 2) d->SetTexture(0, textures_[i] ? textures_[i]->GetSurface() : nullptr);
        DrawStaticMesh(*d, *mesh);
    }
    d->RestoreCut(cut);
    d->SetStageState(0, StageState::MinFilter, gfx::FilterLinear);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterLinear);
    d->SetRenderState(RenderState::CullMode, gfx::CullCW);
    d->SetStageState(0, StageState::Address, gfx::AddressWrap);
    d->SetStageState(0, StageState::AlphaArg2, gfx::ArgTexture);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(RenderState::AlphaTestEnable, 0);
}
