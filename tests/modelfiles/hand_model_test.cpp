// The model file written by hand (hand_model.h) read through the game's
// reader: every value the kit objects get is a literal of that file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hand_model.h"
#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

// Opens the file by name, finds the clump and builds it, as the game does.
kit::Clump* LoadFile(const std::vector<uint8_t>& bytes, uint32_t* clumpSize) {
    // The model goes through a real file because the stream is opened by name here, unlike the
    // in-memory fixtures.
    std::string path = testing::TempDir() + "/hand_model.dff";
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the next line opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamRead, path.c_str());
    if (!s) return nullptr;
    kit::Clump* clump = nullptr;
    uint32_t version = 0;
    // The seek has to pass the unknown chunk 0x12345 in front of the clump and leaves the stream
    // at the clump's payload, where loading starts. If the seek fails or the version differs,
    // clump stays null and the stream is still closed below.
    if (SeekChunkOfType(s, kChunkClump, clumpSize, &version) && version == 0x31001) clump = LoadClumpFromStream(s);
    CloseChunkStream(s);
    return clump;
}

// Uses EXPECT and not ASSERT, so one wrong component does not hide the other two; the label tells
// which vector was meant.
void ExpectV3(kit::V3d got, kit::V3d want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

}  // namespace

// The geometry's struct may declare its 28 fixed bytes alone or cover the
// vertex data and morph targets that follow them (244 here): both read.
class HandWrittenModel : public testing::TestWithParam<uint32_t> {};

