// The world's lights.
#include "environment/lights.h"

#include <cmath>
#include <cstring>

#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/world_layout.h"
#include "kit/frame.h"
#include "kit/light.h"
#include "kit/world.h"

namespace {

kit::LightType KitType(int32_t type) {
    if (type == 1) return kit::LightType::Point;
    if (type == 2) return kit::LightType::Spot;
    return kit::LightType::Directional;
}

gfx::LightType DeviceType(int32_t type) {
    if (type == 1) return gfx::LightType::Point;
    if (type == 2) return gfx::LightType::Spot;
    return gfx::LightType::Directional;
}

gfx::ColorValue Colour(const float (&c)[4]) { return {c[0], c[1], c[2], c[3]}; }

// An orthonormal frame whose at axis is the direction.
kit::Matrix Facing(const float (&direction)[3], const float (&position)[3]) {
    // A zero direction has no axis to normalise, so it faces +z. The up hint switches to +z once
    // |y| passes 0.99, because crossing two parallel vectors gives zero, which cannot be
    // normalised: for (0, -1, 0) the hint (0, 0, 1) gives right (1, 0, 0) and up (0, 0, 1).
    kit::V3d at(direction[0], direction[1], direction[2]);
    float length = glm::length(at);
    at = length > 0 ? at / length : kit::V3d(0, 0, 1);
    kit::V3d up = std::fabs(at.y) > 0.99f ? kit::V3d(0, 0, 1) : kit::V3d(0, 1, 0);
    kit::V3d right = glm::normalize(glm::cross(up, at));
    kit::Matrix m;
    m.right = right;
    m.up = glm::cross(at, right);
    m.at = at;
    m.pos = kit::V3d(position[0], position[1], position[2]);
    m.flags = kit::kMatrixOrthonormal;
    return m;
}

uint32_t Byte(float channel) { return uint32_t(int(channel * 255.0f)) & 255u; }

}  // namespace

LightSystemClass::LightSystemClass() : Updateable(-50, "Light System") { MakeKitAmbient(); }

LightSystemClass::~LightSystemClass() {
    for (LightRecord& slot : slots_) DropKitLight(slot);
    kit::Light::Destroy(kitAmbient_);
}

void LightSystemClass::MakeKitAmbient() {
    if (kitAmbient_) return;
    kitAmbient_ = kit::Light::Create(kit::LightType::Ambient);
    kitAmbient_->color = {ambient_[0], ambient_[1], ambient_[2], ambient_[3]};
    if (kit::World* world = ClumpWorld()) world->AddLight(kitAmbient_);
}

void LightSystemClass::SetAmbient(float red, float green, float blue, float alpha) {
    // Stored before the call below, which may create the light from these floats; ApplyToDevice
    // packs the device's ambient from them too.
    ambient_[0] = red, ambient_[1] = green, ambient_[2] = blue, ambient_[3] = alpha;
    MakeKitAmbient();
    kitAmbient_->color = {red, green, blue, alpha};
}

void LightSystemClass::DropKitLight(LightRecord& slot) {
    if (!slot.kitLight) return;
    // The frame is fetched before the light is destroyed, since the pointer to it is held in the
    // light.
    kit::Frame* frame = slot.kitLight->frame;
    kit::Light::Destroy(slot.kitLight);  // leaves its world
    kit::Frame::Destroy(frame);
    slot.kitLight = nullptr;
}

void LightSystemClass::BuildDeviceLight(LightRecord& slot) {
    if (!slot.enabled) return;
    gfx::Light& d = slot.deviceLight;
    d.type = DeviceType(slot.type);
    d.diffuse = Colour(slot.diffuse);
    d.specular = Colour(slot.specular);
    d.ambient = Colour(slot.ambient);
    d.position = {slot.position[0], slot.position[1], slot.position[2]};
    d.direction = {slot.direction[0], slot.direction[1], slot.direction[2]};
    d.range = slot.radius;
    d.falloff = slot.falloff;
    d.attenuation0 = slot.attenuation[0];
    d.attenuation1 = slot.attenuation[1];
    d.attenuation2 = slot.attenuation[2];
    d.theta = slot.innerCone;
    d.phi = slot.outerCone;
}

void LightSystemClass::RefreshKitLight(LightRecord& slot) {
    if (!slot.enabled) return;
    kit::LightType type = KitType(slot.type);
    // The type is fixed when a kit light is created here, so a changed type takes a new light and
    // frame.
    if (slot.kitLight && slot.kitLight->type != type) DropKitLight(slot);
    if (!slot.kitLight) {
        slot.kitLight = kit::Light::Create(type);
        slot.kitLight->SetFrame(kit::Frame::Create());
    }
    kit::Light* light = slot.kitLight;
    if (light->frame) {
        light->frame->Transform(Facing(slot.direction, slot.position), kit::CombineOp::Replace);
    }
    light->color = {slot.diffuse[0], slot.diffuse[1], slot.diffuse[2], slot.diffuse[3]};
    light->radius = slot.radius;
    light->cone_angle = slot.innerCone;
    kit::World* world = ClumpWorld();
    // The light's own world pointer tells whether it has been added, which keeps repeated
    // refreshes from adding it twice.
    if (slot.inWorld) {
        if (!light->world && world) world->AddLight(light);
    } else if (light->world) {
        light->world->RemoveLight(light);
    }
}

