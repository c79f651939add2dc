#pragma once
// The lock-step half of the battle's shell holes: the scorch marks its
// explosions leave, kept from battle start to tear-down. Which texture a
// hole takes is a counted kit draw, so both machines add the same holes,
// and the count of holes added (which decides whether a hole is made at
// all) is listed with the battle's state. The presentation draws the
// decals from it.
#include <cstdint>

#include "environment/geometry.h"

class StateFieldVisitor;

class ShellHoleList {
public:
    static constexpr int kSlots = 2000;

    struct Decal {
        Vec3 position{0, 0, 0};
        uint8_t active = 0;
        int32_t texture = 0;  // 0-4
        float size = 0;
        float turn = 0;  // radians
    };

    // Adds a decal at the point; its slot, -1 once 2000 holes were added.
    // One counted kit draw for a hole without the burn flag or of kind 2.
    int Add(const Vec3& position, int kind, float rotation, float radius, uint8_t burn);

    int32_t HolesAdded() const { return holesAdded_; }
    const Decal& GetDecal(int slot) const { return decals_[slot]; }

private:
    // The battle's state list writes the count in place.
    friend void visit_shell_hole_state(StateFieldVisitor& visitor);

    // Runs before the count grows.
    void FindFreeSlot();

    Decal decals_[kSlots];
    int32_t holesAdded_ = 0;
    int32_t nextFree_ = 0;
};
