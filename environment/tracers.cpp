// Tracers.
#include "environment/tracers.h"

#include <cmath>
#include <cstdint>

#include "environment/env_device.h"
#include "environment/matrix.h"
#include "gfx/device.h"
#include "kit/texture.h"

// Draws the battle's shots in flight as streaks of light. The constructor loads a texture for each
// kind and registers the object in TheTracerController. ShowFrom sets one file-wide function,
// which Query and Render each call afresh to get the slot array. Render builds a world matrix for
// each active slot, picks the kind's texture and draws the same fixed mesh. Nothing here writes to
// a slot.
TracerControllerClass* TheTracerController = nullptr;

namespace {

// Where the battle's tracers are read.
TracerControllerClass::ShownSlots g_shownTracers = nullptr;

struct KindTextureNames {
    const char* texture;
    const char* mask;
};
// Indexed by kind, so the order of rows matters. A row left out would leave null names at the end
// of the table.
constexpr KindTextureNames kKindTextures[TracerControllerClass::kKinds] = {
    {"Tracer0", "Tracer0Mask"},
    {"Tracer0_rifle", "Tracer0Mask_rifle"},
    {"Tracer0_rifle", "Tracer0Mask_rifle"},
    {"Tracer0_sub", "Tracer0Mask_sub"},
    {"Tracer0_AT", "Tracer0Mask_AT"},
    {"Tracer0_flame", "Tracer0Mask_flame"},
    {"Tracer0", "Tracer0Mask"},
    {"Tracer0_mg", "Tracer0Mask_mg"},
    {"Tracer0", "Tracer0Mask"},
    {"Tracer0_Tank", "Tracer0Mask_tank"},
    {"Tracer0", "Tracer0Mask"},
    {"Tracer0_pistol", "Tracer0Mask_pistol"},
    {"Tracer0", "Tracer0Mask"},
    {"Tracer0_light_mg", "Tracer0Mask_light_mg"},
};

bool KnownKind(int kind) { return kind >= 0 && kind < TracerControllerClass::kKinds; }

// The streak: a flat quad and an upright one crossing along +z, the
// texture's top row at the front (z 0).
struct StreakVertex {
    // The member order has to match FvfColouredTextured, since the device reads these bytes
    // directly: position, colour, then texture coordinates.
    float x, y, z;
    gfx::Color diffuse;
    float u, v;
};
constexpr gfx::Color kWhite = 0xFFFFFFFF;
constexpr float W = TracerControllerClass::kHalfWidth, L = TracerControllerClass::kLength;
constexpr StreakVertex kStreak[8] = {
    {-W, 0, 0, kWhite, 0, 0}, {W, 0, 0, kWhite, 1, 0}, {-W, 0, L, kWhite, 0, 1}, {W, 0, L, kWhite, 1, 1},
    {0, -W, 0, kWhite, 0, 0}, {0, W, 0, kWhite, 1, 0}, {0, -W, L, kWhite, 0, 1}, {0, W, L, kWhite, 1, 1},
};
// Two triangles for each quad: vertices 0-3 make the flat one and 4-7 the upright one.
constexpr uint16_t kStreakIndices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};

}  // namespace

TracerControllerClass::TracerControllerClass() : Renderable(-889, "Tracers") {
    for (int k = 0; k < kKinds; ++k) textures_[k] = kit::ReadTexture(kKindTextures[k].texture, kKindTextures[k].mask);
    TheTracerController = this;
}

TracerControllerClass::~TracerControllerClass() {
    // Kinds that name the same files still hold a reference each, so every filled entry is
    // released once.
    for (kit::Texture*& t : textures_)
        if (t) t->Release();
    // A controller created later has taken over the pointer, and its registration must survive
    // this one's end.
    if (TheTracerController == this) TheTracerController = nullptr;
}

const char* TracerControllerClass::TextureName(int kind) { return kKindTextures[KnownKind(kind) ? kind : 0].texture; }
const char* TracerControllerClass::MaskName(int kind) { return kKindTextures[KnownKind(kind) ? kind : 0].mask; }

// Kind -1 or 14 falls back to entry 0. The result is null if that entry holds no texture.
kit::Texture* TracerControllerClass::KindTexture(int kind) const { return textures_[KnownKind(kind) ? kind : 0]; }

// The function is kept outside the object, so it can be set before a controller exists and
// outlives one.
void TracerControllerClass::ShowFrom(ShownSlots slots) { g_shownTracers = slots; }

int TracerControllerClass::Query() {
    const TracerSlot* shown = g_shownTracers ? g_shownTracers() : nullptr;
    if (!shown) return 0;
    int count = 0;
    for (int i = 0; i < kSlots; ++i)
        if (shown[i].active) ++count;
    // Four is the triangle count of one streak, so three active slots give 12.
    return 4 * count;
}

void TracerControllerClass::Render() {
    gfx::Device* d = EnvironmentDevice();
    const TracerSlot* shown = g_shownTracers ? g_shownTracers() : nullptr;
    if (!d || !shown) return;
    gfx::SavedStates saved(*d);
    // The loop sets the world transform and the stage 0 texture directly on the device, so both
    // are kept before it starts.
    saved.Keep(gfx::Transform::World);
    saved.KeepTexture(0);
    saved.Set(gfx::RenderState::AlphaBlendEnable, 1);
    saved.Set(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(gfx::RenderState::DestBlend, gfx::BlendOne);
    // The streak only adds light: it is seen from both sides, is not lit and
    // hides nothing behind it.
    saved.Set(gfx::RenderState::Lighting, 0);
    saved.Set(gfx::RenderState::ZWriteEnable, 0);
    saved.Set(gfx::RenderState::CullMode, gfx::CullNone);
    for (int i = 0; i < kSlots; ++i) {
        const TracerSlot& t = shown[i];
        if (!t.active) continue;
        Vec3 direction, place;
        float length = t.progress;
        if (t.kind == 4) {
            direction = t.start - t.end;
            place = t.start;
        } else if (t.kind == 5) {
            // Kind 5 starts halfway between muzzle and head and points towards the landing point,
            // at half the usual length.
            direction = t.head - t.end;
            place = (t.start + t.head) * 0.5f;
            length *= 0.5f;
        } else {
            direction = t.end - t.head;
            place = t.head;
        }
        // Turned by heading and pitch, the streak's +z runs back against the
        // direction; kinds 4 and 5 take the reversed direction so that it
        // runs forward from where they are placed.
        Matrix4 m, r;
        // Scaling comes first, while the streak still lies along z, so it changes the length and
        // not the width: progress 0.5 gives 14.4 units, or 7.2 for kind 5. The move to its place
        // comes last, so that the rotations turn the streak about its z 0 end.
        MatrixScale(m, {1, 1, length});
        MatrixRotationX(r, VectorPitch(direction));
        MatrixMultiply(m, m, r);
        MatrixRotationY(r, VectorHeading(direction));
        MatrixMultiply(m, m, r);
        MatrixTranslation(r, place);
        MatrixMultiply(m, m, r);
        gfx::Matrix placed;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) placed.m[i][j] = m.m[i][j];
        d->SetTransform(gfx::Transform::World, placed);
        SetDeviceTexture(KindTexture(t.kind));
        d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfColouredTextured, kStreak, 8, kStreakIndices, 12);
    }
}