// Once a kit light has a frame, that frame is the source of position and direction: they are
// copied into the slot before the device light is built, so a moved frame carries both lights
// along. A position written straight into such a slot is overwritten here.
void LightSystemClass::Refresh(LightRecord& slot) {
    if (kit::Light* light = slot.kitLight; light && light->frame) {
        const kit::Matrix& m = light->frame->GetLTM();
        slot.position[0] = m.pos.x, slot.position[1] = m.pos.y, slot.position[2] = m.pos.z;
        slot.direction[0] = m.at.x, slot.direction[1] = m.at.y, slot.direction[2] = m.at.z;
    }
    // RefreshKitLight returns at once for a disabled slot, so a light still in the world has to be
    // dropped here.
    if (!slot.enabled && slot.kitLight && slot.kitLight->world) DropKitLight(slot);
    BuildDeviceLight(slot);
    RefreshKitLight(slot);
    slot.dirty = 0;
}

void LightSystemClass::Update(float) {
    if (WorldHeld()) return;
    // A slot whose light has a frame is refreshed each tick even when not dirty, so that moves of
    // the frame are picked up.
    for (LightRecord& slot : slots_)
        if (slot.dirty || (slot.kitLight && slot.kitLight->frame)) Refresh(slot);
}

void LightSystemClass::Disable(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    slots_[slot].enabled = 0;
    slots_[slot].dirty = 1;
}

void LightSystemClass::Unload() {
    for (int i = 0; i < kSlots; ++i)
        if (slots_[i].kitLight && slots_[i].kitLight->world) Disable(i);
    // Takes the lights out now instead of at the next tick; while the world is held this does
    // nothing, and the slots stay dirty for a later update.
    Update(0);
}

// Copies the file's values only: kitLight, deviceLight and dirty are left alone, so
// RefreshKitLight can reuse a light the slot already has.
void LightSystemClass::TakeSlot(LightRecord& slot, const world::Light& from) {
    static_assert(sizeof slot.name == world::kLightNameBytes + 1);
    std::memcpy(slot.name, from.name, sizeof slot.name);
    slot.name[sizeof slot.name - 1] = 0;
    slot.inWorld = from.inWorld;
    slot.enabled = from.enabled;
    slot.type = from.type;
    slot.radius = from.radius;
    std::memcpy(slot.diffuse, from.diffuse, sizeof slot.diffuse);
    std::memcpy(slot.specular, from.specular, sizeof slot.specular);
    std::memcpy(slot.ambient, from.ambient, sizeof slot.ambient);
    std::memcpy(slot.attenuation, from.attenuation, sizeof slot.attenuation);
    slot.falloff = from.falloff;
    std::memcpy(slot.position, from.position, sizeof slot.position);
    std::memcpy(slot.direction, from.direction, sizeof slot.direction);
    slot.innerCone = from.innerCone;
    slot.outerCone = from.outerCone;
}

bool LightSystemClass::Read(world::Source& file) {
    static_assert(kSlots == world::kLightCount);
    world::Lights lights;
    // Decoded into a local first, so a failed read leaves the slots and the ambient colour as they
    // were.
    if (!world::ReadLights(file, lights)) return false;
    for (int i = 0; i < kSlots; ++i) {
        LightRecord& slot = slots_[i];
        TakeSlot(slot, lights.lights[i]);
        // Refresh is not used here, as it would first copy an existing frame's old position and
        // direction over those just read.
        BuildDeviceLight(slot);
        RefreshKitLight(slot);
        // The two calls above skip a disabled slot; this flag makes the next update drop a kit
        // light it still has in the world.
        slot.dirty = 1;
    }
    SetAmbient(lights.ambient[0], lights.ambient[1], lights.ambient[2], lights.ambient[3]);
    return true;
}

void LightSystemClass::ApplyToDevice() {
    gfx::Device* device = EnvironmentDevice();
    // A second pass through here before RestoreDevice would save our own ambient value over the
    // one to be put back.
    if (applied_ || !device) return;
    device->SetRenderState(gfx::RenderState::Lighting, 1);
    savedAmbient_ = device->GetRenderState(gfx::RenderState::Ambient);
    // Alpha takes the top byte, then red, green and blue: the default 0.6 truncates to 153, or
    // 0x99, in each channel and packs to 0x99999999.
    device->SetRenderState(gfx::RenderState::Ambient, (Byte(ambient_[3]) << 24) | (Byte(ambient_[0]) << 16) |
                                                          (Byte(ambient_[1]) << 8) | Byte(ambient_[2]));
    deviceLights_ = 0;
    // The device keeps 16 lights: further enabled slots light the models only.
    for (const LightRecord& slot : slots_) {
        if (!slot.enabled || deviceLights_ >= gfx::MaxLights) continue;
        // Device indices run without gaps: enabled slots 0, 5 and 9 become lights 0, 1 and 2. An
        // enabled slot that is not inWorld still takes an index, switched off.
        device->SetLight(deviceLights_, slot.deviceLight);
        device->LightEnable(deviceLights_, slot.inWorld != 0);
        ++deviceLights_;
    }
    applied_ = true;
}

void LightSystemClass::RestoreDevice() {
    if (!applied_) return;
    // Only the ambient value is put back; lighting stays on. The flags below are reset even
    // without a device, so the next ApplyToDevice can run.
    if (gfx::Device* device = EnvironmentDevice())
        device->SetRenderState(gfx::RenderState::Ambient, savedAmbient_);
    deviceLights_ = 0;
    applied_ = false;
    MakeKitAmbient();
}
