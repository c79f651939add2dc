#pragma once
// The lock-step half of the battle's explosions: slots, each counting
// its frames, throwing its debris once, standing on a roof where it bursts
// on a building floor and leaving its shell hole once. Their draws are
// counted kit numbers and their shell holes the battle's, so both machines
// keep them alike; the environment's pool draws the fire and smoke from
// them.
#include <cstdint>

#include "environment/effect_pools.h"
#include "environment/geometry.h"

class ShellHoleList;
class StateFieldVisitor;

// What an explosion asks of the battlefield: the debris it throws, the
// building standing on a grid cell (-1 none) and its roof. The game's are
// the defaults; a test may put recorders in.
struct explosion_neighbours {
    void (*spawn_debris)(const Vec3& position, float size, int32_t model, int32_t animation);
    int32_t (*building_at_cell)(int32_t cell);
    float (*roof_height)(int32_t building);
};
explosion_neighbours default_explosion_neighbours();
extern explosion_neighbours ExplosionNeighbours;

class Explosions {
public:
    // As many slots and frames as the explosion pool draws.
    static constexpr int kSlots = GrenadeExplosionController::kSlots;
    static constexpr int kFrames = GrenadeExplosionController::kFrames;

    // Starts an explosion in the first free slot, else slot 0; the fire
    // variant and the first smoke frame are drawn, in that order.
    void Add(int32_t weapon, const Vec3& at, float size, int32_t kind, float heading, uint8_t decal_flag,
             float frame_time);
    // Every active slot's frames over `seconds`, its debris and its shell
    // hole; nothing without the world's terrain-element grid.
    void Advance(float seconds, ShellHoleList& holes);

    const ExplosionSlot& Slot(int n) const { return slots_[n]; }
    ExplosionSlot& Slot(int n) { return slots_[n]; }
    const ExplosionSlot* Slots() const { return slots_; }

private:
    friend void visit_explosion_state(StateFieldVisitor& visitor);

    ExplosionSlot slots_[kSlots];
};
