#pragma once
// The hit-test list: everything a ray or segment can hit in the world is a
// Collideable (kind 1 land, 2 divider segment, 8 clump wrapper; a building
// turns its wrapper into kind 32, which no query asks for). A query is one
// Collideable::FindHits with a kind mask; the hits land in the global
// HitList, valid until the next query. The list holds 500 hits and refuses
// further ones, so a query over a crowded scene loses its last hits rather
// than writing past the list.
#include <cstdint>
#include <memory>

#include "environment/geometry.h"

enum CollideKind : uint32_t {
    CollideLand = 1,
    CollideDivider = 2,
    CollideClump = 8,
    CollideBuilding = 32,
};

class BoundingSphereSet;

struct BoundingSphere {
    Vec3 centre = {0, 0, 0};
    float radius = 0;
    float radiusSq = 0;
    BoundingSphere* nextSibling = nullptr;
    BoundingSphere* parent = nullptr;
    BoundingSphere* firstChild = nullptr;
    BoundingSphereSet* owner = nullptr;

    void SetRadius(float r) { radius = r, radiusSq = r * r; }
};

// Sphere 0 is the embedded first sphere, the root of a model's one-level
// tree; spheres 1 to count - 1 are its children.
class BoundingSphereSet {
public:
    BoundingSphereSet();
    BoundingSphereSet(const BoundingSphereSet&) = delete;
    BoundingSphereSet& operator=(const BoundingSphereSet&) = delete;

    // For n > 0 other than the count: drops the extra spheres and makes
    // n - 1 new ones.
    void SetCount(int n);
    int Count() const { return count_; }
    BoundingSphere* Get(int i);  // null when i is not below the count
    BoundingSphere& First() { return first_; }

private:
    std::unique_ptr<BoundingSphere[]> extra_;
    BoundingSphere first_;
    int count_ = 1;
};

bool SpheresOverlap(const BoundingSphere& a, const BoundingSphere& b);
// When a and b overlap: depth = distance - sum of radii (negative) and the
// vector = depth times the unit vector from a to b (zero when the centres
// coincide); otherwise false and a zero vector.
bool SphereSeparation(const BoundingSphere& a, const BoundingSphere& b, Vec3& vector, float& depth);
bool SphereTreesOverlap(const BoundingSphere* p, const BoundingSphere* q);
bool SphereTreesContact(const BoundingSphere* p, const BoundingSphere* q, Vec3& vector);
bool LineNearSphere(const Vec3& start, const Vec3& end, const BoundingSphere& sphere);

class Collideable;

struct HitRecord {
    Collideable* owner;
    float x, y, z;
};

struct HitPool {
    static constexpr int Capacity = 500;
    HitRecord records[Capacity];
    int count = 0;
    // False (and nothing written) when the list is full.
    bool Add(Collideable* owner, const Vec3& point);
};
extern HitPool HitList;

class Collideable {
public:
    explicit Collideable(uint32_t kind);
    virtual ~Collideable();
    Collideable(const Collideable&) = delete;
    Collideable& operator=(const Collideable&) = delete;

    // Records this object's hits in HitList; whether there was any.
    virtual bool HitSegment(const Vec3& start, const Vec3& end) = 0;
    // Whether the segment touches the object, recording nothing.
    virtual bool SegmentBlocked(const Vec3& start, const Vec3& end) = 0;
    virtual bool SpheresOverlap(BoundingSphereSet& other);
    virtual bool SphereContact(BoundingSphereSet& other, Vec3& vector);
    virtual void RecomputeBounds() = 0;

    // Clears HitList, then asks every object whose kind shares a bit with
    // the mask, newest first; whether any reported a hit.
    static bool FindHits(const Vec3& start, const Vec3& end, uint32_t mask);
    static Collideable* Head();

    uint32_t kind;
    BoundingSphereSet bounds;
    Collideable* Next() const { return next_; }

protected:
    // Sphere 0 becomes the box around the triangles' vertices: its centre and
    // half its diagonal.
    void ComputeTriangleBounds(const void* vertices, int stride, const uint16_t* indices, int triangleCount);

private:
    Collideable* next_ = nullptr;
};

// Every indexed triangle the segment hits adds a hit (owner, point) to
// HitList; whether any was hit. Without index triples nothing is tested.
bool CollectSegmentTriangleHits(const Vec3& start, const Vec3& end, const Vec3* vertices,
                                const uint16_t* indices, int triangleCount, Collideable* owner);
bool CollectSegmentTriangleHits(const Vec3& start, const Vec3& end, const void* vertices, int stride,
                                const uint16_t* indices, int triangleCount, Collideable* owner);
