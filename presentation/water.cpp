// The battlefield's animated water.
#include "presentation/water.h"

#include <algorithm>
#include <string>

#include "core/angles.h"
#include "core/texture.h"
#include "environment/env_device.h"
#include "environment/model_loading.h"
#include "environment/static_models.h"
#include "gfx/device.h"
#include "gfx/kit_render.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "presentation/static_drawing.h"

WaterAnimClass* TheWaterAnim = nullptr;
float WaterLevel = 0.0f;
int WaterFrameNumber = 100;
int WaterFrameDivider = 2;

namespace {

constexpr float kRaise = 0.1f;

WaterKind g_kinds[kWaterKinds];
int32_t g_kindsInUse = 0;
// The live water object; the kinds belong to it.
WaterAnimClass* g_live = nullptr;

std::string KindName(int k) {
    if (k == 0) return "pegasus_water.DFF";
    if (k == 1) return "80_80water.DFF";
    return "water_" + std::to_string(k) + ".DFF";
}

bool SameName(const char* a, const std::string& b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    return !a[i] && i == b.size();
}

int FindKind(const char* name) {
    for (int k = 0; k < kWaterNamedKinds; ++k)
        if (SameName(name, KindName(k))) return k;
    return -1;
}

void PlaceInstance(WaterKind& kind, int i, float x, float y, float z, float headingDegrees) {
    kind.positions[i][0] = x + kind.offset[0];
    kind.positions[i][1] = y + kind.offset[1];
    kind.positions[i][2] = z - kind.offset[2];
    kind.headings[i] = headingDegrees + 180.0f;
}

// Frames "water_<k>_<nn>.bmp" up to the first that does not load.
void LoadFrames(WaterKind& kind, int k) {
    const int frames = std::clamp(WaterFrameNumber, 0, kWaterTextures);
    // Frames a reset left behind are let go first.
    for (QV_Util::Texture*& t : kind.textures) ReleaseTexture(t);
    kind.textureCount = 0;
    for (int f = 0; f < frames; ++f) {
        const std::string name =
            "water_" + std::to_string(k) + "_" + (f < 10 ? "0" : "") + std::to_string(f) + ".bmp";
        QV_Util::Texture* t = QV_Util::Texture::Load(QV_Util::String(name.c_str()), QV_Util::TextureTile);
        if (!t) break;
        t->AddRef();
        kind.textures[f] = t;
        ++kind.textureCount;
    }
}

// The kind free again, its mesh and textures let go.
void ClearKind(WaterKind& kind) {
    DeleteStaticMesh(kind.mesh);
    for (QV_Util::Texture*& t : kind.textures) ReleaseTexture(t);
    kind.textureCount = 0;
    kind.used = kind.texturesLoaded = 0;
    kind.kindIndex = -1;
    kind.instanceCount = 0;
    kind.speed = 0;
}

// A kind's mesh and first instance from its model; false when the model
// cannot be read or holds nothing to draw.
bool ReadKindModel(WaterKind& kind, int k, float x, float y, float z, float headingDegrees) {
    const std::string path = "models\\pellams_objects\\" + KindName(k);
    kit::Clump* clump = ReadDffClump(path.c_str(), nullptr);
    if (!clump) return false;
    kit::Atomic* atomic = clump->atomics.empty() ? nullptr : clump->atomics[0];
    if (atomic && atomic->frame) {
        const kit::V3d at = atomic->frame->GetLTM().pos;
        kind.offset[0] = at.x;
        kind.offset[1] = at.y;
        kind.offset[2] = at.z;
    } else {
        kind.offset[0] = kind.offset[1] = kind.offset[2] = 0;
    }
    kind.mesh = ExtractStaticMesh(clump);
    kit::Clump::Destroy(clump);
    if (!kind.mesh) return false;
    PlaceInstance(kind, 0, x, y, z, headingDegrees);
    return true;
}

void SetLevel(const WaterKind& kind, int i) { WaterLevel = kind.positions[i][1] + kRaise; }

}  // namespace

const WaterKind& GetWaterKind(int k) { return g_kinds[std::clamp(k, 0, kWaterKinds - 1)]; }
int32_t WaterKindsInUse() { return g_kindsInUse; }

