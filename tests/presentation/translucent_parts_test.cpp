// Translucent model parts on the recording device: which atomics the
// transparency test registers, the order the sorting drawing leaves them in
// after the world, the level-of-detail parts' distance bands and the
// TreeAlphaSort switch.
#include <gtest/gtest.h>

#include <vector>

#include "battlefield/mini_data.h"
#include "environment/static_models.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/kit.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/translucent_parts.h"

namespace {

// Draws small cubes through the kit renderer onto a recording device and tells from the recorded
// draws which parts came out during the world and which waited until after it. Cube places a
// clump, Tag marks its geometry, Sorting or the AlphaSort calls choose its drawing, and Frame
// renders once and splits the log. Each draw is known by its x and z, so a test should give its
// cubes different places. The sort switch, distance bands and counters are globals, so the fixture
// restores the switch and bands and the tests compare counters by difference.
struct Place {
    float x, z;
    bool operator==(const Place& o) const { return x == o.x && z == o.z; }
};
// Lets a failed comparison print its places as coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Place& p) { return out << "(" << p.x << ", " << p.z << ")"; }

class AlphaSortTest : public ::testing::Test {
protected:
    void SetUp() override {
        TreeAlphaSort = 1;
        world_ = kit::World::Create();
        camera_ = gfx_test::MakeCamera(world_);
        // The bands are program-wide, and tests below overwrite them without cleaning up; TearDown
        // copies these values back.
        for (int i = 0; i < kMaxDistanceBands; ++i) savedBands_[i] = DistanceBandBoundaries[i];
        savedCount_ = DistanceBandCount;
        savedNear_ = NearTreeClipDistanceSq;
        NearTreeClipDistanceSq = 225.0f;
    }
    void TearDown() override {
        // The deferred list and the registry are emptied before the clumps are destroyed, so
        // neither outlives the atomics put into it.
        AlphaSortRenderDeferred();
        AlphaSortFreeRegistry();
        for (kit::Clump* c : clumps_) kit::Clump::Destroy(c);
        gfx_test::DestroyCamera(camera_);
        kit::World::Destroy(world_);
        for (int i = 0; i < kMaxDistanceBands; ++i) DistanceBandBoundaries[i] = savedBands_[i];
        DistanceBandCount = savedCount_;
        NearTreeClipDistanceSq = savedNear_;
        TreeAlphaSort = 1;
    }

    // A cube clump in the world with its frame at (x, 0, z) in front of the
    // camera (which looks along +z from the origin).
    kit::Clump* Cube(float x, float z, kit::Rgba colour = {255, 255, 255, 255}, kit::Texture* texture = nullptr) {
        kit::Clump* clump = kit::Clump::Create();
        clump->SetFrame(kit::Frame::Create());
        clump->frame->Translate({x, 0, z}, kit::CombineOp::Replace);
        kit::Atomic* a = kit::Atomic::Create();
        kit::Geometry* g = gfx_test::MakeCube(0.5f, colour, texture);
        a->SetGeometry(g);
        // The atomic keeps its own reference to the geometry, so the one from MakeCube is given up
        // here.
        g->Release();
        // The atomic shares the clump's frame, so the translation set above is what PlaceOf later
        // reads from the draw.
        a->SetFrame(clump->frame);
        clump->AddAtomic(a);
        world_->AddClump(clump);
        // TearDown destroys what is listed here, including clumps a test has taken out of the
        // world again.
        clumps_.push_back(clump);
        return clump;
    }
    static void Tag(kit::Clump* clump, int value) {
        kit::UserDataList& data = clump->atomics[0]->geometry->user_data;
        // Add returns the index of the new array, which is needed to reach its single value.
        const int n = data.Add("tree", kit::UserDataFormat::Int, 1);
        data.Get(n)->SetInt(0, value);
    }
    static Place PlaceOf(const gfx::RecordedDraw& d) {
        // Row 3 of the world matrix holds the translation. Its y is dropped because Cube puts
        // everything at height 0.
        const gfx::Matrix& m = d.state.transform[size_t(gfx::Transform::World)];
        return {m.m[3][0], m.m[3][2]};
    }
    // One frame: the world, then the deferred parts. The places drawn during
    // the world and after it.
    void Frame(std::vector<Place>& duringWorld, std::vector<Place>& afterWorld) {
        device_.ClearLog();
        ASSERT_TRUE(renderer_.BeginUpdate(*camera_));
        renderer_.RenderWorld(*world_);
        // The log was cleared at the start, so the count at this point is the border: lower
        // indices were drawn with the world, the rest by AlphaSortRenderDeferred.
        const size_t inWorld = device_.Draws().size();
        AlphaSortRenderDeferred();
        renderer_.EndUpdate();
        duringWorld.clear();
        afterWorld.clear();
        for (size_t i = 0; i < device_.Draws().size(); ++i)
            (i < inWorld ? duringWorld : afterWorld).push_back(PlaceOf(device_.Draws()[i]));
    }
    // Every clump with the sorting drawing; the listed ones registered.
    void Sorting(std::initializer_list<kit::Clump*> registered) {
        // All clumps get the sorting drawing, but one that is not registered still draws at once.
        for (kit::Clump* c : clumps_) AlphaSortSetRenderCallback(c, true);
        for (kit::Clump* c : registered) AlphaSortAddAllAtomics(c);
    }

