/*
 * Checks how geometry storage follows its flags, how triangles become one mesh per material, and
 * who holds references to materials and textures. The mesh cases fill a small Geometry by hand,
 * call BuildMeshes and read the result back, where lists and strips are brought to one comparable
 * form first. Mesh set serials come from a counter that outlives the single geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "kit/geometry.h"
#include "kit/texture.h"

namespace {

using kit::Geometry;
using kit::Material;

TEST(Geometry, CoordinateSetsFromFlags) {
    // A nonzero count in the bits from 16 up wins: 0x00020004 gives 2 sets though bit 0x04 alone
    // gives 1. With those bits zero, 0x84 gives 2 and 0x04 gives 1.
    struct Case {
        uint32_t flags;
        int sets;
    } cases[] = {{0x00020004, 2}, {0x84, 2}, {0x04, 1}, {0, 0}, {0x00080000, 8}};
    for (const Case& c : cases) {
        Geometry* g = Geometry::Create(4, 1, c.flags);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->num_tex_sets, c.sets) << std::hex << c.flags;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(g->tex_coords[i].size(), i < c.sets ? 4u : 0u);
        g->Release();
    }
    EXPECT_EQ(Geometry::Create(4, 1, 0x00090000), nullptr);  // nine sets
}

TEST(Geometry, CreateAllocatesAsFlagged) {
    Geometry* g = Geometry::Create(5, 2, kit::kGeometryPrelit | kit::kGeometryNormals);
    EXPECT_EQ(g->prelit.size(), 5u);
    ASSERT_EQ(g->morph_targets.size(), 1u);
    EXPECT_EQ(g->morph_targets[0].positions.size(), 5u);
    EXPECT_EQ(g->morph_targets[0].normals.size(), 5u);
    EXPECT_EQ(g->triangles[1].material, 0xFFFF);
    // One morph target exists from creation, so the two new ones get indices 1 and 2 and the call
    // returns the first of them.
    EXPECT_EQ(g->AddMorphTargets(2), 1);
    EXPECT_EQ(g->morph_targets[2].normals.size(), 5u);
    g->Release();

    // A native geometry still has its one morph target, but positions and triangles stay
    // unallocated despite the counts 5 and 2.
    Geometry* native = Geometry::Create(5, 2, kit::kGeometryNative);
    EXPECT_TRUE(native->morph_targets[0].positions.empty());
    EXPECT_TRUE(native->triangles.empty());
    native->Release();
}

// Triangles a mesh stands for, with strips unrolled and degenerate ones
// dropped, each rotated to start at its smallest index (winding kept).
std::vector<std::array<int, 3>> Unroll(const kit::Mesh& m, bool strip) {
    std::vector<std::array<int, 3>> out;
    // Rotating moves the first index to the back, so {4, 2, 3} becomes {2, 3, 4}; equal indices
    // cannot keep the loop going because the comparisons are strict.
    auto norm = [](std::array<int, 3> t) {
        while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
        return t;
    };
    if (!strip) {
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
            out.push_back(norm({m.indices[i], m.indices[i + 1], m.indices[i + 2]}));
    } else {
        for (size_t i = 0; i + 2 < m.indices.size(); ++i) {
            int a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
            // Skipping must not disturb i, since the parity of the position decides the winding of
            // what follows.
            if (a == b || b == c || a == c) continue;
            // In a strip the odd triangles run the other way round: 1 2 3 4 gives {1, 2, 3} and
            // then {3, 2, 4}.
            out.push_back(norm(i % 2 ? std::array<int, 3>{b, a, c} : std::array<int, 3>{a, b, c}));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Geometry, MeshesGroupTrianglesPerMaterialAsListsOrStrips) {
    for (uint32_t flags : {0u, kit::kGeometryTriStrip}) {
        Geometry* g = Geometry::Create(6, 4, flags);
        Material* m0 = Material::Create();
        Material* m1 = Material::Create();
        g->materials.Append(m0);
        g->materials.Append(m1);
        m0->Release();
        m1->Release();
        g->triangles[0] = {{0, 1, 2}, 1};
        g->triangles[1] = {{2, 3, 4}, 0};
        g->triangles[2] = {{3, 4, 5}, 1};
        g->triangles[3] = {{1, 2, 3}, 0};
        ASSERT_TRUE(g->BuildMeshes());
        ASSERT_EQ(g->meshes->meshes.size(), 2u);
        bool strip = flags != 0;
        EXPECT_EQ(g->meshes->flags, strip ? 1u : 0u);
        const kit::Mesh& first = g->meshes->meshes[0];
        EXPECT_EQ(first.material_index, 1);
        EXPECT_EQ(first.material, m1);
        std::vector<std::array<int, 3>> want1 = {{0, 1, 2}, {3, 4, 5}};
        // These two both run from 2 to 3 on their shared edge, so the strip 1 2 3 4 would not do:
        // its second triangle unrolls to {2, 4, 3}.
        std::vector<std::array<int, 3>> want0 = {{1, 2, 3}, {2, 3, 4}};
        EXPECT_EQ(Unroll(first, strip), want1);
        EXPECT_EQ(Unroll(g->meshes->meshes[1], strip), want0);
        g->Release();
    }
}

TEST(Geometry, TrianglesWithoutAMaterialShareOneMesh) {
    // Three materials; 0xFFFF and the index 7, past the list, both mean none.
    const uint16_t kinds[] = {2, kit::kNoMaterial, 7, 0, 2, kit::kNoMaterial};
    Geometry* g = Geometry::Create(3, 6, 0);
    for (int i = 0; i < 3; ++i) {
        Material* m = Material::Create();
        g->materials.Append(m);
        m->Release();
    }
    for (int t = 0; t < 6; ++t) g->triangles[t] = {{0, 1, 2}, kinds[t]};
    ASSERT_TRUE(g->BuildMeshes());
    const auto& meshes = g->meshes->meshes;
    ASSERT_EQ(meshes.size(), 3u);
    // In order of first use: material 2, none, material 0.
    EXPECT_EQ(meshes[0].material_index, 2);
    EXPECT_EQ(meshes[0].material, g->materials.Get(2));
    EXPECT_EQ(meshes[0].indices.size(), 6u);
    EXPECT_EQ(meshes[1].material_index, kit::kNoMaterial);
    EXPECT_EQ(meshes[1].material, nullptr);
    EXPECT_EQ(meshes[1].indices.size(), 9u);
    EXPECT_EQ(meshes[2].material_index, 0);
    EXPECT_EQ(meshes[2].material, g->materials.Get(0));
    EXPECT_EQ(meshes[2].indices.size(), 3u);
    g->Release();
}

TEST(MeshSet, SerialsComeFromOneSixteenBitCounter) {
    uint16_t first = kit::NextMeshSetSerial();
    Geometry* g = Geometry::Create(3, 1, 0);
    g->triangles[0] = {{0, 1, 2}, kit::kNoMaterial};
    ASSERT_TRUE(g->BuildMeshes());
    EXPECT_EQ(g->meshes->serial, static_cast<uint16_t>(first + 1));
    g->Release();
    // 65,536 sets later the counter is back where it was.
    for (int i = 2; i < 0x10000; ++i) kit::NextMeshSetSerial();
    // BuildMeshes drew first + 1 and the loop draws 65,534 more, up to first + 65,535, so this
    // draw wraps round.
    EXPECT_EQ(kit::NextMeshSetSerial(), first);
}

TEST(Geometry, MeshBuildRejectsVertexOutOfRange) {
    Geometry* g = Geometry::Create(3, 1, 0);
    g->triangles[0] = {{0, 1, 3}, kit::kNoMaterial};
    EXPECT_FALSE(g->BuildMeshes());
    g->Release();
}

TEST(Material, ListHoldsOneReferencePerSlotAndTexturesAreReferenced) {
    Material* m = Material::Create();
    {
        kit::MaterialList list;
        list.Append(m);
        list.Append(m);
        // One reference from Create and one for each of the two slots, though both hold the same
        // material.
        EXPECT_EQ(m->ref_count, 3);
        EXPECT_EQ(list.Find(m), 0);
    }
    EXPECT_EQ(m->ref_count, 1);
    kit::Texture* t = kit::Texture::Create(kit::Image::Create(2, 2));
    m->SetTexture(t);
    EXPECT_EQ(t->ref_count, 2);
    t->Release();
    m->Release();  // frees the texture too (ASan would see a leak otherwise)
}

TEST(CollisionTree, ValidityChecksEveryIndex) {
    kit::CollisionTree tree;
    // Each leaf is a count and a first map entry: the first leaf covers entries 0 and 1, the
    // second entry 2.
    tree.leaves = {{2, 0}, {1, 2}};
    tree.splits = {kit::CollisionTree::Split{0, 1, 1, 0, 1, 0.5f, 0.4f}};
    tree.map = {0, 1, 2};
    EXPECT_TRUE(tree.IsValid(3));
    EXPECT_FALSE(tree.IsValid(2));  // map entry 2 names no triangle
    // With two leaves and one split, index 2 is past the end of either.
    tree.splits[0].right_index = 2;
    EXPECT_FALSE(tree.IsValid(3));
}

}  // namespace
