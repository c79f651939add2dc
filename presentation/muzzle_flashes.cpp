// Muzzle flashes.
#include "presentation/muzzle_flashes.h"

#include "environment/clump.h"
#include "environment/env_device.h"
#include "gfx/device.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "kit/texture.h"

namespace {

// Runs a fixed pool of muzzle flashes: the Add methods claim a slot through Take and fix its world
// placement through Place, Update steps the slots through time, and Render draws those showing. A
// claimed slot starts invisible, so it neither ages nor draws until SetFade turns it on. The low
// byte of a slot's flags decides whether it ends after one showing or pauses and repeats. The
// placement is a snapshot: a frame that moves later does not carry its flash along.
struct FlashVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Two blades crossed along +z: the flash seen from the side.
constexpr FlashVertex kSide[8] = {
    {-0.025f, 0, 0, 0, 1, 0, 0, 0},      {0.025f, 0, 0, 0, 1, 0, 1, 0},
    {-0.025f, 0, 0.3f, 0, 1, 0, 0, 1},   {0.025f, 0, 0.3f, 0, 1, 0, 1, 1},
    {0, -0.025f, 0, 0, 1, 0, 0, 0},      {0, 0.025f, 0, 0, 1, 0, 1, 0},
    {0, -0.025f, 0.3f, 0, 1, 0, 0, 1},   {0, 0.025f, 0.3f, 0, 1, 0, 1, 1},
};
constexpr uint16_t kSideIndices[12] = {0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5};

// The quad across the barrel's mouth: the flash seen from the front.
constexpr FlashVertex kFront[4] = {
    {-0.075f, -0.075f, 0, 0, 1, 0, 0, 0},
    {0.075f, -0.075f, 0, 0, 1, 0, 1, 0},
    {-0.075f, 0.075f, 0, 0, 1, 0, 0, 1},
    {0.075f, 0.075f, 0, 0, 1, 0, 1, 1},
};
constexpr uint16_t kFrontIndices[6] = {0, 2, 3, 0, 3, 1};

// The kit's reader adds the picture's extension (".bmp") itself.
constexpr const char* kTextureNames[3][2] = {
    {"qv_us_muzzleflashsmall_xr", "qv_us_muzzleflashsmall_xrmask"},
    {"qv_us_muzzleflash_xr", "qv_us_muzzleflash_xrmask"},
    {"qv_us_muzzleflashfront_xr", "qv_us_muzzleflashfront_xrmask"},
};

constexpr float kUpLift = 0.05f;

bool PlacedAtOnce(uint32_t flags) { return (flags & 0xFF) != 0; }

gfx::Matrix ToDevice(const Matrix4& m) {
    gfx::Matrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = m.m[i][j];
    return out;
}

Vec3 FromKit(const kit::V3d& v) { return {v.x, v.y, v.z}; }

}  // namespace

MuzzleFlashController::MuzzleFlashController()
    : Renderable(1, "MuzzleFlashes"), Updateable(-890, "MuzzleFlashes") {
    for (int i = 0; i < 3; ++i) textures_[i] = kit::ReadTexture(kTextureNames[i][0], kTextureNames[i][1]);
}

MuzzleFlashController::~MuzzleFlashController() {
    for (kit::Texture*& t : textures_)
        if (t) t->Release();
}

// The factor drops past 20, so a larger size can give a smaller flash: 20 gives 10, 21 gives about
// 6, and 35 is back at 10. AddOwnerFlash's -1 gives -0.5, half scale and mirrored.
float MuzzleFlashController::ScaleFor(float size) { return size <= 20.0f ? size * 0.5f : size * 0.2857143f; }

// Claims the lowest free slot, or returns -1 with nothing changed. The callers then fill in their
// own fields and call Place, which needs the non-null frame checked here.
int MuzzleFlashController::Take(kit::Frame* frame, uint32_t flags) {
    if (!frame) return -1;
    for (int i = 0; i < kSlots; ++i) {
        FlashSlot& s = slots_[i];
        if (s.active) continue;
        // A removed slot keeps its old fields; this wipes timer, step, visible and owner so the
        // new flash inherits none of them.
        s = FlashSlot{};
        s.frame = frame;
        s.flags = flags;
        s.active = 1;
        return i;
    }
    return -1;
}

