// Small model files that declare much more than they hold, and shapes whose
// cost could grow faster than their size: each is refused or read and
// written back with memory bounded by a multiple of its size. How their
// time grows is shown by the benchmark (bench/input_growth.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "hand_model.h"
#include "platform/kit/heap_peak.h"
#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

kit::Clump* Load(std::vector<uint8_t>& bytes) {
    kit::Clump* clump = nullptr;
    fixtures::ReadFromMemory(bytes, kChunkClump, [&](ChunkStream* s) {
        clump = LoadClumpFromStream(s);
        return clump != nullptr;
    });
    return clump;
}

std::vector<uint8_t> Save(kit::Clump* clump) {
    return fixtures::WriteToMemory([&](ChunkStream* s) { return SaveClumpToStream(clump, s) != nullptr; });
}

struct Cost {
    bool loaded = false;
    int64_t peak = 0;     // heap bytes at the highest, -1 when not known
};

// Reads the file into kit objects and writes them back, as a game that
// receives a model and saves it would.
Cost LoadAndSave(std::vector<uint8_t>& bytes) {
    Cost cost;
    heap_peak::HeapPeak::Start();
    kit::Clump* clump = Load(bytes);
    cost.loaded = clump != nullptr;
    if (clump) {
        EXPECT_FALSE(Save(clump).empty()) << PendingModelErrorText();
        kit::Clump::Destroy(clump);
    }
    cost.peak = heap_peak::HeapPeak::Available() ? heap_peak::HeapPeak::Stop() : -1;
    ClearModelError();
    return cost;
}

GeometryRecord TriangleGeometry() {
    GeometryRecord g;
    g.vertexCount = 3;
    g.morphTargets.resize(1);
    g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    return g;
}

// A root frame, one geometry and one atomic joining them.
ClumpRecord OneAtomic(GeometryRecord g) {
    ClumpRecord c;
    c.frames.resize(1);
    c.geometries.push_back(std::move(g));
    c.atomics.resize(1);
    return c;
}

struct Shape {
    const char* what;
    std::function<ClumpRecord(int scale)> make;
};

// Each shape at scale 1 is a few KB; the test reads it at 1, 10 and 100.
const Shape kShapes[] = {
    {"a geometry declaring 65,536 vertices and 100 morph targets per step, none with data",
     [](int scale) {
         GeometryRecord g;
         g.vertexCount = 0x10000;
         g.morphTargets.resize(100 * size_t(scale));
         return OneAtomic(std::move(g));
     }},
    {"20 geometries per step, each declaring 65,536 vertices without data",
     [](int scale) {
         ClumpRecord c = OneAtomic(GeometryRecord{});
         c.geometries.clear();
         for (int i = 0; i < 20 * scale; ++i) {
             GeometryRecord g;
             g.vertexCount = 0x10000;
             g.morphTargets.resize(1);
             c.geometries.push_back(std::move(g));
             c.atomics.resize(c.geometries.size());
             c.atomics.back().geometry = i;
         }
         return c;
     }},
    {"500 material slots per step naming one material, a triangle on each",
     [](int scale) {
         GeometryRecord g = TriangleGeometry();
         g.materials.resize(1);
         for (int i = 0; i < 500 * scale; ++i) {
             g.materialSlots.push_back(0);
             g.triangles.push_back({{0, 1, 2}, static_cast<uint16_t>(i % 0xFFFF)});
         }
         g.triangleCount = static_cast<int32_t>(g.triangles.size());
         return OneAtomic(std::move(g));
     }},
    {"80 atomics per step, each on its own frame",
     [](int scale) {
         ClumpRecord c = OneAtomic(TriangleGeometry());
         int atomics = 80 * scale;
         c.frames.resize(size_t(atomics) + 1);
         c.atomics.resize(size_t(atomics));
         for (int i = 0; i < atomics; ++i) {
             c.frames[size_t(i) + 1].parent = 0;
             c.atomics[size_t(i)].frame = i + 1;
         }
         return c;
     }},
    {"a chain of 100 frames per step, each the child of the one before",
     [](int scale) {
         ClumpRecord c = OneAtomic(TriangleGeometry());
         c.frames.resize(100 * size_t(scale));
         for (size_t i = 0; i < c.frames.size(); ++i) c.frames[i].parent = static_cast<int32_t>(i) - 1;
         return c;
     }},
};

}  // namespace

