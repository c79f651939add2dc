// The sky.
#include "environment/sky.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/angles.h"
#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/texture_cache.h"
#include "gfx/immediate.h"
#include "kit/texture.h"
#include "win/debug.h"

namespace {

// Builds two domes and a ring once, moves them with the camera, and draws them at once or after
// the land. Update takes the camera's position and scrolls the cloud coordinates; Render sets the
// device states and sends each textured layer through DrawLayer. When LandDrawsNext holds,
// DrawLayer only records the layer with its device state, and DrawBehindLand replays the records
// later. The records point into the member arrays, so the meshes must stay as they are between
// those two calls.
constexpr uint32_t kWhite = 0x00FFFFFF;
// Alpha is the top byte: kWhite by itself is wholly transparent white, and shows solid only when
// joined with this.
constexpr uint32_t kOpaque = 0xFF000000;

// The last dot counts only when it follows the last separator of either kind: "sky7.bmp" becomes
// "sky7", but "sky.v2/cloud" stays whole.
std::string WithoutExtension(const char* name) {
    std::string base(name);
    size_t dot = base.find_last_of('.');
    size_t slash = base.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    return base;
}

}  // namespace

// A name without a folder is returned with no look at the disk, and the bare file name is returned
// without a check that it exists. Null gives an empty string.
std::string SkyTextureReadName(const char* name) {
    std::string base = WithoutExtension(name ? name : "");
    size_t slash = base.find_last_of("\\/");
    if (slash == std::string::npos || KitImageInSearchPaths(base)) return base;
    return base.substr(slash + 1);
}

namespace {

// Reads through the kit, which adds the extensions itself, with the mask
// "<name>Mask.bmp" when a texture folder holds it; the current folder does
// not count.
kit::Texture* ReadWithMask(const char* name) {
    std::string base = SkyTextureReadName(name);
    // Kept names have at most 199 characters, so the 16 spare ones hold "Mask.bmp" and the
    // terminator.
    char mask[SkyClass::kNameSize + 16];
    std::snprintf(mask, sizeof mask, "%sMask.bmp", base.c_str());
    FILE* f = OpenInSearchPaths(mask);
    if (!f) return kit::ReadTexture(base, "");
    std::fclose(f);
    return kit::ReadTexture(base, base + "Mask");
}

}  // namespace

SkyClass::SkyClass() : Renderable(-1000, "SkyClass"), Updateable(1, "SkyClass") {
    SetCloudTexture("sky7.bmp");
    SetBackgroundTexture("skybg_standardblue2.bmp");
    SetHorizonTexture("horizon2.bmp");
    BuildMeshes();
    // Must follow BuildMeshes, which copies the reference dome's threefold texture coordinates
    // into the background. It takes effect because tiling_ starts at 0; an equal value would
    // return early.
    SetBackgroundTiling(1);
}

SkyClass::~SkyClass() {
    for (kit::Texture* t : {cloudTexture_, horizonTexture_, backgroundTexture_})
        if (t) t->Release();
}

// The old texture goes before the new one is read, so an empty name or a failed read leaves the
// layer null and Render skips it. The name is cut at 199 characters, and the zeroed buffer
// supplies its terminator.
bool SkyClass::SetTexture(kit::Texture*& texture, char (&keptName)[kNameSize], const char* name) {
    if (texture) texture->Release();
    texture = nullptr;
    if (!name) name = "";
    std::memset(keptName, 0, sizeof keptName);
    std::memcpy(keptName, name, strnlen(name, sizeof keptName - 1));
    if (!*keptName) return false;
    texture = ReadWithMask(keptName);
    return texture != nullptr;
}

bool SkyClass::SetCloudTexture(const char* name) {
    char cwd[512];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    char text[SkyClass::kNameSize + sizeof cwd + 64];
    std::snprintf(text, sizeof text, "Attempting to set CLOUD Texture: %.199s (cwd=%s)\n", name ? name : "", cwd);
    win::DebugNote(text);
    return SetTexture(cloudTexture_, cloudName_, name);
}

bool SkyClass::SetHorizonTexture(const char* name) {
    char text[SkyClass::kNameSize + 64];
    std::snprintf(text, sizeof text, "Attempting to set HORIZON Texture: %.199s\n", name ? name : "");
    win::DebugNote(text);
    return SetTexture(horizonTexture_, horizonName_, name);
}

bool SkyClass::SetBackgroundTexture(const char* name) {
    char text[SkyClass::kNameSize + 64];
    std::snprintf(text, sizeof text, "Attempting to set BG Texture: %.199s\n", name ? name : "");
    win::DebugNote(text);
    return SetTexture(backgroundTexture_, backgroundName_, name);
}