    // Declared before renderer_, which is built from it, since members are initialised in the
    // order of declaration.
    gfx::RecordingDevice device_;
    gfx::KitRenderer renderer_{device_};
    kit::World* world_ = nullptr;
    kit::Camera* camera_ = nullptr;
    std::vector<kit::Clump*> clumps_;
    float savedBands_[kMaxDistanceBands] = {};
    int savedCount_ = 0;
    float savedNear_ = 225.0f;
};

TEST_F(AlphaSortTest, RegisteredPartsWaitForTheWorldAndComeFarthestFirstTheLaterOfEqualOnesFirst) {
    kit::Clump* far = Cube(0, 30);
    kit::Clump* left = Cube(3, 10);   // squared distance 109
    kit::Clump* right = Cube(-3, 10);  // 109 too, its drawing called after the left one's
    Cube(0, 20);                       // opaque: drawn at once
    kit::Clump* middle = Cube(1, 14);
    Sorting({far, left, right, middle});
    EXPECT_EQ(AlphaSortRegisteredCount(), 4);

    // The counter runs on across frames and tests, so only its growth means anything.
    const uint32_t atOnce = AlphaSortDrawnAtOnceCount;
    std::vector<Place> during, after;
    Frame(during, after);
    EXPECT_EQ(during, (std::vector<Place>{{0, 20}}));
    // Squared distances are 900, 197 and twice 109. The tie goes to the part met later, so the
    // right cube at x -3 comes before the left one.
    EXPECT_EQ(after, (std::vector<Place>{{0, 30}, {1, 14}, {-3, 10}, {3, 10}}));
    EXPECT_EQ(AlphaSortDrawnAtOnceCount - atOnce, 1u);
    EXPECT_EQ(AlphaSortDeferredCount(), 0);

    // The next frame sorts afresh.
    Frame(during, after);
    // Drawing empties the deferred list but not the registry, so the same four parts wait again
    // without being registered anew.
    EXPECT_EQ(after.size(), 4u);
}

TEST_F(AlphaSortTest, WithTheSwitchOffEveryAtomicDrawsAtOnceLevelOfDetailPartsIncluded) {
    kit::Clump* a = Cube(0, 30);
    kit::Clump* b = Cube(2, 10);
    Tag(b, 22003);  // outside band 3 (from 3600 on) at 104
    DistanceBandBoundaries[0] = 0, DistanceBandBoundaries[1] = 400, DistanceBandBoundaries[2] = 1600;
    DistanceBandBoundaries[3] = 3600;
    DistanceBandCount = 4;
    Sorting({a, b});
    // Set after the clumps are registered and have their drawing, so the switch must be read at
    // draw time.
    TreeAlphaSort = 0;
    std::vector<Place> during, after;
    Frame(during, after);
    // Both appear in world order. The second, at 2 * 2 + 10 * 10 = 104, would be left out of band
    // 3 if the switch were on.
    EXPECT_EQ(during, (std::vector<Place>{{0, 30}, {2, 10}}));
    EXPECT_TRUE(after.empty());
}

TEST_F(AlphaSortTest, ALevelOfDetailPartDrawsOnlyInsideItsBand) {
    // Boundaries are squared distances: 400, 1600 and 3600 stand for 20, 40 and 60 units.
    DistanceBandBoundaries[0] = 0, DistanceBandBoundaries[1] = 400, DistanceBandBoundaries[2] = 1600;
    DistanceBandBoundaries[3] = 3600;
    DistanceBandCount = 4;
    struct Case {
        float z;
        int tag;
        bool drawn;
    };
    // Band 3 is the last: from 3600 on. Band 1: 400 to 1600.
    const Case cases[] = {
        {50, 22003, false}, {59.9f, 22003, false}, {60, 22003, true}, {90, 22003, true},
        {30, 22001, true},  {19, 22001, false},    {41, 22001, false}, {4, 22000, false},
        {45, 21003, true},  {45, 0, true},
    };
    // For tag 22003, z 59.9 gives 3588 and is culled, while 60 gives exactly 3600 and is drawn, so
    // a band includes its lower bound. Tag 22001 is drawn at 900 but not at 361 or 1681. Tag 22000
    // at z 4 gives 16, which is below the 225 set in NearTreeClipDistanceSq, and is culled. Tag
    // 21003 at z 45 is drawn although 2025 is under 3600, so that tag is not held to band 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.tag);
        kit::Clump* clump = Cube(0, c.z);
        // Tag 0 stands for a geometry with no user data at all.
        if (c.tag) Tag(clump, c.tag);
        AlphaSortSetRenderCallback(clump, true);
        const uint32_t culled = AlphaSortCulledCount;
        std::vector<Place> during, after;
        Frame(during, after);
        EXPECT_EQ(during.size(), c.drawn ? 1u : 0u);
        EXPECT_EQ(AlphaSortCulledCount - culled, c.drawn ? 0u : 1u);
        // Taken out of the world so that the next case draws its own cube alone.
        world_->RemoveClump(clump);
    }
}

