// Segment queries over the hit-test list: triangles, boxes and spheres, kind
// masks, the 500-hit pool and the bounding-sphere trees.
#include <gtest/gtest.h>

#include <vector>

#include "environment/collideable.h"

namespace {

// A triangle mesh that rejects by its root sphere first, as the world's
// collideables do.
class Mesh : public Collideable {
public:
    Mesh(uint32_t kind, std::vector<Vec3> vertices, std::vector<uint16_t> indices)
        : Collideable(kind), vertices_(std::move(vertices)), indices_(std::move(indices)) {
        // Runs after both arrays are filled, since it reads them. The sphere it sets is what
        // HitSegment rejects by, so changed vertices need it called again.
        RecomputeBounds();
    }
    // The sphere test takes the segment as an endless line, so it lets through segments that stop
    // short; the triangle test settles those. Passing this stamps the mesh as owner on each record
    // it adds.
    bool HitSegment(const Vec3& start, const Vec3& end) override {
        if (!LineNearSphere(start, end, bounds.First())) return false;
        return CollectSegmentTriangleHits(start, end, vertices_.data(), indices_.data(), Triangles(), this);
    }
    // Answers yes or no from the triangles alone, without using the bounding sphere.
    bool SegmentBlocked(const Vec3& start, const Vec3& end) override {
        return SegmentHitsTriangles(start, end, vertices_.data(), sizeof(Vec3), indices_.data(), Triangles());
    }
    void RecomputeBounds() override {
        ComputeTriangleBounds(vertices_.data(), sizeof(Vec3), indices_.data(), Triangles());
    }
    // Three indices make a triangle; the integer division drops an incomplete last one.
    int Triangles() const { return static_cast<int>(indices_.size() / 3); }

private:
    std::vector<Vec3> vertices_;
    std::vector<uint16_t> indices_;
};

// A right triangle in the plane y = 0, holding the points with x >= 0, z >= 0 and x + z <= 4. So
// (2, 0, 2) lies on the long edge and (3, 0, 3) outside. The caller owns the returned mesh.
Mesh* Triangle(uint32_t kind) { return new Mesh(kind, {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}}, {0, 1, 2}); }