void SkyClass::SetBackgroundTiling(int n) {
    if (n == tiling_) return;
    tiling_ = n;
    for (int r = 0; r < kDomeSide; ++r)
        for (int c = 0; c < kDomeSide; ++c) {
            Vertex& v = background_[size_t(r * kDomeSide + c)];
            // The 17 columns are numbered 0 to 16 but divided by 17, so for n = 1 the coordinate
            // ends at 16/17, about 0.94, just short of a full repeat.
            v.u = float(n * c) / 17.0f;
            v.v = float(n * r) / 17.0f;
        }
}

// reference_ is finished first and then copied. It keeps the unscrolled coordinates to which
// Update adds the current scroll.
void SkyClass::BuildMeshes() {
    for (int r = 0; r < kDomeSide; ++r)
        for (int c = 0; c < kDomeSide; ++c) {
            // Centred on index 8, so both run from -175 to 175.
            float a = 21.875f * float(c - 8), b = 21.875f * float(r - 8);
            float d = 1.7f * std::sqrt(a * a + b * b);
            // Toward the corners d passes 350: there the dome sits on its
            // floor rather than taking the root of a negative number.
            float inside = 350.0f * 350.0f - d * d;
            // At the centre this gives 350 - 290 = 60. At the middle of an edge d is 297.5 and the
            // root about 184.4, so the result of -105.6 is raised to the floor of -50.
            float y = inside > 0 ? std::max(std::sqrt(inside) - 290.0f, -50.0f) : -50.0f;
            float t = std::clamp(std::sqrt(float((c - 8) * (c - 8) + (r - 8) * (r - 8))) / 6.0f, 0.0f, 1.0f);
            float fade = 1.0f - t;
            // Solid up to 3.6 grid steps from the centre, then falling evenly to nothing at 6. At
            // 5 steps t is 0.833, fade 0.167 and alpha 0.417, stored as 106.
            float alpha = fade > 0.4f ? 1.0f : 2.5f * fade;
            Vertex& v = reference_[size_t(r * kDomeSide + c)];
            v = {2.2f * a, y, 2.2f * b, (uint32_t(alpha * 255.0f) << 24) | kWhite,
                 float(c) * 3.0f / 17.0f, float(r) * 3.0f / 17.0f};
        }
    cloud_ = reference_;
    background_ = reference_;
    // Stretches the background from 60 to 105.6 at the top and from -50 to -88 at the rim.
    for (Vertex& v : background_) v.y *= 1.76f;

    size_t k = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // Each grid cell becomes two triangles that share the diagonal from t to t + 18; the
            // first cell gives 0, 18, 17 and 18, 0, 1.
            int t = 17 * r + c;
            for (int i : {t, t + 18, t + 17, t + 18, t, t + 1}) domeIndices_[k++] = uint16_t(i);
        }

    // 21 columns bound 20 segments: the last repeats the first one's place, so the indices need no
    // wrap-around. u alternates between 0 and 0.99, which mirrors the texture from one segment to
    // the next.
    for (int col = 0; col <= 20; ++col) {
        double angle = double(col) * 18.0 * PiExact / 180.0;
        float x = float(308.0 * std::sin(angle)), z = float(308.0 * std::cos(angle));
        float u = col % 2 == 0 ? 0.0f : 0.99f;
        // Only the middle row is opaque, so the haze fades out both upward and downward.
        ring_[size_t(3 * col)] = {x, 150, z, kWhite, u, 0.1f};
        ring_[size_t(3 * col + 1)] = {x, 0, z, kOpaque | kWhite, u, 0.5f};
        ring_[size_t(3 * col + 2)] = {x, -150, z, kWhite, u, 0.9f};
    }
    k = 0;
    for (int s = 0; s < 20; ++s) {
        int n = 3 * s;
        for (int i : {n, n + 1, n + 4, n + 4, n + 3, n, n + 1, n + 2, n + 5, n + 5, n + 4, n + 1})
            ringIndices_[k++] = uint16_t(i);
    }
}

// While the world is held nothing is recorded, so the camera's travel during the hold enters the
// scroll in one step afterwards. One texture repeat takes 300 seconds or 2600 units: 30 seconds
// and 260 units along x add 0.1 + 0.1 = 0.2. fmod drops whole repeats but keeps the sign, so the
// scroll can be negative.
void SkyClass::Update(float seconds) {
    if (WorldHeld()) return;
    float x, y, z;
    GetEnvironmentCamera(&x, &y, &z);
    scrollU_ = std::fmod(scrollU_ + seconds / 300.0f + (x - lastX_) / 2600.0f, 1.0f);
    scrollV_ = std::fmod(scrollV_ + (z - lastZ_) / 2600.0f, 1.0f);
    lastX_ = x, lastY_ = 0.9f * y, lastZ_ = z;
    // Computed from reference_ each time rather than added to the last result, so rounding errors
    // do not pile up in the vertices.
    for (size_t i = 0; i < cloud_.size(); ++i) {
        cloud_[i].u = reference_[i].u + scrollU_;
        cloud_[i].v = reference_[i].v + scrollV_;
    }
}

