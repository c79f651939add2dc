// The hit-test list, the hit pool and the bounding-sphere trees.
#include "environment/collideable.h"

#include <algorithm>
#include <cmath>

// Every live Collideable sits on one linked list headed by gHead: construction pushes it on,
// destruction unlinks it. A query empties the shared HitList, walks that list and lets each object
// of a wanted kind append its own hits. Bounding spheres come first as a cheap filter, so an
// object's root sphere has to be computed before lines can reach its triangles. The sphere tree
// functions compare two objects' bounds with each other and leave HitList alone.
HitPool HitList;

namespace {
Collideable* gHead = nullptr;
}  // namespace

BoundingSphereSet::BoundingSphereSet() { first_.owner = this; }

// The embedded first sphere keeps its address and values through a resize, but pointers to the
// extra spheres end here. With n = 4 three extras are made, unlinked and with radius 0, and Get(3)
// returns extra_[2].
void BoundingSphereSet::SetCount(int n) {
    if (n <= 0 || n == count_) return;
    extra_.reset();
    count_ = n;
    if (n > 1) {
        extra_ = std::make_unique<BoundingSphere[]>(n - 1);
        for (int i = 0; i < n - 1; ++i) extra_[i].owner = this;
    }
}

BoundingSphere* BoundingSphereSet::Get(int i) {
    if (i < 0 || i >= count_) return nullptr;
    return i == 0 ? &first_ : &extra_[i - 1];
}

bool SpheresOverlap(const BoundingSphere& a, const BoundingSphere& b) {
    Vec3 d = b.centre - a.centre;
    // This is (ra + rb) squared, expanded to use the stored squares and avoid a square root. Radii
    // 3 and 4 give 24 + 9 + 16 = 49, so centres exactly 7 apart do not overlap. It needs radiusSq
    // in step with radius, which SetRadius ensures.
    return a.radius * b.radius * 2 + a.radiusSq + b.radiusSq > Dot(d, d);
}

bool SphereSeparation(const BoundingSphere& a, const BoundingSphere& b, Vec3& vector, float& depth) {
    vector = {0, 0, 0};
    Vec3 d = b.centre - a.centre;
    float distance = Length(d);
    float reach = a.radius + b.radius;
    if (distance >= reach) return false;
    depth = distance - reach;
    // Radii 3 and 4 with b 5 along +x from a give depth -2 and the vector (-2, 0, 0), pointing
    // from b back to a. The guard avoids dividing by zero when the centres coincide.
    if (distance > 0) vector = d * (depth / distance);
    return true;
}

// Only two overlapping leaves count as a result; overlap higher up just opens the next level. On
// overlap the recursion takes q's children and the loop goes on with p's children. On a miss the
// recursion tries p's next sibling and the loop moves to q's next sibling.
bool SphereTreesOverlap(const BoundingSphere* p, const BoundingSphere* q) {
    while (p && q) {
        if (SpheresOverlap(*p, *q)) {
            if (!p->firstChild && !q->firstChild) return true;
            if (q->firstChild && SphereTreesOverlap(p, q->firstChild)) return true;
            p = p->firstChild;
        } else {
            if (p->nextSibling && SphereTreesOverlap(p->nextSibling, q)) return true;
            q = q->nextSibling;
        }
    }
    return false;
}

bool SphereTreesContact(const BoundingSphere* p, const BoundingSphere* q, Vec3& vector) {
    while (p && q) {
        Vec3 v;
        float depth;
        if (SphereSeparation(*p, *q, v, depth)) {
            if (!p->firstChild && !q->firstChild) {
                // The vector is written only for a touching pair of leaves, so inner spheres never
                // leave their own separation in it.
                vector = v;
                return true;
            }
            if (q->firstChild && SphereTreesContact(p, q->firstChild, vector)) return true;
            p = p->firstChild;
        } else {
            if (p->nextSibling && SphereTreesContact(p->nextSibling, q, vector)) return true;
            q = q->nextSibling;
        }
    }
    return false;
}

bool LineNearSphere(const Vec3& start, const Vec3& end, const BoundingSphere& sphere) {
    // The comparison is strict, so a sphere still at radius 0 is near no line.
    return LineDistanceSq(start, end, sphere.centre) < sphere.radiusSq;
}

bool HitPool::Add(Collideable* owner, const Vec3& point) {
    if (count >= Capacity) return false;
    records[count++] = {owner, point.x, point.y, point.z};
    return true;
}

Collideable::Collideable(uint32_t kindMask) : kind(kindMask), next_(gHead) { gHead = this; }

Collideable::~Collideable() {
    // Walking the links themselves rather than the objects makes removing the head the same step
    // as removing any other entry.
    for (Collideable** link = &gHead; *link; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

bool Collideable::SpheresOverlap(BoundingSphereSet& other) {
    return SphereTreesOverlap(&bounds.First(), &other.First());
}

bool Collideable::SphereContact(BoundingSphereSet& other, Vec3& vector) {
    vector = {0, 0, 0};
    return SphereTreesContact(&bounds.First(), &other.First(), vector);
}

bool Collideable::FindHits(const Vec3& start, const Vec3& end, uint32_t mask) {
    // Only the count is reset; old records stay in the array until overwritten, so readers must
    // stop at count.
    HitList.count = 0;
    bool any = false;
    for (Collideable* c = gHead; c; c = c->next_) {
        // A mask of 3 reaches land (1) and dividers (2) but not clumps (8). The walk goes on after
        // a hit so that every matching object can record its own.
        if ((c->kind & mask) && c->HitSegment(start, end)) any = true;
    }
    return any;
}

Collideable* Collideable::Head() { return gHead; }

void Collideable::ComputeTriangleBounds(const void* vertices, int stride, const uint16_t* indices,
                                        int triangleCount) {
    // Coordinates must lie inside these limits for the box to close around them.
    Vec3 lo = {9999999, 9999999, 9999999}, hi = {-9999999, -9999999, -9999999};
    TriangleSource source{vertices, stride, indices, triangleCount};
    for (int i = 0; i < triangleCount; ++i) {
        Vec3 p[3];
        source.Get(i, p[0], p[1], p[2]);
        for (const Vec3& v : p) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
    }
    BoundingSphere& root = bounds.First();
    root.centre = (lo + hi) * 0.5f;
    // Half the diagonal reaches every corner of the box: one of 6 x 8 x 0 has diagonal 10 and
    // radius 5.
    root.SetRadius(Length(hi - lo) * 0.5f);
}

bool CollectSegmentTriangleHits(const Vec3& start, const Vec3& end, const void* vertices, int stride,
                                const uint16_t* indices, int triangleCount, Collideable* owner) {
    if (!indices) return false;
    TriangleSource source{vertices, stride, indices, triangleCount};
    bool any = false;
    Vec3 d = end - start;
    for (int i = 0; i < triangleCount; ++i) {
        Vec3 p0, p1, p2;
        float t;
        source.Get(i, p0, p1, p2);
        if (!SegmentMeetsTriangle(start, end, p0, p1, p2, t)) continue;
        // t is the fraction of the way along the segment, so from x = 0 to x = 10 a t of 0.25
        // gives x = 2.5. Hits are stored in triangle order, not by distance. A full pool drops the
        // point, yet the return value still reports the hit.
        HitList.Add(owner, start + d * t);
        any = true;
    }
    return any;
}

bool CollectSegmentTriangleHits(const Vec3& start, const Vec3& end, const Vec3* vertices,
                                const uint16_t* indices, int triangleCount, Collideable* owner) {
    return CollectSegmentTriangleHits(start, end, vertices, sizeof(Vec3), indices, triangleCount, owner);
}