// Runs once for each declared struct size. Only that size word differs between the runs, so both
// must give identical kit objects.
TEST_P(HandWrittenModel, ReadsIntoTheKitObjectsItDescribes) {
    fixtures::TextureFolder texture({"crate"});
    std::vector<uint8_t> bytes = hand_model::Model();
    ASSERT_EQ(bytes.size(), hand_model::kSize);
    // Guards the hand-counted offset before it is patched: the word in front of the size must be
    // the struct type 0x01, and the size itself still 28. If the model's layout shifts, this stops
    // the test from overwriting some other word.
    ASSERT_EQ(fixtures::GetWord(bytes, hand_model::kGeometryStructSizeAt - 4), 0x01u);
    ASSERT_EQ(fixtures::GetWord(bytes, hand_model::kGeometryStructSizeAt), 28u);
    fixtures::PutWord(bytes, hand_model::kGeometryStructSizeAt, GetParam());
    uint32_t clumpSize = 0;
    kit::Clump* clump = LoadFile(bytes, &clumpSize);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    // The size reported by the seek is the payload's, without the 12 header bytes that
    // hand_model::kSize adds.
    EXPECT_EQ(clumpSize, 956u);

    // Frames.
    kit::Frame* root = clump->frame;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    ExpectV3(root->modelling.right, {1, 0, 0}, "root right");
    ExpectV3(root->modelling.pos, {0, 0, 0}, "root position");
    kit::Frame* turned = root->child;
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->next, nullptr);
    ExpectV3(turned->modelling.right, {0, 1, 0}, "right");
    ExpectV3(turned->modelling.up, {-1, 0, 0}, "up");
    ExpectV3(turned->modelling.at, {0, 0, 1}, "at");
    ExpectV3(turned->modelling.pos, {1, 2, 3}, "position");
    // The mask limits the comparison to three bits: the two low ones must be set and 0x20000
    // clear. Other flag bits are not compared.
    EXPECT_EQ(turned->modelling.flags & 0x20003u, 0x3u);  // orthonormal, not identity

    // The atomic: on frame 1, the flags' low byte.
    ASSERT_EQ(clump->CountAtomics(), 1);
    kit::Atomic* a = clump->atomics[0];
    EXPECT_EQ(a->frame, turned);
    EXPECT_EQ(a->flags, 0x05);
    EXPECT_EQ(a->clump, clump);

    // The geometry.
    kit::Geometry* g = a->geometry;
    ASSERT_NE(g, nullptr);
    // The file's word is 0x000200BA. Its low part 0xBA becomes the flags, while the 2 in bits
    // 16-23 ends up in num_tex_sets below.
    EXPECT_EQ(g->flags, 0xBAu);
    EXPECT_EQ(g->num_vertices, 4);
    EXPECT_EQ(g->num_triangles, 2);
    EXPECT_EQ(g->num_tex_sets, 2);
    // The three surface values differ from one another, so a reader that swapped their order would
    // be caught.
    EXPECT_FLOAT_EQ(g->surface.ambient, 0.5f);
    EXPECT_FLOAT_EQ(g->surface.specular, 0.25f);
    EXPECT_FLOAT_EQ(g->surface.diffuse, 0.75f);
    ASSERT_EQ(g->prelit.size(), 4u);
    const uint8_t prelit[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {10, 20, 30, 40}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(g->prelit[v].r, prelit[v][0]) << v;
        EXPECT_EQ(g->prelit[v].g, prelit[v][1]) << v;
        EXPECT_EQ(g->prelit[v].b, prelit[v][2]) << v;
        EXPECT_EQ(g->prelit[v].a, prelit[v][3]) << v;
    }
    // The file stores all four pairs of set 0 and then all four of set 1, not the two sets side by
    // side for each vertex.
    const float uv[2][4][2] = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                               {{0.5f, 0.5f}, {0.25f, 0.75f}, {0.125f, 0.375f}, {1, 0.5f}}};
    for (int set = 0; set < 2; ++set) {
        ASSERT_EQ(g->tex_coords[set].size(), 4u);
        for (int v = 0; v < 4; ++v) {
            EXPECT_FLOAT_EQ(g->tex_coords[set][v].u, uv[set][v][0]) << set << " " << v;
            EXPECT_FLOAT_EQ(g->tex_coords[set][v].v, uv[set][v][1]) << set << " " << v;
        }
    }
    ASSERT_EQ(g->triangles.size(), 2u);
    // Each triangle is two words of two halves: second and first vertex, then material and third
    // vertex, low half first. For the second triangle 0x00020001 gives 2 and 1, and 0x00030000
    // gives vertex 3 and material 0.
    const uint16_t corners[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(g->triangles[t].v[k], corners[t][k]) << t;
        EXPECT_EQ(g->triangles[t].material, 0) << t;
    }
    ASSERT_EQ(g->morph_targets.size(), 1u);
    const kit::MorphTarget& mt = g->morph_targets[0];
    ExpectV3(mt.bounding.center, {0.5f, 0.5f, 0}, "sphere centre");
    // This is the radius stored in the file; one worked out from the positions would be about
    // 0.707.
    EXPECT_FLOAT_EQ(mt.bounding.radius, 0.75f);
    const kit::V3d positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const kit::V3d normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    ASSERT_EQ(mt.positions.size(), 4u);
    ASSERT_EQ(mt.normals.size(), 4u);
    for (int v = 0; v < 4; ++v) {
        ExpectV3(mt.positions[v], positions[v], "position");
        ExpectV3(mt.normals[v], normals[v], "normal");
    }
    // No mesh set in the file: one list built from the triangles.
    ASSERT_NE(g->meshes, nullptr);
    // Both triangles use material 0, so they fall into a single mesh whose six indices follow the
    // triangle order.
    ASSERT_EQ(g->meshes->meshes.size(), 1u);
    EXPECT_EQ(g->meshes->meshes[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // The material and its texture.
    ASSERT_EQ(g->materials.Count(), 1);
    const kit::Material* m = g->materials.Get(0);
    EXPECT_EQ(m->color.r, 200);
    EXPECT_EQ(m->color.g, 150);
    EXPECT_EQ(m->color.b, 100);
    EXPECT_EQ(m->color.a, 255);
    EXPECT_FLOAT_EQ(m->surface.ambient, 0.4f);
    EXPECT_FLOAT_EQ(m->surface.specular, 0.3f);
    EXPECT_FLOAT_EQ(m->surface.diffuse, 0.2f);
    ASSERT_NE(m->texture, nullptr);
    EXPECT_EQ(m->texture->name, "crate");
    EXPECT_EQ(m->texture->mask, "");
    // Filter and address modes come from the texture word 0x00010206: the low byte is the filter
    // 6, and the next byte 0x02 holds U in its low half and V in its high half.
    EXPECT_EQ(m->texture->filter, 6);
    EXPECT_EQ(m->texture->address_u, 2);
    EXPECT_EQ(m->texture->address_v, 2);  // 0 in the file: the same as U
    EXPECT_TRUE(m->texture->mipmapped);
    EXPECT_FALSE(m->texture->auto_mipmap);

    // The skin.
    ASSERT_NE(g->skin, nullptr);
    const kit::SkinData& skin = *g->skin;
    EXPECT_EQ(skin.num_bones, 2);
    ASSERT_EQ(skin.bone_indices.size(), 4u);
    ASSERT_EQ(skin.weights.size(), 4u);
    // Index and weight belong together by position. Vertex 3 takes 0.75 from bone 1 and 0.25 from
    // bone 0, so sorting or swapping one array without the other would fail. Unused places have
    // weight 0.
    const std::array<uint8_t, 4> indices[4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    const std::array<float, 4> weights[4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(skin.bone_indices[v], indices[v]) << v;
        // Exact comparison works because 1, 0.5, 0.75 and 0.25 have exact binary forms.
        EXPECT_EQ(skin.weights[v], weights[v]) << v;
    }
    // Each bone's record begins with one integer in front of its matrix, 7 and 9 here, and the
    // reader must keep it.
    EXPECT_EQ(skin.bone_words, (std::vector<int32_t>{7, 9}));
    ASSERT_EQ(skin.inverse_bone_matrices.size(), 2u);
    ExpectV3(skin.inverse_bone_matrices[0].pos, {0, 0, 0}, "bone 0");
    ExpectV3(skin.inverse_bone_matrices[1].right, {1, 0, 0}, "bone 1 right");
    // Each matrix row is three floats followed by one more word. A reader that took the rows as
    // packed triples would get this position wrong.
    ExpectV3(skin.inverse_bone_matrices[1].pos, {0, -1, 0}, "bone 1");

    kit::Clump::Destroy(clump);
}

// The atomic's sphere is worked out from the positions; the file's sphere
// stays in the morph target and is written back.
TEST(HandWrittenModelSphere, FileSphereSurvivesTheAtomicsSphere) {
    uint32_t clumpSize = 0;
    kit::Clump* clump = LoadFile(hand_model::Model(), &clumpSize);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    kit::Atomic* a = clump->atomics[0];
    // Bound by reference, so it is checked before the clump is destroyed.
    const kit::Sphere& s = a->GetBoundingSphere();
    ExpectV3(s.center, {0.5f, 0.5f, 0}, "atomic sphere");
    // The positions are the corners of a unit square, so the radius is half its diagonal, the
    // square root of 0.5. The file's 0.75 differs on purpose: it shows which of the two spheres is
    // seen.
    EXPECT_FLOAT_EQ(s.radius, 0.70710678f);
    EXPECT_FLOAT_EQ(a->geometry->morph_targets[0].bounding.radius, 0.75f);
    std::vector<uint8_t> back = fixtures::WriteToMemory([&](ChunkStream* out) { return SaveClumpToStream(clump, out) != nullptr; });
    // The saved bytes are a separate vector, so the clump can go before they are read back.
    kit::Clump::Destroy(clump);
    ClumpRecord record;
    ASSERT_TRUE(fixtures::ReadClump(back, record)) << PendingModelErrorText();
    const float* sphere = record.geometries[0].morphTargets[0].sphere;
    EXPECT_FLOAT_EQ(sphere[0], 0.5f);
    EXPECT_FLOAT_EQ(sphere[1], 0.5f);
    EXPECT_FLOAT_EQ(sphere[2], 0);
    EXPECT_FLOAT_EQ(sphere[3], 0.75f);
}

// 244 is the 28 fixed bytes plus 16 of colours, 64 of texture coordinates, 16 of triangles and 120
// of morph target (sphere 16, two flags 8, positions 48, normals 48).
INSTANTIATE_TEST_SUITE_P(GeometryStructSizes, HandWrittenModel, testing::Values(28u, 244u));