// The texture is bound first because DrawLayer records the device state as it stands at the call,
// and a KeptLayer has no texture field.
void SkyClass::DrawDome(const std::array<Vertex, kDomeVertices>& dome, kit::Texture* texture) {
    SetDeviceTexture(texture);
    DrawLayer(dome.data(), kDomeVertices, domeIndices_.data(), kDomeIndices);
}

// The device is not tested here; Render has done so before any layer is drawn.
void SkyClass::DrawLayer(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
    gfx::Device* d = EnvironmentDevice();
    if (keeping_) {
        kept_.push_back({d->State(), vertices, vertexCount, indices, indexCount});
        return;
    }
    d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfColouredTextured, vertices, vertexCount,
                            indices, indexCount);
}

// The land is opaque and writes depth wherever it draws, so drawn after it
// with the depth test at the far plane the sky keeps the pixels it showed.
void SkyClass::DrawBehindLand(const gfx::Device::Cut* open) {
    gfx::Device* d = EnvironmentDevice();
    if (!d || kept_.empty()) return;
    const gfx::DeviceState after = d->State();
    const std::optional<gfx::Device::Cut> cut = d->CurrentCut();
    // If the cut cannot be narrowed to open, the layers are dropped undrawn, yet the states and
    // the cut are still restored below.
    if (open && !d->NarrowDrawCut(*open)) kept_.clear();
    for (KeptLayer& layer : kept_) {
        gfx::DeviceState& s = layer.state;
        // Render recorded the layer with the depth test off; left so, the sky would paint over the
        // land. Equal minZ and maxZ put each sky pixel at the far plane, whatever its distance.
        s.render[size_t(gfx::RenderState::ZEnable)] = 1;
        s.viewport.minZ = s.viewport.maxZ = 1.0f;
        d->RestoreState(s);
        d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfColouredTextured, layer.vertices,
                                layer.vertexCount, layer.indices, layer.indexCount);
    }
    d->RestoreState(after);
    d->RestoreCut(cut);
    kept_.clear();
}

// The layers wait for the land when it will draw in this pass, after the
// sky; a plain-drawing device draws them in place.
bool SkyClass::LandDrawsNext() const {
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    const gfx::Device* d = EnvironmentDevice();
    if (!env.land || !d || d->PlainDrawing()) return false;
    const Renderable& land = *env.land;
    // A land of priority -500 qualifies; one at -1000 or at 0 does not, and the layers are then
    // drawn at once.
    return land.Visible() && land.Priority() > Renderable::Priority() && land.Priority() < 0 &&
           env.land->HasTiles();
}

void SkyClass::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    {
        gfx::Im3D im(*d);
        const Vertex line[2] = {{0, 0, 0, kOpaque | kWhite, 0, 0}, {0, 0, 0, kOpaque | kWhite, 0, 0}};
        if (im.Transform(line, 2)) im.RenderPrimitive(gfx::Primitive::LineList);
        im.End();
    }
    // Uses the place stored by the last Update, with the lowered height: for a camera at height
    // 100 the sky is centred at 90.
    d->SetTransform(gfx::Transform::World, gfx::TranslationMatrix(lastX_, lastY_, lastZ_));
    d->SetRenderState(gfx::RenderState::Lighting, 0);
    d->SetRenderState(gfx::RenderState::CullMode, gfx::CullNone);
    d->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    d->SetRenderState(gfx::RenderState::ZEnable, 0);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetStageState(0, gfx::StageState::AlphaOp, gfx::OpModulate);
    d->SetStageState(0, gfx::StageState::AlphaArg1, gfx::ArgDiffuse);
    d->SetStageState(0, gfx::StageState::AlphaArg2, gfx::ArgTexture);
    SetWhiteMaterial();
    // Layers from an earlier pass that were never replayed are discarded here, so they cannot be
    // drawn along with the new ones.
    kept_.clear();
    keeping_ = LandDrawsNext();
    // With depth off, the order of the calls is the order of painting: background, then clouds,
    // then haze.
    if (backgroundTexture_) DrawDome(background_, backgroundTexture_);
    if (cloudTexture_) DrawDome(cloud_, cloudTexture_);
    if (horizonTexture_) {
        // Adds the haze to what lies behind it, so it can only brighten. The factor is put back
        // afterwards to the one BeginRenderListState set.
        d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
        SetDeviceTexture(horizonTexture_);
        DrawLayer(ring_.data(), kRingVertices, ringIndices_.data(), kRingIndices);
        d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    }
    keeping_ = false;
    // These are the fixed values of the pass, not values read earlier; depth and blending return
    // to what BeginRenderListState set for the next renderable.
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    d->SetRenderState(gfx::RenderState::ZEnable, 1);
    d->SetRenderState(gfx::RenderState::CullMode, gfx::CullCW);
    d->SetRenderState(gfx::RenderState::Lighting, 1);
}