TEST(HostileSizes, MorphTargetsHoldOnlyTheArraysTheFileCarries) {
    // Written by hand: one geometry declaring 65,536 vertices and three
    // morph targets, none of which carries positions or normals.
    hand_model::Bytes b;
    b.Header(0x10, 368);
    b.Header(0x01, 4).I32(1);
    b.Header(0x0e, 84);
    b.Header(0x01, 60).I32(1);
    b.Reals({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).I32(-1).U32(3);
    b.Header(0x03, 0);
    b.Header(0x1a, 180);
    b.Header(0x01, 4).I32(1);
    b.Header(0x0f, 152);
    b.Header(0x01, 100).U32(0).I32(0).I32(0x10000).I32(3).Reals({1, 1, 1});
    b.Reals({0, 0, 0, 1}).I32(0).I32(0);
    b.Reals({1, 2, 3, 4}).I32(0).I32(0);
    b.Reals({0, 0, 0, 2}).I32(0).I32(0);
    b.Header(0x08, 16);
    b.Header(0x01, 4).I32(0);
    b.Header(0x03, 0);
    b.Header(0x14, 40);
    b.Header(0x01, 16).I32(0).I32(0).U32(5).U32(0);
    b.Header(0x03, 0);
    b.Header(0x03, 0);
    ASSERT_EQ(b.bytes.size(), 12u + 368u);

    kit::Clump* clump = Load(b.bytes);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    ASSERT_EQ(clump->atomics.size(), 1u);
    const kit::Geometry* g = clump->atomics[0]->geometry;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->num_vertices, 0x10000);
    ASSERT_EQ(g->morph_targets.size(), 3u);
    for (const kit::MorphTarget& m : g->morph_targets) {
        EXPECT_TRUE(m.positions.empty());
        EXPECT_TRUE(m.normals.empty());
    }
    EXPECT_FLOAT_EQ(g->morph_targets[1].bounding.center.y, 2.0f);
    EXPECT_FLOAT_EQ(g->morph_targets[1].bounding.radius, 4.0f);

    // Written back, it gains only the empty mesh set built from its (no)
    // triangles, 24 bytes, and no arrays that it lacked.
    std::vector<uint8_t> saved = Save(clump);
    EXPECT_EQ(saved.size(), b.bytes.size() + 24);
    EXPECT_EQ(MeasureClumpChunk(clump), 368u + 24u);
    ClumpRecord reread;
    ASSERT_TRUE(fixtures::ReadClump(saved, reread)) << PendingModelErrorText();
    ASSERT_EQ(reread.geometries.size(), 1u);
    ASSERT_EQ(reread.geometries[0].morphTargets.size(), 3u);
    for (const MorphTargetRecord& m : reread.geometries[0].morphTargets) {
        EXPECT_TRUE(m.positions.empty());
        EXPECT_TRUE(m.normals.empty());
    }
    kit::Clump::Destroy(clump);

    // Geometries built by code still get their arrays.
    kit::Geometry* made = kit::Geometry::Create(4, 0, kit::kGeometryNormals);
    ASSERT_EQ(made->AddMorphTargets(1), 1);
    for (const kit::MorphTarget& m : made->morph_targets) {
        EXPECT_EQ(m.positions.size(), 4u);
        EXPECT_EQ(m.normals.size(), 4u);
    }
    made->Release();
}

TEST(HostileSizes, MemoryGrowsWithTheFileNotFaster) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        for (int scale : {1, 10, 100}) {
            std::vector<uint8_t> bytes = fixtures::ClumpBytes(shape.make(scale));
            ASSERT_FALSE(bytes.empty()) << scale;
            Cost cost = LoadAndSave(bytes);
            EXPECT_TRUE(cost.loaded) << scale << ": " << PendingModelErrorText();
            // Records, kit objects, the records captured for writing and
            // the bytes written: each a small multiple of what was read.
            if (cost.peak >= 0) {
                EXPECT_LE(cost.peak, 24 * int64_t(bytes.size()) + (256 << 10)) << scale << "x, " << bytes.size() << " bytes";
            }
        }
    }
}

TEST(HostileSizes, DeepFrameChainSaves) {
    // Deeper than any stack walks frame by frame.
    kit::Clump* clump = kit::Clump::Create();
    kit::Frame* root = kit::Frame::Create();
    clump->SetFrame(root);
    kit::Frame* last = root;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) {
        kit::Frame* f = kit::Frame::Create();
        last->AddChild(f);
        last = f;
    }
    ClumpRecord record;
    ASSERT_TRUE(CaptureClump(clump, record));
    ASSERT_EQ(record.frames.size(), size_t(depth) + 1);
    EXPECT_EQ(record.frames[0].parent, -1);
    EXPECT_EQ(record.frames[1].parent, 0);
    EXPECT_EQ(record.frames[depth].parent, depth - 1);
    kit::Clump::Destroy(clump);
}

namespace {

// A clump of atomics, each on its own frame under the root with its own
// geometry.
kit::Clump* ManyAtomics(int count) {
    kit::Clump* clump = kit::Clump::Create();
    clump->SetFrame(kit::Frame::Create());
    for (int i = 0; i < count; ++i) {
        kit::Frame* f = kit::Frame::Create();
        clump->frame->AddChild(f);
        kit::Geometry* g = kit::Geometry::Create(3, 0, 0);
        kit::Atomic* a = kit::Atomic::Create();
        a->SetFrame(f);
        a->SetGeometry(g);
        g->Release();
        clump->AddAtomic(a);
    }
    return clump;
}

}  // namespace

// Each atomic finds its frame and geometry among many (the benchmark shows
// the time; a list search made 30,000 take minutes under the sanitizers).
TEST(HostileSizes, SavingManyAtomicsKeepsEachOnItsFrame) {
    kit::Clump* many = ManyAtomics(30000);
    ClumpRecord record;
    ASSERT_TRUE(CaptureClump(many, record));
    ASSERT_EQ(record.atomics.size(), 30000u);
    ASSERT_EQ(record.frames.size(), 30001u);
    ASSERT_EQ(record.geometries.size(), 30000u);
    // Every atomic on a frame of its own below the root, with a geometry of
    // its own.
    std::set<int32_t> frames, geometries;
    for (const AtomicRecord& a : record.atomics) {
        EXPECT_GE(a.frame, 1);
        frames.insert(a.frame);
        geometries.insert(a.geometry);
    }
    EXPECT_EQ(frames.size(), 30000u);
    EXPECT_EQ(geometries.size(), 30000u);
    kit::Clump::Destroy(many);
}
