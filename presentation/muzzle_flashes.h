#pragma once
// MuzzleFlashController: the 200 muzzle flashes of vehicle weapons. Each
// slot hangs on a model frame, is placed when the shot is fired, shows two
// steps of 1/15 s (small, then full) and is drawn as two crossed blades
// along the barrel and a quad across its mouth. The environment library
// creates the one instance at its start-up, empties it per battle and
// deletes it at shutdown.
//
// Display only: nothing here is read back by lock-step code.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/matrix.h"
#include "environment/render_list.h"
#include "environment/update_list.h"

class ClumpWrapperClass;
namespace kit {
class Frame;
class Texture;
}  // namespace kit

struct FlashSlot {
    Matrix4 placement{};
    float timer = 0;
    float pause = 1.0f;  // seconds between repeats of a repeating flash
    int32_t step = 0;    // 0 and 1 shown, -1 pausing
    uint8_t visible = 0;
    uint8_t active = 0;
    kit::Frame* frame = nullptr;
    const void* offset_data = nullptr;  // the mount's record, for the per-mount form
    uint32_t flags = 0;                 // low byte set: placed at once, shown once
    float offset = 0;                   // along the frame's at axis, frame-placed form
    const void* owner = nullptr;
};

class MuzzleFlashController : public Renderable, public Updateable {
public:
    static constexpr int kSlots = 200;
    static constexpr float kStepSeconds = 0.06666667f;

    // Reads the three textures with their masks.
    MuzzleFlashController();
    ~MuzzleFlashController() override;
    MuzzleFlashController(const MuzzleFlashController&) = delete;
    MuzzleFlashController& operator=(const MuzzleFlashController&) = delete;

    void Render() override;
    int Query() override { return 0; }
    // Held while the net manager is stalled or paused.
    void Update(float seconds) override;

    // The main gun's form: placed at once (flags' low byte set) with the
    // flash moved `offset` along the frame's at axis and 0.05 up. The slot,
    // -1 for a null frame or a full pool.
    int AddFlash(kit::Frame* frame, float offset, float size, uint32_t flags);
    // The other weapons' form: the mount's record as offset data; the
    // placement ignores any offset. -1 for a null frame or data, or a full
    // pool.
    int AddUnitFlash(kit::Frame* frame, const void* offsetData, uint32_t flags, float size);
    // A frame, a size and flags only.
    int AddFrameFlash(kit::Frame* frame, float size, uint32_t flags);
    // One flash per owner: its active slot when it has one, else a new slot
    // on the owner's root frame with size -1.
    int AddOwnerFlash(ClumpWrapperClass* owner);

    void Remove(int slot);
    // Every flash off.
    void RemoveAll();
    // The shot code's last touch: the pause of the slot and whether it is
    // shown.
    void SetFade(int slot, float pause, bool visible);

    const FlashSlot& Slot(int slot) const { return slots_[slot]; }

    // Scale of a flash of this size.
    static float ScaleFor(float size);

private:
    int Take(kit::Frame* frame, uint32_t flags);
    void Place(FlashSlot& slot, float size, bool withOffset);

    FlashSlot slots_[kSlots];
    kit::Texture* textures_[3] = {};
};
