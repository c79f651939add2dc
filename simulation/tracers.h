#pragma once
// The lock-step half of the battle's tracers and of the dirt they raise:
// tracer slots, each running its front from the muzzle to the landing
// point at its kind's speed and raising dirt where it lands, and dirt
// slots, each counting its frames and trailing further puffs for a shot of
// several rounds. A trail puff's size is a counted kit draw, so both
// machines keep them alike; the environment's tracer and dirt pools draw
// the streaks and puffs from these slots.
#include <cstdint>

#include "environment/effect_pools.h"
#include "environment/geometry.h"
#include "environment/tracers.h"

class StateFieldVisitor;

class DirtKickups {
public:
    // As many slots and frames as the dirt pool draws.
    static constexpr int kSlots = DirtKickupController::kSlots;
    static constexpr int kFrames = DirtKickupController::kFrames;

    // Starts a puff in the first free slot, else slot 0, and returns the
    // slot; its trail fields are the caller's to set.
    int Add(const Vec3& at, float scale, int texture_row, float frame_time);
    void Stop(int n);
    void StopAll();
    // Every active puff's frames over `seconds`, and its trail's puffs on
    // the ground, each sized by one counted draw.
    void Advance(float seconds);

    const DirtSlot& Slot(int n) const { return slots_[n]; }
    DirtSlot& Slot(int n) { return slots_[n]; }
    const DirtSlot* Slots() const { return slots_; }

private:
    friend void visit_dirt_state(StateFieldVisitor& visitor);

    DirtSlot slots_[kSlots];
};

class Tracers {
public:
    // As many slots as the tracer pool draws.
    static constexpr int kSlots = TracerControllerClass::kSlots;

    // A streak from start to end (the third value is not used) in the first
    // free slot, else slot 0; returns the slot. The rounds one shot of the
    // firing weapon uses (0 for none) trail its landing dirt.
    int Add(const Vec3& start, const Vec3& end, float unused, int kind, int roundsPerShot, bool impactDirt);
    void Stop(int n);
    void StopAll();
    // Every active tracer's front over `seconds`; one that arrives raises
    // its dirt in `dirt` when it asks for it.
    void Advance(float seconds, DirtKickups& dirt);

    // The tracers still flying after the last advance.
    int ActiveCount() const { return active_count_; }
    const TracerSlot& Slot(int n) const { return slots_[n]; }
    TracerSlot& Slot(int n) { return slots_[n]; }
    const TracerSlot* Slots() const { return slots_; }

    // Speed of a kind in units per second.
    static float KindSpeed(int kind);

private:
    friend void visit_tracer_state(StateFieldVisitor& visitor);

    TracerSlot slots_[kSlots];
    int32_t active_count_ = 0;
};