// The cube of half size 1 around (10, 0, 0).
Mesh* Box(uint32_t kind) {
    std::vector<Vec3> v;
    // The bits of i pick the signs of x, y and z in turn: i = 5 gives (11, -1, 1).
    for (int i = 0; i < 8; ++i) v.push_back({10.0f + (i & 1 ? 1 : -1), i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    // Two triangles per face, in the order z = -1, z = 1, y = -1, y = 1, x = 9, x = 11. The x
    // faces are split along y = z, so the tabled segments keep y and z different: a point on that
    // diagonal would belong to both triangles.
    return new Mesh(kind, v, {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5});
}

struct SegmentCase {
    const char* name;
    char shape;  // t triangle, b box
    Vec3 start, end;
    int hits;
    Vec3 first;  // the first hit point, when there is one
};

// Touching with either end counts as a hit, while segments parallel to the triangle, lying in its
// plane or of zero length give none. The slanted case crosses y = 0 halfway, at (1, 0, 1).
const SegmentCase kSegmentCases[] = {
    {"triangle crossed", 't', {1, 5, 1}, {1, -5, 1}, 1, {1, 0, 1}},
    {"triangle at the end", 't', {1, 5, 1}, {1, 0, 1}, 1, {1, 0, 1}},
    {"triangle at the start", 't', {1, 0, 1}, {1, 5, 1}, 1, {1, 0, 1}},
    {"triangle slanted", 't', {0, 2, 0}, {2, -2, 2}, 1, {1, 0, 1}},
    {"triangle on its long edge", 't', {2, 5, 2}, {2, -5, 2}, 1, {2, 0, 2}},
    {"triangle stopped short", 't', {1, 5, 1}, {1, 1, 1}, 0, {}},
    {"triangle passed beside", 't', {3, 5, 3}, {3, -5, 3}, 0, {}},
    {"triangle parallel above", 't', {-1, 1, 1}, {5, 1, 1}, 0, {}},
    {"triangle parallel inside its plane", 't', {-1, 0, 1}, {5, 0, 1}, 0, {}},
    {"triangle zero-length segment on it", 't', {1, 0, 1}, {1, 0, 1}, 0, {}},
    {"box through two faces", 'b', {5, 0.5f, 0.2f}, {15, 0.5f, 0.2f}, 2, {9, 0.5f, 0.2f}},
    {"box entered only", 'b', {5, 0.5f, 0.2f}, {10, 0.5f, 0.2f}, 1, {9, 0.5f, 0.2f}},
    {"box inside it", 'b', {9.5f, 0.1f, 0.3f}, {10.5f, 0.1f, 0.3f}, 0, {}},
    {"box passed above", 'b', {5, 3, 0}, {15, 3, 0}, 0, {}},
};

TEST(CollideableSegments, HitsTrianglesAndBoxesAsTabled) {
    for (const SegmentCase& c : kSegmentCases) {
        // The mesh lives for one turn of the loop, so no earlier case's mesh is still in the list
        // when the next query runs.
        std::unique_ptr<Mesh> mesh(c.shape == 't' ? Triangle(CollideLand) : Box(CollideClump));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Collideable::FindHits(c.start, c.end, CollideLand | CollideClump), c.hits > 0);
        // A fatal check, because the records read below mean nothing if the count is wrong.
        ASSERT_EQ(HitList.count, c.hits);
        EXPECT_EQ(mesh->SegmentBlocked(c.start, c.end), c.hits > 0);
        if (c.hits == 0) continue;
        EXPECT_EQ(HitList.records[0].owner, mesh.get());
        EXPECT_NEAR(HitList.records[0].x, c.first.x, 1e-5);
        EXPECT_NEAR(HitList.records[0].y, c.first.y, 1e-5);
        EXPECT_NEAR(HitList.records[0].z, c.first.z, 1e-5);
    }
}

// The distance from the centre to the unbounded line must be strictly less than the radius: x = 2
// fails and x = 1.99 passes. With zero length, the distance to the point itself decides.
TEST(CollideableSegments, LineNearSphereCountsTheWholeLine) {
    BoundingSphere sphere;
    sphere.centre = {0, 0, -20};
    sphere.SetRadius(2);
    struct {
        const char* name;
        Vec3 start, end;
        bool near;
    } cases[] = {
        {"through the centre", {0, 0, 0}, {0, 0, -40}, true},
        {"sphere beyond the end", {0, 0, 0}, {0, 0, -1}, true},
        {"sphere behind the start", {0, 0, -30}, {0, 0, -25}, true},
        {"grazing at the radius", {2, 0, 0}, {2, 0, -40}, false},
        {"just inside the radius", {1.99f, 0, 0}, {1.99f, 0, -40}, true},
        {"zero length near the centre", {1, 0, -20}, {1, 0, -20}, true},
        {"zero length outside", {3, 0, -20}, {3, 0, -20}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineNearSphere(c.start, c.end, sphere), c.near) << c.name;
        EXPECT_EQ(LineNearPoint(c.start, c.end, sphere.centre, sphere.radius), c.near) << c.name;
    }
}

TEST(CollideableFindHits, AsksOnlyTheKindsOfTheMaskNewestFirst) {
    // Creation order matters: each new object goes to the head of the list, so queries meet
    // building, clump, divider, then land.
    std::unique_ptr<Mesh> land(Triangle(CollideLand)), divider(Triangle(CollideDivider)),
        clump(Triangle(CollideClump)), building(Triangle(CollideBuilding));
    Vec3 start = {1, 5, 1}, end = {1, -5, 1};
    // The rows show the bits: 1 selects land, 2 divider and 8 clump, so 9 asks for clump and land.
    // The four triangles coincide and give one hit each, which leaves list order as the only
    // difference.
    struct {
        uint32_t mask;
        std::vector<Collideable*> owners;
    } cases[] = {
        {9, {clump.get(), land.get()}},
        {1, {land.get()}},
        {2, {divider.get()}},
        {0, {}},
        {0xFFFFFFFF, {building.get(), clump.get(), divider.get(), land.get()}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Collideable::FindHits(start, end, c.mask), !c.owners.empty()) << c.mask;
        std::vector<Collideable*> owners;
        for (int i = 0; i < HitList.count; ++i) owners.push_back(HitList.records[i].owner);
        EXPECT_EQ(owners, c.owners) << c.mask;
    }
    divider.reset();  // leaves the list from its middle
    EXPECT_EQ(Collideable::Head(), building.get());
    EXPECT_EQ(building->Next(), clump.get());
    EXPECT_EQ(clump->Next(), land.get());
}

TEST(CollideableFindHits, TheFullPoolRefusesFurtherHits) {
    // 300 stacked triangles in each of two objects: 600 hits offered.
    std::vector<Vec3> v;
    std::vector<uint16_t> idx;
    // Heights run from 0 to 2.99, all between the segment's ends at y = 5 and y = -5, so each
    // triangle is crossed once.
    for (int i = 0; i < 300; ++i) {
        float y = i * 0.01f;
        v.insert(v.end(), {{0, y, 0}, {4, y, 0}, {0, y, 4}});
        idx.insert(idx.end(), {uint16_t(i * 3), uint16_t(i * 3 + 1), uint16_t(i * 3 + 2)});
    }
    // The later object is asked first: second fills records 0 to 299, first gets 300 to 499, and
    // its last 100 hits are dropped.
    Mesh first(CollideClump, v, idx), second(CollideClump, v, idx);
    EXPECT_TRUE(Collideable::FindHits({1, 5, 1}, {1, -5, 1}, CollideClump));
    EXPECT_EQ(HitList.count, HitPool::Capacity);
    EXPECT_EQ(HitList.records[299].owner, &second);
    EXPECT_EQ(HitList.records[499].owner, &first);
    EXPECT_FALSE(HitList.Add(&first, {0, 0, 0}));
    EXPECT_EQ(HitList.count, HitPool::Capacity);
    // Neither mesh is land, so this query finds nothing, yet it still empties the pool left full
    // by the previous one.
    EXPECT_FALSE(Collideable::FindHits({1, 5, 1}, {1, -5, 1}, CollideLand));
    EXPECT_EQ(HitList.count, 0);
}

TEST(CollideableTriangles, WithoutIndicesCollectNothingButTheTestUsesConsecutiveVertices) {
    Vec3 v[] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    // Collecting directly appends to whatever the pool holds; it is FindHits that starts from
    // zero.
    HitList.count = 0;
    EXPECT_FALSE(CollectSegmentTriangleHits({1, 5, 1}, {1, -5, 1}, v, nullptr, 1, nullptr));
    EXPECT_EQ(HitList.count, 0);
    // With null indices, vertices 0, 1 and 2 form the first triangle.
    EXPECT_TRUE(SegmentHitsTriangles({1, 5, 1}, {1, -5, 1}, v, sizeof(Vec3), nullptr, 1));
    // A stride with more per vertex than its position.
    struct Vertex {
        // The 9s would be read as coordinates if the stride were taken as the size of a bare
        // position.
        Vec3 p;
        float u, v;
    } wide[] = {{{0, 0, 0}, 9, 9}, {{4, 0, 0}, 9, 9}, {{0, 0, 4}, 9, 9}};
    uint16_t idx[] = {0, 1, 2};
    EXPECT_TRUE(CollectSegmentTriangleHits({1, 5, 1}, {1, -5, 1}, wide, sizeof(Vertex), idx, 1, nullptr));
    EXPECT_EQ(HitList.count, 1);
}

TEST(CollideableBounds, TriangleBoundsAndSphereSets) {
    // The vertices span (0, 0, 0) to (2, 4, 4), whose middle is (1, 2, 2). Each vertex lies sqrt(1
    // + 4 + 4) = 3 from it, unlike from their average.
    std::unique_ptr<Mesh> mesh(new Mesh(CollideClump, {{0, 0, 0}, {2, 0, 4}, {0, 4, 0}}, {0, 1, 2}));
    BoundingSphere& root = mesh->bounds.First();
    EXPECT_FLOAT_EQ(root.centre.x, 1);
    EXPECT_FLOAT_EQ(root.centre.y, 2);
    EXPECT_FLOAT_EQ(root.centre.z, 2);
    EXPECT_FLOAT_EQ(root.radius, 3);
    EXPECT_FLOAT_EQ(root.radiusSq, 9);

    BoundingSphereSet& set = mesh->bounds;
    EXPECT_EQ(set.Get(0), &root);
    EXPECT_EQ(set.Get(1), nullptr);
    set.SetCount(3);
    ASSERT_NE(set.Get(2), nullptr);
    EXPECT_EQ(set.Get(2)->owner, &set);
    EXPECT_EQ(set.Get(3), nullptr);
    EXPECT_EQ(set.Get(-1), nullptr);
    set.SetCount(0);  // ignored
    EXPECT_EQ(set.Count(), 3);
    set.SetCount(1);
    EXPECT_EQ(set.Get(1), nullptr);
}

// A root of radius 5 at the origin with children at x = -3 and x = 3.
struct Tree {
    BoundingSphereSet set;
    // The count is raised first because Get returns null for spheres beyond it. Children hang from
    // the root's firstChild and continue through nextSibling.
    Tree() {
        set.SetCount(3);
        BoundingSphere* root = set.Get(0);
        root->SetRadius(5);
        root->firstChild = set.Get(1);
        set.Get(1)->nextSibling = set.Get(2);
        for (int i = 1; i < 3; ++i) {
            set.Get(i)->centre = {i == 1 ? -3.0f : 3.0f, 0, 0};
            set.Get(i)->SetRadius(1);
            set.Get(i)->parent = root;
        }
    }
};

TEST(CollideableSpheres, TreesOverlapOnlyWhereLeavesMeet) {
    Tree tree;
    // Overlap needs leaves closer than the sum of their radii. The first case has 2.5 against 3.
    // The sphere at (0, 4, 0) overlaps the root but is 5 from each child, against 2.5. At x = 6
    // the distance equals the sum, 3, and does not count.
    struct {
        const char* name;
        Vec3 centre;
        float radius;
        bool overlap;
    } cases[] = {
        {"meets the right child", {5.5f, 0, 0}, 2, true},
        {"meets the left child", {-4, 1, 0}, 1, true},
        {"inside the root between the children", {0, 4, 0}, 1.5f, false},
        {"outside the root", {9, 0, 0}, 1, false},
        {"touching the child exactly", {6, 0, 0}, 2, false},
    };
    for (const auto& c : cases) {
        // Used with its first sphere alone, which serves as both root and leaf.
        BoundingSphereSet other;
        other.First().centre = c.centre;
        other.First().SetRadius(c.radius);
        EXPECT_EQ(SphereTreesOverlap(&tree.set.First(), &other.First()), c.overlap) << c.name;
        Vec3 v;
        EXPECT_EQ(SphereTreesContact(&tree.set.First(), &other.First(), v), c.overlap) << c.name;
    }
}

TEST(CollideableSpheres, SeparationPointsFromAToB) {
    BoundingSphere a, b;
    a.SetRadius(1);
    b.SetRadius(1);
    b.centre = {1.5f, 0, 0};
    Vec3 v;
    float depth = 0;
    ASSERT_TRUE(SphereSeparation(a, b, v, depth));
    // Depth is the distance less both radii, 1.5 - 2, so it is negative while they overlap. The
    // vector is the unit direction from a to b times that depth, which makes x negative here.
    EXPECT_FLOAT_EQ(depth, -0.5f);
    EXPECT_FLOAT_EQ(v.x, -0.5f);
    EXPECT_TRUE(SpheresOverlap(a, b));
    b.centre = {0, 0, 0};  // coincident centres: no direction to give
    ASSERT_TRUE(SphereSeparation(a, b, v, depth));
    EXPECT_FLOAT_EQ(depth, -2);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    // Distance 2 equals the sum of the radii, and mere touching is no overlap.
    b.centre = {0, 2, 0};
    EXPECT_FALSE(SphereSeparation(a, b, v, depth));
    EXPECT_FALSE(SpheresOverlap(a, b));
}

}  // namespace
