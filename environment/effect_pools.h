#pragma once
// The billboard effect pools: grenade explosions and dirt kick-ups.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"

class GrenadeExplosionController : public Renderable, public Updateable {
public:
    GrenadeExplosionController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

// One puff of dirt.
struct DirtSlot {
    float scale = 1.0f;
    float elapsed = 0.0f;       // seconds into the current frame
    Vec3 position{0, 0, 0};
    int frame = 0;              // 0-14
    float frame_time = 0.030303f;
    int texture_row = 0;        // the pool has one row of 15 frames
    uint8_t active = 0;
    int trail_count = 0;        // 1 or more: the puff spawns a trail
    float trail_interval = -1.0f;
    float trail_elapsed = 0.0f;
    Vec3 trail_offset{0, 0, 0};
};

class DirtKickupController : public Renderable, public Updateable {
public:
    static constexpr int kSlots = 200;

    DirtKickupController();
    // Starts a puff and returns its slot; the caller sets its trail fields
    // through Slot().
    int AddKickup(float x, float y, float z, float scale, int texture_row, float frame_time);
    DirtSlot& Slot(int n) { return slots_[n]; }
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Every kick-up stops (per battle).
    void StopAll();

private:
    DirtSlot slots_[kSlots];
};
