// Static scenery: the model manager filled from a world's static-object
// chunk, static meshes taken from a model, and the distance bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environment/collideable.h"
#include "environment/static_models.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "tools/lib/model_recipe.h"

namespace {

// A quad of two triangles per material: triangles 0 and 2 use material 1,
// triangle 1 material 0.
kit::Clump* TwoMaterialClump(bool textured, kit::Texture* first, kit::Texture* second) {
    uint32_t flags = kit::kGeometryPositions | kit::kGeometryNormals | (textured ? kit::kGeometryTextured : 0);
    // Five vertices in a row carry three triangles. The texture coordinate flag is left out when
    // the caller asks for an untextured mesh, and then the loop below must not touch tex_coords.
    kit::Geometry* g = kit::Geometry::Create(5, 3, flags);
    for (int i = 0; i < 5; ++i) {
        // Each vertex can be recognised by its numbers: vertex i lies at x = i and has u = 0.1 *
        // i, so vertex 3 must come out of the extraction with x 3 and u 0.3.
        g->morph_targets[0].positions[size_t(i)] = kit::V3d(float(i), 0, 0);
        g->morph_targets[0].normals[size_t(i)] = kit::V3d(0, 1, 0);
        if (textured) g->tex_coords[0][size_t(i)] = {0.1f * float(i), 0.5f};
    }
    // The materials go 1, 0, 1 on purpose: a list built per material has to gather triangles 0 and
    // 2, which are not neighbours, and keep them in that order.
    g->triangles[0] = {{0, 1, 2}, 1};
    g->triangles[1] = {{1, 2, 3}, 0};
    g->triangles[2] = {{2, 3, 4}, 1};
    // The append order gives the material index: first becomes material 0, second material 1. Both
    // may be null, as in the untextured case.
    for (kit::Texture* t : {first, second}) {
        kit::Material* m = kit::Material::Create();
        m->SetTexture(t);
        g->materials.Append(m);
        // Drops the creating reference, so that the geometry's list alone keeps the material.
        // Otherwise the material would outlive the clump and hold its texture, and the count of 2
        // expected after Clump::Destroy would stay at 3.
        m->Release();
    }
    kit::Atomic* atomic = kit::Atomic::Create();
    atomic->SetGeometry(g);
    // Same hand-over as for the materials: from here the atomic keeps the geometry alive.
    g->Release();
    kit::Clump* clump = kit::Clump::Create();
    clump->AddAtomic(atomic);
    return clump;
}

TEST(StaticMesh, TwoMaterialsGiveIndexListsInTriangleOrderEachHoldingItsTexture) {
    kit::Texture* a = kit::Texture::Create(nullptr);
    kit::Texture* b = kit::Texture::Create(nullptr);
    kit::Clump* clump = TwoMaterialClump(true, a, b);
    StaticMesh* mesh = ExtractStaticMesh(clump);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 5);
    EXPECT_EQ(mesh->materialCount, 2);
    EXPECT_EQ(mesh->materials[0].indices, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(mesh->materials[1].indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 4}));
    // Counts indices, not triangles: two triangles of three.
    EXPECT_EQ(mesh->materials[1].indexCount, 6);
    EXPECT_EQ(mesh->materials[0].texture, a);
    EXPECT_EQ(mesh->materials[1].texture, b);
    EXPECT_FLOAT_EQ(mesh->vertices[3].x, 3.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[3].ny, 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[3].u, 0.3f);
    EXPECT_FLOAT_EQ(mesh->vertices[3].v, 0.5f);

    // Our references, the materials' and the mesh's.
    EXPECT_EQ(a->ref_count, 3);
    // Takes the materials and their references with it, 3 down to 2. The mesh holds its own
    // reference, so it stays usable after the clump it was taken from is gone.
    kit::Clump::Destroy(clump);
    EXPECT_EQ(a->ref_count, 2);
    // Free gives back the mesh's texture references and has to come before the delete, while the
    // object still exists.
    mesh->Free();
    delete mesh;
    EXPECT_EQ(a->ref_count, 1);
    EXPECT_EQ(b->ref_count, 1);
    a->Release();
    b->Release();
}

