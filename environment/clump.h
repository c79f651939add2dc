#pragma once
// Clump wrappers: every model placed in the battlefield world (scenery,
// buildings, grenades, flags, debris, unit models) is one wrapper or embeds
// one. The wrapper owns its clump, keeps the model's position and angles,
// puts the clump in the kit world and takes it out, rebuilds its placement
// once per tick (in phase 0 only), answers segment tests through one sphere
// per collision part, and can pose the model's bones by a keyframe
// animation. Every wrapper sits in one list, newest first, so those still
// alive at shutdown can be cleaned up.
#include <cstdint>
#include <vector>

#include "environment/collideable.h"
#include "environment/update_list.h"
#include "kit/frame.h"

namespace kit {
class AnimHierarchy;
class Animation;
class Atomic;
class Clump;
class Geometry;
class World;
}  // namespace kit
namespace modelfiles { struct StreamMemoryBlock; }

struct CollisionPart {
    kit::Atomic* atomic = nullptr;
    BoundingSphere* sphere = nullptr;  // sphere i + 1 of the bounds for part i
    // The geometry and revision its sphere was last taken from.
    const kit::Geometry* placedWith = nullptr;
    uint32_t placedRevision = 0;
};

class ClumpWrapperClass : public Collideable, public Updateable, private kit::FrameWatcher {
public:
    static constexpr int MaxParts = 528;
    static constexpr int NameSize = 80;
    static constexpr uint32_t FlagInWorld = 4;

    // Part modes of LoadClump.
    static constexpr int NoParts = 101;
    static constexpr int MarkedParts = 2;
    // The user-data token that makes an atomic a hidden collision part.
    static constexpr int CollisionToken = 2000;

    ClumpWrapperClass();
    // Warns about a clump still in the world, then destroys it.
    ~ClumpWrapperClass() override;

    // Replaces any model with the file's; false when it cannot be read.
    bool LoadClump(const char* name, int mode);
    // From a ".dff" image in memory; no name is kept and every mode gets one
    // part per atomic. The image is freed unless keep is set.
    bool LoadClumpFromMemory(modelfiles::StreamMemoryBlock* image, int keep, int mode);
    // Replaces any model with a clump built elsewhere (taken over; false
    // for none), its parts as LoadClumpFromMemory makes them.
    bool TakeBuiltClump(kit::Clump* built);
    // Out of the world and destroyed; flags, parts and name cleared.
    void UnloadClump();
    // Destroyed; name and parts stay.
    void DestroyClump();
    void AddToWorld();
    void RemoveFromWorld();
    bool InWorld() const { return (flags & FlagInWorld) != 0; }

    void SetPosition(float x, float y, float z) {
        if (position.x != x || position.y != y || position.z != z) Moved();
        position = {x, y, z};
    }
    Vec3 GetPosition() const { return position; }
    float GetHeading() const { return heading; }
    void SetHeading(float radians) { SetAngle(heading, radians); }
    float GetPitch() const { return pitch; }
    void SetPitch(float radians) { SetAngle(pitch, radians); }
    float GetRoll() const { return roll; }
    void SetRoll(float radians) { SetAngle(roll, radians); }
    Vec3 GetForward() const;
    Vec3 GetRight() const;
    // VectorPitch of b - a: front and back ground points give the pitch,
    // left and right ones the roll.
    static float PitchBetween(const Vec3& a, const Vec3& b);
    static float RollBetween(const Vec3& a, const Vec3& b);
    float GetBoundingRadius() { return bounds.First().radius; }

    // Poses the model's bone hierarchy by the animation; true without a
    // hierarchy too. False when no animation could be read.
    bool LoadAnimation(const char* name);
    // From an image holding a keyframe-animation chunk; without one the
    // current animation stays.
    bool LoadAnimationFromMemory(modelfiles::StreamMemoryBlock* image);

    bool HitSegment(const Vec3& start, const Vec3& end) override;
    bool SegmentBlocked(const Vec3& start, const Vec3& end) override;
    void RecomputeBounds() override;
    void Update(float seconds) override;
    void CheckUnasked() override;
    // The clump's root frame and part spheres where the wrapper stands and
    // faces now (what a phase-0 update does). Only a wrapper that moved
    // (was asked for in phase 0) has anything to do.
    void Place();
    // Every wrapper placed again at the next phase-0 pass (the world's
    // origin changed, or geometries they may share).
    static void AllMoved();

private:
    bool PlacedAlready(const Vec3& at) const;
    // Place, asked or not.
    void PlaceNow();
    // A position, an angle, a frame or a geometry changed: placed again at
    // the next phase-0 pass, or by a Place before it.
    void Moved() { AskPhase0(); }
    void FrameChanged() override { Moved(); }
    void SetAngle(float& angle, float radians) {
        if (angle != radians) Moved();
        angle = radians;
    }
    // The placement is worked out anew at the next Place.
    void Unplace() {
        placed.valid = false;
        Moved();
    }
    void Watch(bool on);

public:

    void BuildCollisionParts();
    void BuildMarkedCollisionParts();

    int PartCount() const { return partCount; }
    const CollisionPart& Part(int i) const { return parts[i]; }
    const char* GetName() const { return name; }
    kit::Clump* GetClump() const { return clump; }
    kit::Animation* GetAnimation() const { return animation; }
    kit::AnimHierarchy* GetHierarchy() const { return hierarchy; }
    ClumpWrapperClass* NextWrapper() const { return nextWrapper; }
    static ClumpWrapperClass* FirstWrapper();

private:
    friend void CleanupAllClumps();

    bool TakeClump(kit::Clump* read);
    void AddPart(kit::Atomic* atomic);
    void LinkPartSpheres();
    bool UseAnimation(kit::Animation* read);

    ClumpWrapperClass* nextWrapper = nullptr;
    char name[NameSize] = {};
    kit::Clump* clump = nullptr;
    Vec3 position = {0, 0, 0};
    float heading = 0, pitch = 0, roll = 0;
    // Grown as parts are added: most models have a few, and men change
    // models often.
    std::vector<CollisionPart> parts;
    int partCount = 0;
    kit::Animation* animation = nullptr;  // owned
    kit::AnimHierarchy* hierarchy = nullptr;  // the clump's
    uint32_t flags = 0;
    // What the last Place put the clump at; placing it there again with no
    // frame marked since changes nothing.
    struct Placed {
        bool valid = false;
        Vec3 at = {0, 0, 0};
        float heading = 0, pitch = 0, roll = 0;
    } placed;
};

// Scales every atomic's geometry uniformly about its origin so that its
// bounding sphere's diameter becomes size (the grenade models).
void ScaleClumpToSize(kit::Clump* clump, float size);

// Every clump wrapper still alive at shutdown.
void CleanupAllClumps();

// The kit world wrappers put their clumps in, handed over by whoever makes
// the world (null: models stay out of any world).
void SetClumpWorld(kit::World* world);
kit::World* ClumpWorld();

// Wrappers hold their placement while the lock-step scheduler is stalled or
// the game paused; the scheduler lies above this library, and the game's
// seam installer points this check at it (none: never held). Only what is
// drawn waits on it: the battle's own steps are held by not being run.
using ClumpHoldCheck = bool (*)();
void SetClumpHoldCheck(ClumpHoldCheck check);
// The same check for the rest of the library (the lights, the sky and the
// land's window wait too): true while stalled or paused.
bool WorldHeld();
