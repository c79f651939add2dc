#pragma once
// LightSystemClass: the world's lights, read from the world file. Each
// enabled slot is a light of the kit (lighting the models it draws) and a
// light of the device (lighting what is drawn straight through it).
#include <cstdint>

#include "environment/update_list.h"
#include "gfx/device.h"

namespace kit { class Light; }
namespace world { class Source; struct Light; }

struct LightRecord {
    char name[21] = "UnNamed";
    uint8_t enabled = 0;
    int32_t type = 0;  // 1 point, 2 spot, other directional
    float radius = 0;
    float diffuse[4] = {}, specular[4] = {}, ambient[4] = {};
    float attenuation[3] = {};
    float falloff = 1.0f;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, -1, 0};
    float innerCone = 0.2618f;
    float outerCone = 0.4363f;
    kit::Light* kitLight = nullptr;  // with its frame, or none
    gfx::Light deviceLight{};
    uint8_t dirty = 0;
    uint8_t inWorld = 0;  // in the kit's world and switched on in the device
};

class LightSystemClass : public Updateable {
public:
    static constexpr int kSlots = 64;

    LightSystemClass();
    ~LightSystemClass() override;
    LightSystemClass(const LightSystemClass&) = delete;
    LightSystemClass& operator=(const LightSystemClass&) = delete;

    void Update(float seconds) override;
    // Lighting on, the ambient colour and the enabled slots on the device,
    // once per render pass.
    void ApplyToDevice();
    // The device's ambient value back as it was before ApplyToDevice.
    void RestoreDevice();
    // Reads the lights chunk's payload; false when the file ends inside it.
    bool Read(world::Source& file);
    void SetAmbient(float red, float green, float blue, float alpha);
    // Slot 0..63 off at the next update; other numbers do nothing.
    void Disable(int slot);
    // Switches off every light the kit's world holds (per battle).
    void Unload();

    const LightRecord& Slot(int slot) const { return slots_[slot]; }
    LightRecord& Slot(int slot) { return slots_[slot]; }
    kit::Light* KitAmbient() const { return kitAmbient_; }
    const float* Ambient() const { return ambient_; }
    bool Applied() const { return applied_; }
    int DeviceLightCount() const { return deviceLights_; }

private:
    void Refresh(LightRecord& slot);
    void TakeSlot(LightRecord& slot, const world::Light& from);
    static void BuildDeviceLight(LightRecord& slot);
    void RefreshKitLight(LightRecord& slot);
    static void DropKitLight(LightRecord& slot);
    void MakeKitAmbient();

    float ambient_[4] = {0.6f, 0.6f, 0.6f, 0.6f};
    kit::Light* kitAmbient_ = nullptr;
    LightRecord slots_[kSlots];
    bool applied_ = false;
    int deviceLights_ = 0;
    uint32_t savedAmbient_ = 0;
};