TEST(StaticMesh, NoTextureCoordinatesOrNoAtomicGiveNone) {
    kit::Clump* clump = TwoMaterialClump(false, nullptr, nullptr);
    EXPECT_EQ(ExtractStaticMesh(clump), nullptr);
    kit::Clump::Destroy(clump);
    // A clump without an atomic has no geometry to read, and a null clump is accepted too; both
    // give null.
    kit::Clump* empty = kit::Clump::Create();
    EXPECT_EQ(ExtractStaticMesh(empty), nullptr);
    kit::Clump::Destroy(empty);
    EXPECT_EQ(ExtractStaticMesh(nullptr), nullptr);
}

class DistanceBands : public ::testing::Test {
protected:
    void SetUp() override {
        // The bounds are on the same scale as the distances passed to Band: band 0 covers 0 to
        // 400, band 1 goes on to 1600, and band 2 has no upper end, so 3000 and 6000 both fall in
        // it.
        DistanceBandBoundaries[0] = 0, DistanceBandBoundaries[1] = 400, DistanceBandBoundaries[2] = 1600;
        DistanceBandCount = 3;
    }
    void TearDown() override {
        // These are globals that outlive the fixture, so later tests in the same process start
        // from a near clip of 225 and no bands.
        NearTreeClipDistanceSq = 225;
        DistanceBandCount = 0;
    }
    static int Band(float d) {
        int found = -1;
        // Goes through all three bands instead of stopping at the first match, so that an overlap
        // is reported. The result is -1 when no band takes the distance.
        for (int n = 0; n < 3; ++n)
            if (IsInDistanceBand(d, n)) {
                EXPECT_EQ(found, -1) << d << " falls in two bands";
                found = n;
            }
        return found;
    }
};

TEST_F(DistanceBands, EachDistanceFallsInItsBandAndTheNearClipHidesOnlyAt5625) {
    const std::pair<float, int> cases[] = {{300, 0}, {1000, 1}, {2000, 2}, {20, -1}, {3000, 2}};
    // Both clips lie between 20 and 300, so the bands come out alike: 20 is hidden each time and
    // 300 is still in band 0.
    for (float clip : {225.0f, 100.0f}) {
        NearTreeClipDistanceSq = clip;
        for (const auto& [d, band] : cases) EXPECT_EQ(Band(d), band) << d << " at " << clip;
    }
    // The clip now lies above all five distances, and the bands make no difference; 6000 is past
    // it and is in band 2 again.
    NearTreeClipDistanceSq = 5625;
    for (float d : {20.0f, 300.0f, 1000.0f, 2000.0f, 3000.0f}) EXPECT_EQ(Band(d), -1) << d;
    EXPECT_EQ(Band(6000), 2);
}

// Written to the test folder; the full path.
std::string WriteModel(const std::string& file, const std::string& recipe) {
    modelfiles::ClumpRecord record;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failure the path is still returned, and the caller's Add then fails as well.
    EXPECT_TRUE(modelfiles::ParseModelRecipe(recipe, record, error)) << error;
    std::string path = testing::TempDir() + file;
    EXPECT_TRUE(modelfiles::WriteClumpFile(path, record));
    return path;
}

TEST(ModelManager, AMissingModelIsSkippedTheRestAddedNeverHitAndClearEmpties) {
    const std::string crate = WriteModel("static_crate.dff", "frame root\nbox crate frame=root size=2,2,2\n");
    ModelManager& manager = TheModelManager();
    ASSERT_TRUE(manager.Add(crate.c_str(), 10, 0, 10, 0.5f));
    EXPECT_FALSE(manager.Add((testing::TempDir() + "no_such_model.dff").c_str(), 0, 0, 0, 0));
    ASSERT_TRUE(manager.Add(crate.c_str(), 20, 0, 10, 0));
    int count = 0;
    for (ModelManager::Object* o = manager.First(); o; o = o->next) ++count;
    EXPECT_EQ(count, 2);
    // The newest object comes first: the crate added last, at x 20, heads the list, and the one at
    // x 10 with heading 0.5 follows. The failed Add between them left no entry.
    EXPECT_FLOAT_EQ(manager.First()->GetPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(manager.First()->next->GetHeading(), 0.5f);

    // A segment straight through a crate hits nothing of any kind.
    EXPECT_FALSE(Collideable::FindHits({10, 1, 0}, {10, 1, 20}, ~0u));
    manager.Clear();
    EXPECT_EQ(manager.First(), nullptr);
}

}  // namespace
