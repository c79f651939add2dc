#pragma once
// Shell holes: the scorch marks explosions leave on the ground, kept from
// battle start to battle tear-down and drawn every frame as flat decals
// under everything else.
//
// The battle's life cycle makes the one list for each battle, windowless
// runs too: which texture a hole takes is a counted kit draw, so both
// machines add the same holes, and the count of holes added (which decides
// whether a hole draws at all) is a part of the battle's state list. The
// decals themselves are only shown.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"

class StateFieldVisitor;
namespace kit { class Texture; }

class ShellHole : public Renderable {
public:
    static constexpr int kSlots = 2000;
    static constexpr int kTextures = 5;

    struct Decal {
        Vec3 position{0, 0, 0};
        uint8_t active = 0;
        int32_t texture = 0;  // 0-4
        float size = 0;
        float turn = 0;  // radians
    };

    // Registers the count of holes added with the battle's state list.
    ShellHole();
    ~ShellHole() override;

    // Adds a decal at the point to the battle's list; its slot, -1 when
    // 2000 holes were added or no battle keeps a list. One counted kit draw
    // for a hole without the burn flag or of kind 2.
    static int AddHole(const Vec3& position, int kind, float rotation, float radius, uint8_t burn);

    void Render() override;
    int Query() override { return 0; }
    void DrawHole(int slot);
    // Nothing calls it; the count of holes added stays.
    bool RemoveHole(int slot);

    int32_t HolesAdded() const { return holesAdded_; }
    int32_t NextFreeSlot() const { return nextFree_; }
    const Decal& GetDecal(int slot) const { return decals_[slot]; }

private:
    int Add(const Vec3& position, int kind, float rotation, float radius, uint8_t burn);
    // Runs before the count grows.
    void FindFreeSlot();
    static void VisitState(StateFieldVisitor& visitor);

    Decal decals_[kSlots];
    int32_t holesAdded_ = 0;
    int32_t nextFree_ = 0;
    kit::Texture* textures_[kTextures] = {};
};

// The battle's decals; null while no battle runs.
extern ShellHole* TheShellHoles;