TEST_F(AlphaSortTest, ThePassThroughDrawingDrawsEveryPartAtOnce) {
    kit::Clump* a = Cube(0, 30);
    kit::Clump* b = Cube(0, 10);
    Tag(b, 22003);
    DistanceBandCount = 4;
    DistanceBandBoundaries[3] = 3600;
    // Registered on purpose: with the pass-through drawing even a registered part does not wait.
    AlphaSortAddAllAtomics(a);
    AlphaSortSetRenderCallback(a, false);
    AlphaSortSetRenderCallback(b, false);
    std::vector<Place> during, after;
    Frame(during, after);
    // The tagged cube lies at 100, far inside the 3600 where band 3 begins, and is drawn all the
    // same.
    EXPECT_EQ(during, (std::vector<Place>{{0, 30}, {0, 10}}));
    EXPECT_TRUE(after.empty());
}

// A 2 x 2 texture of 32-bit texels, all opaque but the one given.
kit::Texture* Texels(uint8_t lastAlpha) {
    auto image = kit::Image::Create(2, 2);
    for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = 255;
    // Four texels of four bytes make 16, so byte 15 is the alpha of the last texel.
    image->pixels[15] = lastAlpha;
    // Has to follow the writes above, as it works from the pixels present when it is called.
    image->UpdateHasAlpha();
    // The caller owns the returned reference and must release it.
    return kit::Texture::Create(std::move(image));
}

TEST_F(AlphaSortTest, TheTransparencyTestLooksAtVertexAlphaMaterialAlphaAndTexels) {
    struct Case {
        const char* what;
        uint8_t materialAlpha;
        int texelAlpha;  // -1: no texture
        int prelitAlpha;  // -1: no prelit colours
        bool registered;
    };
    const Case cases[] = {
        {"opaque material, no texture", 255, -1, -1, false},
        {"opaque material, opaque texels", 255, 255, -1, false},
        {"opaque material, one texel of alpha 254", 255, 254, -1, true},
        {"material alpha 254", 254, -1, -1, true},
        {"material alpha 0 over opaque texels", 0, 255, -1, true},
        {"prelit alpha 255", 255, -1, 255, false},
        {"prelit alpha 100 on one vertex", 255, -1, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Texture* texture = c.texelAlpha >= 0 ? Texels(uint8_t(c.texelAlpha)) : nullptr;
        kit::Clump* clump = Cube(0, 10, {200, 200, 200, c.materialAlpha}, texture);
        // The cube's material holds the texture from here on, so the test gives up its own
        // reference.
        if (texture) texture->Release();
        kit::Geometry* g = clump->atomics[0]->geometry;
        if (c.prelitAlpha >= 0) {
            // The flag and the colour array are set together, with one colour for each vertex.
            g->flags |= kit::kGeometryPrelit;
            g->prelit.assign(size_t(g->num_vertices), kit::Rgba{255, 255, 255, 255});
            // A single vertex gets the lower alpha, which must be enough to register the whole
            // atomic.
            g->prelit[3].a = uint8_t(c.prelitAlpha);
        }
        // Clumps of earlier cases stay registered, so the count is compared before and after.
        const int before = AlphaSortRegisteredCount();
        AlphaSortAddTranslucentAtomics(clump);
        EXPECT_EQ(AlphaSortRegisteredCount() - before, c.registered ? 1 : 0);
        EXPECT_EQ(AlphaSortIsRegistered(clump->atomics[0]), c.registered);
    }
}

TEST_F(AlphaSortTest, AnAtomicWithoutGeometryIsNotTestedAndOnlyTheTranslucentOnesOfAClumpRegister) {
    kit::Clump* clump = Cube(0, 10, {255, 255, 255, 128});
    kit::Atomic* opaque = kit::Atomic::Create();
    kit::Geometry* g = gfx_test::MakeCube(0.5f, {255, 255, 255, 255}, nullptr);
    opaque->SetGeometry(g);
    g->Release();
    opaque->SetFrame(clump->frame);
    clump->AddAtomic(opaque);
    // Has a frame but no geometry, so the test for transparency must pass it over without reading
    // vertices or materials.
    kit::Atomic* empty = kit::Atomic::Create();
    empty->SetFrame(clump->frame);
    clump->AddAtomic(empty);
    AlphaSortAddTranslucentAtomics(clump);
    EXPECT_EQ(AlphaSortRegisteredCount(), 1);
    // AddAtomic puts the newest atomic first, so the translucent cube, at index 0 when it was
    // alone, is now at 2.
    EXPECT_TRUE(AlphaSortIsRegistered(clump->atomics[2]));
    EXPECT_FALSE(AlphaSortIsRegistered(opaque));
    EXPECT_FALSE(AlphaSortIsRegistered(empty));
    AlphaSortFreeRegistry();
    EXPECT_EQ(AlphaSortRegisteredCount(), 0);
    // Freeing the registry forgets the atomic but does not destroy it; the clump still holds it.
    EXPECT_FALSE(AlphaSortIsRegistered(clump->atomics[2]));
}

}  // namespace