void ResetWaterKinds() {
    for (WaterKind& kind : g_kinds) kind.used = kind.texturesLoaded = 0;
    g_kindsInUse = 0;
}

bool AddWaterModel(const char* name, float x, float y, float z, float heading) {
    // Without the water object nothing would draw or free a kind.
    if (!name || !g_live) return false;
    const int k = FindKind(name);
    if (k < 0) return false;
    const float headingDegrees = heading * DegreesPerRadian;
    WaterKind& kind = g_kinds[k];
    if (kind.used && kind.kindIndex == k) {
        // A full kind leaves the surface to the static scenery.
        if (kind.instanceCount >= kWaterInstances) return false;
        PlaceInstance(kind, kind.instanceCount, x, y, z, headingDegrees);
        SetLevel(kind, kind.instanceCount);
        ++kind.instanceCount;
        return true;
    }
    // From here on the model is water, also when it cannot be read.
    DeleteStaticMesh(kind.mesh);
    if (!ReadKindModel(kind, k, x, y, z, headingDegrees)) return true;
    kind.speed = 0;
    kind.used = 1;
    kind.frameCounter = 0;
    if (!kind.texturesLoaded) {
        LoadFrames(kind, k);
        if (kind.textureCount == 0) {
            DeleteStaticMesh(kind.mesh);
            kind.used = 0;
            return false;
        }
    }
    kind.texturesLoaded = 1;
    kind.kindIndex = k;
    kind.instanceCount = 1;
    ++g_kindsInUse;
    SetLevel(kind, 0);
    return true;
}

WaterAnimClass::WaterAnimClass() : Renderable(-899, "WaterAnim"), Updateable(-899, "WaterAnim") {
    // Also a kind left behind by an earlier object that was not deleted.
    for (WaterKind& kind : g_kinds) ClearKind(kind);
    g_kindsInUse = 0;
    g_live = this;
}

WaterAnimClass::~WaterAnimClass() {
    for (WaterKind& kind : g_kinds) ClearKind(kind);
    g_kindsInUse = 0;
    if (g_live == this) g_live = nullptr;
}

void WaterAnimClass::Update(float) {}

void WaterAnimClass::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    using gfx::RenderState;
    // The kit's z-write and z-test are the device's.
    gfx::SavedStates saved(*d);
    saved.Keep({RenderState::SrcBlend, RenderState::DestBlend, RenderState::ZWriteEnable, RenderState::ZEnable});
    saved.Keep(0, gfx::StageState::AlphaOp);
    saved.KeepTexture(0);

    gfx::SetKitRenderState(*d, gfx::KitState::ZWriteEnable, 0);
    gfx::SetKitRenderState(*d, gfx::KitState::ZWriteEnable, 1);
    saved.Set(RenderState::AlphaBlendEnable, 0);
    saved.Set(gfx::Transform::World, gfx::Matrix::Identity());

    const int divider = std::max(1, WaterFrameDivider);
    for (WaterKind& kind : g_kinds) {
        if (!kind.used || !kind.mesh || kind.textureCount <= 0) continue;
        const int instances = std::clamp(kind.instanceCount, 0, kWaterInstances);
        for (int i = 0; i < instances; ++i) {
            const gfx::Matrix turn = gfx::RotationYawPitchRoll(kind.headings[i] * RadiansPerDegree, 0, 0);
            const gfx::Matrix place =
                gfx::TranslationMatrix(kind.positions[i][0], kind.positions[i][1] + kRaise, kind.positions[i][2]);
            d->SetTransform(gfx::Transform::World, turn * place);
            // A divider made smaller since the last draw may leave the
            // counter past the last frame.
            if (kind.frameCounter < 0 || kind.frameCounter / divider >= kind.textureCount) kind.frameCounter = 0;
            QV_Util::Texture* frame = kind.textures[kind.frameCounter / divider];
            d->SetTexture(0, frame ? frame->GetSurface() : nullptr);
            ++kind.frameCounter;
            if (kind.frameCounter / divider >= kind.textureCount) kind.frameCounter = 0;
            d->SetStageState(0, gfx::StageState::AlphaOp, gfx::OpModulate);
            DrawStaticMesh(*d, *kind.mesh);
        }
    }
}