void MuzzleFlashController::Place(FlashSlot& slot, float size, bool withOffset) {
    const float s = ScaleFor(size);
    const kit::Matrix& world = slot.frame->GetLTM();
    const Vec3 at = FromKit(world.at);
    Vec3 position = FromKit(world.pos);
    if (withOffset) position = position + at * slot.offset + FromKit(world.up) * kUpLift;
    // The blades run along +z; turned by the reversed at axis they run
    // forward out of the barrel.
    const Vec3 back = at * -1.0f;
    Matrix4 m, r;
    MatrixScale(m, {s, s, s});
    // Scale, pitch, heading, then translation: the flash is sized and turned about its own origin
    // before it moves to the frame, so neither disturbs the position.
    MatrixRotationX(r, VectorPitch(back));
    MatrixMultiply(m, m, r);
    MatrixRotationY(r, VectorHeading(back));
    MatrixMultiply(m, m, r);
    MatrixTranslation(r, position);
    MatrixMultiply(slot.placement, m, r);
}

// Every slot gets its own placement when it is added, a repeating one too:
// drawn without one it would show where the slot before it was.
int MuzzleFlashController::AddFlash(kit::Frame* frame, float offset, float size, uint32_t flags) {
    const int n = Take(frame, flags);
    if (n < 0) return n;
    slots_[n].offset = offset;
    // With the low byte clear the offset is stored but not applied, and the flash sits at the
    // frame's own position.
    Place(slots_[n], size, PlacedAtOnce(flags));
    return n;
}

int MuzzleFlashController::AddUnitFlash(kit::Frame* frame, const void* offsetData, uint32_t flags, float size) {
    if (!offsetData) return -1;
    const int n = Take(frame, flags);
    if (n < 0) return n;
    slots_[n].offset_data = offsetData;
    Place(slots_[n], size, false);
    return n;
}

int MuzzleFlashController::AddFrameFlash(kit::Frame* frame, float size, uint32_t flags) {
    const int n = Take(frame, flags);
    if (n >= 0) Place(slots_[n], size, false);
    return n;
}

int MuzzleFlashController::AddOwnerFlash(ClumpWrapperClass* owner) {
    if (!owner || !owner->GetClump()) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (slots_[i].active && slots_[i].owner == owner) return i;
    const int n = Take(owner->GetClump()->frame, 0);
    if (n < 0) return n;
    slots_[n].owner = owner;
    Place(slots_[n], -1.0f, false);
    return n;
}

void MuzzleFlashController::Remove(int slot) {
    if (slot >= 0 && slot < kSlots) slots_[slot].active = 0;
}

void MuzzleFlashController::RemoveAll() {
    for (int i = 0; i < kSlots; ++i) Remove(i);
}

// Leaves timer and step alone, so hiding a flash freezes it where it was and showing it again
// resumes from there.
void MuzzleFlashController::SetFade(int slot, float pause, bool visible) {
    if (slot < 0 || slot >= kSlots) return;
    slots_[slot].pause = pause;
    slots_[slot].visible = visible ? 1 : 0;
}

// Step 0 and step 1 last kStepSeconds each, then a single flash frees its slot and a repeating one
// waits in step -1 for its pause. With a pause of 1 s the cycle takes about 1.13 s. The timer
// restarts from zero at each change, so one long frame advances a flash by one step at most.
void MuzzleFlashController::Update(float seconds) {
    if (WorldHeld()) return;
    for (FlashSlot& s : slots_) {
        if (!s.active || !s.visible) continue;
        s.timer += seconds;
        if (s.step == -1) {
            if (s.timer >= s.pause) {
                s.timer = 0;
                s.step = 0;
            }
            continue;
        }
        if (s.timer < kStepSeconds) continue;
        s.timer = 0;
        if (++s.step < 2) continue;
        if (PlacedAtOnce(s.flags)) {
            s.visible = s.active = 0;
            s.step = 0;
        } else {
            s.step = -1;
        }
    }
}

void MuzzleFlashController::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    using gfx::RenderState;
    gfx::SavedStates saved(*d);
    // The loop sets these two states straight on the device, so they are recorded up front for
    // saved to put back.
    saved.Keep(gfx::Transform::World);
    saved.Keep(RenderState::DestBlend);
    saved.Set(RenderState::CullMode, gfx::CullNone);
    saved.Set(RenderState::AlphaBlendEnable, 1);
    saved.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    for (const FlashSlot& s : slots_) {
        if (!s.active || !s.visible || s.step < 0) continue;
        d->SetRenderState(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
        d->SetTransform(gfx::Transform::World, ToDevice(s.placement));
        SetDeviceTexture(textures_[s.step == 0 ? 0 : 1]);
        d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kSide, 8, kSideIndices, 12);
        // The mouth quad adds its light to the picture, while the blades blend over it; the
        // destination factor therefore switches twice for each slot.
        d->SetRenderState(RenderState::DestBlend, gfx::BlendOne);
        SetDeviceTexture(textures_[2]);
        d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kFront, 4, kFrontIndices, 6);
    }
}
