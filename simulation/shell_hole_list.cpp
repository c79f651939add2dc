// The shell holes' lock-step half.
#include "simulation/shell_hole_list.h"

#include "core/random.h"

namespace {

// A hole of radius 4.7 covers the quad's side of 2.2.
constexpr float kSizePerRadius = 0.21276596f;
constexpr int kBurningKind = 2;

}  // namespace

// Fills the slot found beforehand and returns it, or -1 when there is no room. Without burn the
// texture is 0 or 1 at random, burning kind 2 gets 3 or 4, and other burning holes get 2 without a
// random draw.
int ShellHoleList::Add(const Vec3& position, int kind, float rotation, float radius, uint8_t burn) {
    if (holesAdded_ >= kSlots || nextFree_ < 0 || nextFree_ >= kSlots) return -1;
    const int slot = nextFree_;
    Decal& d = decals_[slot];
    d.position = position;
    if (!burn) d.texture = int32_t(DrawKitRand() & 1);
    else if (kind == kBurningKind) d.texture = 3 + int32_t(DrawKitRand() & 1);
    else d.texture = 2;
    d.size = radius * kSizePerRadius;
    d.turn = rotation;
    d.active = 1;
    // Runs after the slot is marked active, so the scan can't offer it again, and before the count
    // goes up.
    FindFreeSlot();
    ++holesAdded_;
    return slot;
}

void ShellHoleList::FindFreeSlot() {
    nextFree_ = -1;
    // Called from Add, this means the count is about to reach kSlots. The scan is skipped, and
    // Add's count test then refuses further holes.
    if (holesAdded_ == kSlots - 1) {
        nextFree_ = 0;
    } else if (holesAdded_ < kSlots) {
        for (int i = 0; i < kSlots; ++i)
            if (!decals_[i].active) {
                nextFree_ = i;
                break;
            }
    }
}
