// The tree system over a ramp world on the recording device: the models it
// loads, the instances a tree chunk written here plants (with their counted
// draws and extra bushes), the update's fading, hiding, levels and sway, and
// the drawing's states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/mini_data.h"
#include "core/random.h"
#include "core/texture.h"
#include "environment/effects_world.h"
#include "environment/static_models.h"
#include "environment/world_layout.h"
#include "gfx/recording_device.h"
#include "presentation/trees.h"

namespace {

// Plants trees from hand-built chunks in a small ramp world and checks them from loading through
// updating to drawing. Chunk turns records into a payload, Plant hands it to LoadWorldTrees, and
// the tests read the instances back from the linked list. Tests of behaviour over time then place
// the camera and call Tick; drawing tests also call Render and inspect what the recording device
// logged. LoadTreeModels takes planted trees down, so a test that draws must load models first and
// plant afterwards. Tuning, distance bands, options and the camera are global state shared with
// the code under test.
struct Record {
    float x, z;
    int32_t kind;
};

// A tree chunk's payload: the count, then x, z, kind and an unused real.
std::vector<uint8_t> Chunk(const std::vector<Record>& records) {
    // Four bytes of count and sixteen for each record: two records make 36 bytes, the second
    // starting at offset 20. The values are copied in the machine's own byte order, so this
    // matches the hand-written chunk below on a little-endian machine.
    std::vector<uint8_t> bytes(4 + 16 * records.size());
    const int32_t n = int32_t(records.size());
    std::memcpy(bytes.data(), &n, 4);
    for (size_t i = 0; i < records.size(); ++i) {
        const float unused = 7.5f;
        uint8_t* at = bytes.data() + 4 + 16 * i;
        std::memcpy(at, &records[i].x, 4);
        std::memcpy(at + 4, &records[i].z, 4);
        std::memcpy(at + 8, &records[i].kind, 4);
        std::memcpy(at + 12, &unused, 4);
    }
    return bytes;
}

// The list runs newest first: the last record planted comes at index 0 and, without extras, the
// first record at the end. The pointers still belong to the tree system and must not be kept over
// another planting or a model load.
std::vector<TreeInstance*> Instances() {
    std::vector<TreeInstance*> all;
    for (TreeInstance* t = FirstTreeInstance(); t; t = t->next) all.push_back(t);
    return all;
}

// Every planting count in these tests depends on the tuning set here, above all on random headings
// being on. The instances are reached directly, so a test can overwrite their random values before
// an update.
class TreesTest : public effects_test::RampTest {
protected:
    void Dress() override {
        // Each level a box whose height tells it apart: level l is l + 1 high.
        for (const char* kind : {"oak", "oak_b", "wire", "bush"})
            for (int l = 0; l < kTreeLevels; ++l) {
                // The gap shows that a missing level leaves just that mesh null, while the kind's
                // other levels still load and draw.
                if (std::string(kind) == "oak_b" && l == 2) continue;  // a missing level file
                const std::string size = "1," + std::to_string(l + 1) + ",1";
                ASSERT_TRUE(install_.Model("models/trees/" + std::string(kind) + "_" + std::to_string(l) + ".dff",
                                           size, "plain"));
            }
        // oak_b gets no picture of its own because kind 1 takes its texture from kind 0.
        install_.Picture("textures/Trees/oak.bmp", 0x3a6020);
        install_.Picture("textures/Trees/bush.bmp", 0x406030);
        // "wire" has no picture.
    }
    void SetUp() override {
        RampTest::SetUp();
        // A skip or fatal failure in the base only ends the base's SetUp, so it has to be asked
        // for here before anything uses the world.
        if (IsSkipped() || HasFatalFailure()) return;
        reset_tuning_defaults();
        TreeKindNames[0] = "oak";
        TreeKindNames[1] = "oak_b";
        TreeKindNames[24] = "wire";
        TreeKindNames[26] = "bush";
        // This covers kinds 0 to 24. The bush at 26 is named but its model stays unloaded until a
        // test raises the count.
        TreeKindCount = 25;
        // With this on, each tree record draws a heading, except those of kind 25. Turning it off
        // would lower the expected draw counts.
        TreeRandomHeading = 1;
        TreeAlphaSort = 0;
        for (int i = 0; i < kMaxDistanceBands; ++i) savedBands_[i] = DistanceBandBoundaries[i];
        // The squares of 40, 80, 140 and 220.
        const float bands[4] = {1600, 6400, 19600, 48400};
        // Squared distances are compared with these. A tree 50 away has 2500, between 1600 and
        // 6400, and gets level 3; one 250 away has 62500, beyond the last boundary, and gets level
        // 0.
        for (int i = 0; i < 4; ++i) DistanceBandBoundaries[i] = bands[i];
        // The square of 15. A nearer tree's alpha is its squared distance over this value, so one
        // 10 away gets 100 / 225 = 0.444.
        NearTreeClipDistanceSq = 225.0f;
        savedOptions_ = TheOptions;
        TheOptions = new QV_AI::AIOptionsC;
        TheOptions->AddRef();
        TheOptions->trees = 1;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            UnloadTreeModels();
            DestroyTrees();
            reset_tuning_defaults();
            for (int i = 0; i < kMaxDistanceBands; ++i) DistanceBandBoundaries[i] = savedBands_[i];
            NearTreeClipDistanceSq = 225.0f;
            if (TheOptions) TheOptions->Release();
            TheOptions = savedOptions_;
        }
        RampTest::TearDown();
    }
    // A failed ASSERT in here ends only this helper, and the calling test runs on. Planting
    // replaces the trees of an earlier call instead of adding to them.
    void Plant(const std::vector<uint8_t>& bytes) {
        world::MemorySource source(bytes.data(), bytes.size());
        ASSERT_TRUE(LoadWorldTrees(source)) << source.Error();
        // The loader has to consume each record's unused fourth value too, or whatever follows the
        // chunk in a world file would be read from the wrong place.
        ASSERT_EQ(source.Remaining(), 0);
    }
    // Draws counted while planting.
    uint64_t PlantCounting(const std::vector<Record>& records) {
        // The counter keeps running from earlier work, so only the difference belongs to this
        // planting.
        const uint64_t before = KitRandomDrawCount;
        Plant(Chunk(records));
        return KitRandomDrawCount - before;
    }
    // The camera at a distance straight along +z from the tree, at its height.
    static void CameraFrom(const TreeInstance& t, float distance) {
        // Only z differs from the tree's position, so the squared distance is exactly the square
        // of the argument.
        SetEnvironmentCamera(t.position[0], t.position[1], t.position[2] + distance);
    }
    // Sway does not scale with this time step: each call adds the whole sway speed once, as the
    // sway test's values show.
    static void Tick() { TheTreeRenderer->Update(0.067f); }

    float savedBands_[kMaxDistanceBands] = {};
    QV_AI::AIOptionsC* savedOptions_ = nullptr;
};

TEST_F(TreesTest, AHandWrittenChunkPlantsItsTreeOnTheGroundWithTenCountedDraws) {
    // The tuning file's per-kind values mark the kinds in use (the demo's:
    // 1 for kinds 0-24): a record's kind is planted as it stands.
    for (int k = 0; k <= 24; ++k) TreeKindUsed[k] = 1;
    // One record: x 90, z 45, kind 7, an unused 1.0.
    const std::vector<uint8_t> bytes = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x42, 0x00, 0x00,
                                        0x34, 0x42, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
    const uint64_t before = KitRandomDrawCount;
    Plant(bytes);
    // Scale, heading and eight sway values.
    EXPECT_EQ(KitRandomDrawCount - before, 10u);
    // An ASSERT, because the next line dereferences the first instance.
    ASSERT_EQ(TreeInstanceCount(), 1);
    const TreeInstance& t = *FirstTreeInstance();
    EXPECT_EQ(t.kind, 7);
    EXPECT_FLOAT_EQ(t.position[0], 90.0f);
    EXPECT_FLOAT_EQ(t.position[2], 45.0f);
    // The ramp's height depends on x alone, so z plays no part in the expected value.
    EXPECT_NEAR(t.position[1], effects_test::RampHeight(90), 0.01f);
    EXPECT_GE(t.scale, 1.0f);
    EXPECT_LT(t.scale, 1.05f);
    EXPECT_GE(t.heading, 0.0f);
    EXPECT_LT(t.heading, 360.0f);
    EXPECT_EQ(t.tileColumn, 0);
    EXPECT_EQ(t.tileRow, 0);
    // Alpha 1 and level 0 are the values a tree is planted with. Fading and level are worked out
    // only by an update, and none has run here.
    EXPECT_FLOAT_EQ(t.alpha, 1.0f);
    EXPECT_EQ(t.level, 0);
    EXPECT_TRUE(TreesPresent());
    ASSERT_NE(TheTreeRenderer, nullptr);
    // Priority and Name exist in both bases, and the qualified call picks one. It also bypasses
    // any override, so it reads what that base itself answers.
    EXPECT_EQ(TheTreeRenderer->Renderable::Priority(), 121);
    EXPECT_EQ(TheTreeRenderer->Updateable::Priority(), 2);
    EXPECT_STREQ(TheTreeRenderer->Renderable::Name(), "TreeUpdaterRenderer");
    EXPECT_STREQ(TheTreeRenderer->Updateable::Name(), "TreeUpdaterRenderer");
    EXPECT_EQ(TheTreeRenderer->Query(), 0);
}

TEST_F(TreesTest, AChunkCutShortIsRefusedAndPlantsNothing) {
    std::vector<uint8_t> bytes = Chunk({{90, 45, 0}, {60, 60, 0}});
    // The first record is still whole and only the second is cut, 33 bytes being left of 36. The
    // refusal must therefore drop the good record as well.
    bytes.resize(bytes.size() - 3);
    world::MemorySource source(bytes.data(), bytes.size());
    EXPECT_FALSE(LoadWorldTrees(source));
    EXPECT_EQ(TreeInstanceCount(), 0);
}

// The extras share out the room left up to 4000: (4000 - 3990) / 5 bush records gives 2 for each
// bush, and 3990 + 10 fills the limit exactly.
TEST_F(TreesTest, FiveBushesAmong3990RecordsGetTwoExtrasEach) {
    std::vector<Record> records;
    // Rows of 80 trees, with x from 10 to 168 and z from 10 to 157.
    for (int i = 0; i < 3985; ++i) records.push_back({10.0f + float(i % 80) * 2, 10.0f + float(i / 80) * 3, 0});
    // The bushes stand at x 40, 60, 80, 100 and 120. That spacing of 20 is what lets the checks
    // below find an extra's parent from its position.
    for (int b = 0; b < 5; ++b) records.push_back({40.0f + 20 * b, 90, 26});
    const uint64_t draws = PlantCounting(records);
    // Trees: scale, heading, eight sway values; bushes: scale and heading;
    // extras: kind, heading, two places and the height.
    EXPECT_EQ(draws, 3985u * 10 + 5 * 2 + 10 * 5);
    EXPECT_EQ(TreeInstanceCount(), 4000);
    int bushes = 0;
    for (const TreeInstance* t : Instances()) {
        if (t->kind < 26) continue;
        ASSERT_LE(t->kind, 29);
        ++bushes;
        // The exact comparison works because 90 is stored without rounding and an extra lies at
        // least 2 away from it.
        if (t->position[2] == 90.0f) continue;  // one of the five
        // Extras 0 and 1: 2 to 4 toward +z, to either side.
        const float dz = t->position[2] - 90;
        EXPECT_GE(dz, 2.0f);
        EXPECT_LT(dz, 4.0f);
        const float x = t->position[0];
        // Rounding to the nearest multiple of 20 finds the parent, since an extra is less than 4
        // away from it. An extra at x 63.1 gives 60 and a dx of 3.1.
        const float dx = std::fabs(x - 20 * std::round(x / 20));
        EXPECT_GE(dx, 2.0f) << x;
        EXPECT_LT(dx, 4.0f) << x;
        EXPECT_GE(t->position[1] - effects_test::RampHeight(x), 0.3f - 0.01f);
        EXPECT_LT(t->position[1] - effects_test::RampHeight(x), 0.8f + 0.01f);
        // Bushes draw no sway values, so their speed stays zero and updates never move them.
        EXPECT_EQ(t->swayXSpeed, 0.0f);
    }
    EXPECT_EQ(bushes, 15);
}

// No record is of kinds 26 to 29, so there is nothing to divide the room by and the number of
// extras is the fixed 8. Kinds 30 and 31 draw scale and heading, 4 in all, the tree draws 10 and
// the sixteen extras 80, together 94.
TEST_F(TreesTest, WithoutBushRecordsEveryInstanceAbove25GetsEightExtras) {
    const uint64_t draws = PlantCounting({{60, 60, 30}, {120, 120, 31}, {90, 30, 0}});
    EXPECT_EQ(draws, 2u * 2 + 10 + 16 * 5);
    EXPECT_EQ(TreeInstanceCount(), 19);
    int extras = 0;
    bool farCorner = false;
    for (const TreeInstance* t : Instances()) {
        // The planted records have kinds 0, 30 and 31, so whatever falls in 26 to 29 must be an
        // extra.
        if (t->kind < 26 || t->kind > 29) continue;
        ++extras;
        // Extra 7 lies 10 to 12 down both axes.
        const float dx = t->position[0] - 60, dz = t->position[2] - 60;
        // Only extras of the record at (60, 60) can match; those of the one at (120, 120) lie far
        // outside this range.
        farCorner = farCorner || (dx <= -10 && dx > -12 && dz <= -10 && dz > -12);
    }
    EXPECT_EQ(extras, 16);
    EXPECT_TRUE(farCorner);
}

TEST_F(TreesTest, ExtrasOffTheGridAndRecordsOfUnknownKindsAreLeftOut) {
    // Next to the corner only extras 0 and 4 land at 2 or more on both axes.
    EXPECT_EQ(PlantCounting({{3, 3, 30}}), 2u + 8 * 5);
    // The record and two extras remain, yet the draw count above includes all eight. An extra that
    // is left out still takes its five draws, so the random sequence does not depend on where
    // bushes stand.
    EXPECT_EQ(TreeInstanceCount(), 3);
    // Kinds outside 0-35 plant nothing and draw nothing.
    EXPECT_EQ(PlantCounting({{50, 50, -1}, {60, 60, 36}, {70, 70, 0}}), 10u);
    // One and not four, because this planting replaced the three instances of the one before.
    EXPECT_EQ(TreeInstanceCount(), 1);
}

TEST_F(TreesTest, MoreThan4000RecordsMakeNoExtras) {
    // All 4000 share one spot, and each still becomes an instance of its own.
    std::vector<Record> records(4000, Record{50, 50, 0});
    records.push_back({60, 60, 26});
    PlantCounting(records);
    // (4000 - 4001) / 1 is negative and counts as no extras. The limit holds back extras only, so
    // the record past 4000 is planted as well.
    EXPECT_EQ(TreeInstanceCount(), 4001);
}

TEST_F(TreesTest, NearTheCameraTreesFadeAndVeryNearOnesHide) {
    Plant(Chunk({{90, 90, 0}}));
    TreeInstance& t = *FirstTreeInstance();
    struct Case {
        float distance;
        bool visible;
        float alpha;  // -1: as before
        int level;
    };
    // The order matters, because a hidden tree keeps the alpha and level of the case before it.
    // The step to 2 keeps 0.444 from the step at 10, and the step to 1 keeps 1.0 from the step at
    // 15. At 14 the alpha is 196 / 225 = 0.871, and at 15 the fade has just ended.
    const Case cases[] = {
        {10, true, 0.444f, 4}, {2, false, -1, 4},  {3, true, 0.04f, 4},  {14, true, 0.871f, 4},
        {15, true, 1.0f, 4},   {1, false, -1, 4},  {50, true, 1.0f, 3},  {100, true, 1.0f, 2},
        {150, true, 1.0f, 1},  {250, true, 1.0f, 0}, {30, true, 1.0f, 4},
    };
    float alpha = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        CameraFrom(t, c.distance);
        Tick();
        EXPECT_EQ(t.visible != 0, c.visible);
        // A case marked -1 leaves the expected value from the last visible case standing.
        if (c.alpha >= 0) alpha = c.alpha;
        EXPECT_NEAR(t.alpha, alpha, 0.001f);
        EXPECT_EQ(t.level, c.level);
        EXPECT_NEAR(t.distanceSq, c.distance * c.distance, 0.01f);
    }
}

TEST_F(TreesTest, WithTheFarNearValueNearTreesHideAndKeepTheirLookButWireDoesNot) {
    Plant(Chunk({{90, 90, 0}, {60, 60, 24}}));
    // The wire is the second record, and the list starts with the newest.
    TreeInstance& wire = *FirstTreeInstance();
    TreeInstance& oak = *wire.next;
    CameraFrom(oak, 10);
    // This update under the normal near value gives the oak an alpha and level that differ from a
    // new tree's, so that keeping them can be seen below.
    Tick();
    ASSERT_NEAR(oak.alpha, 0.444f, 0.001f);
    // The square of 75. At 74.9 the squared distance is 5610.01 and the oak hides; at 80 it is
    // 6400 and the oak shows.
    NearTreeClipDistanceSq = 5625.0f;
    for (float d : {50.0f, 74.9f, 80.0f, 200.0f}) {
        SCOPED_TRACE(d);
        CameraFrom(oak, d);
        Tick();
        EXPECT_EQ(oak.visible != 0, d >= 75);
        EXPECT_NEAR(oak.alpha, 0.444f, 0.001f);
        // At 200 the bands alone would give level 1, since 40000 lies between 19600 and 48400.
        // Staying at 4 shows that the level is not worked out anew under this near value.
        EXPECT_EQ(oak.level, 4);
    }
    CameraFrom(wire, 50);
    Tick();
    EXPECT_TRUE(wire.visible);
    EXPECT_EQ(wire.alpha, 1.0f);
    // At 50 the oak was hidden, while kind 24 goes through the usual choice: no fade, and level 3
    // for a squared distance of 2500.
    EXPECT_EQ(wire.level, 3);
}

TEST_F(TreesTest, BushesShowOnlyWithin60) {
    Plant(Chunk({{90, 90, 25}, {60, 60, 27}}));
    std::vector<TreeInstance*> all = Instances();
    // Kind 25 is not above 25 and gets no extras. The kind 27 record alone could have (4000 - 2) /
    // 1 of them, which the maximum cuts to 8.
    ASSERT_EQ(all.size(), 10u);  // two bushes, eight extras for the one above 25
    for (TreeInstance* t : all) {
        SCOPED_TRACE(t->kind);
        for (float d : {59.0f, 61.0f}) {
            CameraFrom(*t, d);
            Tick();
            EXPECT_EQ(t->visible != 0, d < 60);
            // Bushes stay at level 0 whatever the distance; a tree 59 away would have level 3.
            EXPECT_EQ(t->level, 0);
        }
    }
}

TEST_F(TreesTest, TreesOffTheLandAreNeverVisible) {
    // The first lies before the land's edge in x, the second past it in z, and the third on it.
    // All three are planted; being off the land shows only in the visible flag.
    Plant(Chunk({{-10, 50, 0}, {50, 200, 0}, {50, 50, 0}}));
    for (TreeInstance* t : Instances()) {
        CameraFrom(*t, 20);
        Tick();
        EXPECT_EQ(t->visible != 0, t->position[0] == 50 && t->position[2] == 50) << t->position[0] << "," << t->position[2];
    }
}

TEST_F(TreesTest, SwayTurnsOnlyOnceABoundIsPassed) {
    Plant(Chunk({{90, 90, 0}, {-50, 50, 0}}));
    for (TreeInstance* t : Instances()) {
        // Quarters and halves are exact in binary, so the checks below can compare without a
        // tolerance.
        t->swayY = 0.5f, t->swayYSpeed = 0.25f, t->swayYMax = 0.75f, t->swayYMin = -0.75f;
        t->swayX = -0.5f, t->swayXSpeed = -0.25f, t->swayXMax = 0.75f, t->swayXMin = -0.75f;
    }
    SetEnvironmentCamera(90, 30, 120);
    // From 0.5 the first tick reaches 0.75, which equals the bound and does not turn. The second
    // goes to 1.0, past it, and only then does the speed change sign; the overshoot is not
    // clamped. The x values mirror this at the lower bound.
    const float ys[] = {0.75f, 1.0f, 0.75f, 0.5f};
    const float ySpeeds[] = {0.25f, -0.25f, -0.25f, -0.25f};
    const float xs[] = {-0.75f, -1.0f, -0.75f, -0.5f};
    const float xSpeeds[] = {-0.25f, 0.25f, 0.25f, 0.25f};
    for (int tick = 0; tick < 4; ++tick) {
        Tick();
        // The tree off the land sways as well.
        for (TreeInstance* t : Instances()) {
            SCOPED_TRACE(tick);
            EXPECT_EQ(t->swayY, ys[tick]);
            EXPECT_EQ(t->swayYSpeed, ySpeeds[tick]);
            EXPECT_EQ(t->swayX, xs[tick]);
            EXPECT_EQ(t->swayXSpeed, xSpeeds[tick]);
        }
    }
}

TEST_F(TreesTest, TheVisibleListIsFarthestFirstAndEndsInANull) {
    Plant(Chunk({{90, 80, 0}, {90, 60, 0}, {90, 100, 0}, {90, 70, 0}}));
    // Index 3 is the first record, at z 80, because the list is newest first.
    Instances()[3]->hidden = 1;  // the first record
    SetEnvironmentCamera(90, 30, 120);
    Tick();
    const std::vector<TreeInstance*>& list = VisibleTrees();
    // Three visible trees and the closing null. They are 60, 50 and 20 away from the camera along
    // z, and that order from far to near is what blending needs.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->position[2], 60.0f);
    EXPECT_EQ(list[1]->position[2], 70.0f);
    EXPECT_EQ(list[2]->position[2], 100.0f);
    EXPECT_EQ(list[3], nullptr);
}

TEST_F(TreesTest, WithTheTreesSwitchOffNothingUpdatesOrDraws) {
    LoadTreeModels();
    Plant(Chunk({{90, 90, 0}}));
    TreeInstance& t = *FirstTreeInstance();
    t.swayYSpeed = 0.25f;
    CameraFrom(t, 10);
    TheOptions->trees = 0;
    Tick();
    EXPECT_EQ(t.swayY, 0.0f);
    // At 10 away a running update would have faded it to 0.444.
    EXPECT_EQ(t.alpha, 1.0f);
    // Only the closing null is left, so the list is not empty even when nothing is visible.
    EXPECT_EQ(VisibleTrees().size(), 1u);
    // Loading models may have used the device already, and the check is about calls made by Render
    // alone.
    device_.ClearLog();
    TheTreeRenderer->Render();
    EXPECT_TRUE(device_.Calls().empty());
    TheOptions->trees = 1;
    Tick();
    EXPECT_EQ(t.swayY, 0.25f);
    TheTreeRenderer->Render();
    EXPECT_EQ(device_.Draws().size(), 1u);
}

TEST_F(TreesTest, WithTreeAlphaSortSetNoModelIsLoaded) {
    TreeAlphaSort = 1;
    LoadTreeModels();
    EXPECT_FALSE(TreeModelsLoaded());
    for (int k = 0; k < kTreeMeshKinds; ++k) {
        EXPECT_EQ(TreeTexture(k), nullptr);
        for (int l = 0; l < kTreeLevels; ++l) EXPECT_EQ(TreeMesh(k, l), nullptr);
    }
}

TEST_F(TreesTest, ModelsLoadPerKindAndLevelWithNormalsUpAndSharedTextures) {
    // Planted before the models are loaded, the reverse of what drawing needs, to show that the
    // load removes it.
    Plant(Chunk({{90, 90, 0}}));
    LoadTreeModels();
    EXPECT_FALSE(TreesPresent());  // loading takes the world's trees down
    EXPECT_TRUE(TreeModelsLoaded());
    for (int l = 0; l < kTreeLevels; ++l) {
        const StaticMesh* mesh = TreeMesh(0, l);
        ASSERT_NE(mesh, nullptr) << l;
        float top = 0;
        for (const StaticMesh::Vertex& v : mesh->vertices) {
            // The expected normals point straight up on every vertex, sides and bottom of the box
            // included, so the shape's own normals are not kept.
            top = std::max(top, v.y);
            EXPECT_EQ(v.nx, 0.0f);
            EXPECT_EQ(v.ny, 1.0f);
            EXPECT_EQ(v.nz, 0.0f);
        }
        // The box is centred on its origin, so its top is at half its height: level 4 is 5 high
        // and reaches 2.5.
        EXPECT_FLOAT_EQ(top, 0.5f * float(l + 1)) << l;
        EXPECT_EQ(TreeMesh(1, l) == nullptr, l == 2) << l;
    }
    ASSERT_NE(TreeTexture(0), nullptr);
    // The mip-file bit is masked on both sides, so the comparison holds whether or not the texture
    // has it set.
    EXPECT_EQ(TreeTexture(0)->GetFlags() & ~QV_Util::TextureMipFiles, 74 & ~QV_Util::TextureMipFiles);
    EXPECT_EQ(TreeTexture(1), TreeTexture(0));
    EXPECT_EQ(TreeTexture(24), nullptr);
    // Kind 26 lies past the 25 kinds in use.
    EXPECT_EQ(TreeMesh(26, 0), nullptr);
    // The count is an upper bound on the kinds loaded, so 27 is the smallest that takes in kind
    // 26.
    TreeKindCount = 27;
    LoadTreeModels();
    EXPECT_NE(TreeMesh(26, 0), nullptr);
    EXPECT_NE(TreeTexture(26), nullptr);
    UnloadTreeModels();
    EXPECT_FALSE(TreeModelsLoaded());
    EXPECT_EQ(TreeMesh(0, 4), nullptr);
    EXPECT_EQ(TreeTexture(0), nullptr);
}

TEST_F(TreesTest, KindsShareTexturesAsTheTableSays) {
    // The index is the kind and the value the kind whose texture it uses. Kinds 13 to 17 all use
    // that of 13, and 26 to 29 that of 26; a kind listed with its own number has its own.
    const int expected[kTreeMeshKinds] = {0,  0,  0,  3,  3,  5,  5,  7,  7,  9,  9,  11, 11, 13, 13, 13, 13, 13,
                                          18, 19, 20, 21, 22, 22, 24, 25, 26, 26, 26, 26, 30, 31, 32, 33, 34, 35};
    for (int k = 0; k < kTreeMeshKinds; ++k) EXPECT_EQ(TreeTextureKind(k), expected[k]) << k;
}

TEST_F(TreesTest, TheDrawingSetsItsStatesAndDrawsFarthestFirst) {
    LoadTreeModels();
    // Oak 30 away (level 4), oak_b 100 away (level 2: no file), wire 20 away.
    Plant(Chunk({{90, 150, 0}, {90, 80, 1}, {90, 160, 24}}));
    SetEnvironmentCamera(90, effects_test::RampHeight(90), 180);
    Tick();
    gfx::Device& d = device_;
    // These differ from the states the trees draw with, so the values found in the draws must have
    // been set by Render.
    d.SetRenderState(gfx::RenderState::CullMode, gfx::CullCCW);
    d.SetStageState(0, gfx::StageState::MinFilter, gfx::FilterLinear);
    const gfx::DeviceState before = d.State();
    device_.ClearLog();
    TheTreeRenderer->Render();
    const std::vector<gfx::RecordedDraw>& draws = device_.Draws();
    // Three trees are visible but only two are drawn: oak_b is at level 2, has no mesh there and
    // is passed over without an error.
    ASSERT_EQ(draws.size(), 2u);
    // Each recorded draw carries the device state as it was at that draw. The matrix holds its
    // translation in the last row, so this is the tree's z.
    const auto at = [](const gfx::RecordedDraw& r) { return r.state.transform[size_t(gfx::Transform::World)].m[3][2]; };
    EXPECT_FLOAT_EQ(at(draws[0]), 150.0f);
    EXPECT_FLOAT_EQ(at(draws[1]), 160.0f);
    const gfx::Texture* oak = TreeTexture(0)->GetSurface();
    for (const gfx::RecordedDraw& r : draws) {
        const auto& rs = r.state.render;
        EXPECT_EQ(rs[size_t(gfx::RenderState::CullMode)], gfx::CullNone);
        EXPECT_EQ(rs[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
        EXPECT_EQ(rs[size_t(gfx::RenderState::AlphaTestEnable)], 1u);
        EXPECT_EQ(rs[size_t(gfx::RenderState::AlphaFunc)], gfx::CmpNotEqual);
        EXPECT_EQ(rs[size_t(gfx::RenderState::AlphaRef)], 0u);
        // With wireframe off the fill mode during the trees' draws is whatever it was before.
        EXPECT_EQ(rs[size_t(gfx::RenderState::FillMode)], before.render[size_t(gfx::RenderState::FillMode)]);
        EXPECT_EQ(r.state.stage[0][size_t(gfx::StageState::MinFilter)], gfx::FilterPoint);
        EXPECT_EQ(r.state.stage[0][size_t(gfx::StageState::MagFilter)], gfx::FilterPoint);
        EXPECT_EQ(r.state.stage[0][size_t(gfx::StageState::AddressU)], gfx::AddressWrap);
        // The wire has no texture of its own: the oak's stays bound.
        EXPECT_EQ(r.state.texture[0], oak);
        EXPECT_FLOAT_EQ(r.state.material.diffuse.r, 0.75f);
        EXPECT_FLOAT_EQ(r.state.material.diffuse.a, 1.0f);
        EXPECT_FLOAT_EQ(r.state.material.ambient.g, 1.0f);
        EXPECT_FLOAT_EQ(r.state.material.emissive.a, 1.0f);
    }
    int binds = 0;
    // Each comparison adds 0 or 1, so this counts how often the oak's texture was bound.
    for (const std::string& call : device_.Calls()) binds += call == "SetTexture 0 " + device_.TextureName(oak);
    EXPECT_EQ(binds, 1);
    const gfx::DeviceState after = d.State();
    EXPECT_EQ(after.texture, before.texture);
    EXPECT_TRUE(after.transform[size_t(gfx::Transform::World)] == before.transform[size_t(gfx::Transform::World)]);

    // The fading tree's material carries its alpha; wireframe on the switch.
    EnvWireframe = true;
    // The oak is now 10 away. oak_b is 80 away, right on the 6400 boundary, and has to count as
    // level 2 there; at level 3 it would have a mesh and be the first draw instead of the oak.
    SetEnvironmentCamera(90, effects_test::RampHeight(90), 160);
    Tick();
    device_.ClearLog();
    TheTreeRenderer->Render();
    // Set back straight after the drawing, before an ASSERT can leave the test, because TearDown
    // does not reset it.
    EnvWireframe = false;
    ASSERT_FALSE(device_.Draws().empty());
    const gfx::RecordedDraw& oakDraw = device_.Draws().front();
    EXPECT_FLOAT_EQ(at(oakDraw), 150.0f);
    EXPECT_NEAR(oakDraw.state.material.diffuse.a, 100.0f / 225.0f, 0.001f);
    EXPECT_EQ(oakDraw.state.render[size_t(gfx::RenderState::FillMode)], gfx::FillWireframe);
}

TEST_F(TreesTest, TheDrawingEndsInItsOwnStatesWhateverThePassBeforeLeft) {
    LoadTreeModels();
    Plant(Chunk({{90, 150, 0}}));
    SetEnvironmentCamera(90, effects_test::RampHeight(90), 180);
    Tick();
    gfx::Device& d = device_;
    using gfx::RenderState;
    using gfx::StageState;
    struct Before {
        const char* pass;
        uint32_t cull, filter, blend, test, fill;
    } passes[] = {
        {"a pass leaving the trees' states", gfx::CullCW, gfx::FilterLinear, 0, 0, gfx::FillSolid},
        {"a pass leaving others", gfx::CullCCW, gfx::FilterPoint, 1, 1, gfx::FillWireframe},
    };
    // A placement unlike the identity or the tree's own, so that putting it back can be told from
    // resetting it.
    const gfx::Matrix placed = gfx::TranslationMatrix(5, 6, 7);
    // The second row holds the opposite of each end state, so a Render that merely restored what
    // it found would fail there. The first row starts from the end states themselves.
    for (const Before& b : passes) {
        SCOPED_TRACE(b.pass);
        d.SetRenderState(RenderState::CullMode, b.cull);
        d.SetStageState(0, StageState::MinFilter, b.filter);
        d.SetStageState(0, StageState::MagFilter, b.filter);
        d.SetRenderState(RenderState::AlphaBlendEnable, b.blend);
        d.SetRenderState(RenderState::AlphaTestEnable, b.test);
        d.SetRenderState(RenderState::FillMode, b.fill);
        d.SetTransform(gfx::Transform::World, placed);
        device_.ClearLog();
        TheTreeRenderer->Render();
        ASSERT_EQ(device_.Draws().size(), 1u);
        // Linear filtering, clockwise culling, blending and testing off,
        // solid fill; the world transform as it was.
        EXPECT_EQ(d.GetStageState(0, StageState::MinFilter), 3u);
        EXPECT_EQ(d.GetStageState(0, StageState::MagFilter), 3u);
        EXPECT_EQ(d.GetRenderState(RenderState::CullMode), 2u);
        EXPECT_EQ(d.GetRenderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(d.GetRenderState(RenderState::AlphaTestEnable), 0u);
        EXPECT_EQ(d.GetRenderState(RenderState::FillMode), 3u);
        EXPECT_TRUE(d.GetTransform(gfx::Transform::World) == placed);
    }
}

TEST_F(TreesTest, TheWorldMatrixScalesTurnsByHeadingAndSwayAndPlaces) {
    LoadTreeModels();
    Plant(Chunk({{90, 150, 0}}));
    TreeInstance& t = *FirstTreeInstance();
    // Scale, heading and sway were drawn at random while planting, so they are overwritten with
    // values whose matrix is known.
    t.scale = 2.0f;
    t.heading = 60.0f;
    t.swayY = 30.0f;
    t.swayX = 0.0f;
    // The update below adds the speeds to the sway before the drawing, so any left over would turn
    // the tree away from the expected angle.
    t.swayXSpeed = t.swayYSpeed = 0.0f;
    SetEnvironmentCamera(90, 30, 180);
    Tick();
    device_.ClearLog();
    TheTreeRenderer->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::Matrix& m = device_.Draws()[0].state.transform[size_t(gfx::Transform::World)];
    // A yaw of 90 degrees, twice the size, at the tree.
    EXPECT_NEAR(std::fabs(m.m[0][2]), 2.0f, 0.001f);
    // Heading 60 and sway 30 add up to 90 degrees, whose cosine is 0, so the scale of 2 moves
    // wholly into the x-to-z entry.
    EXPECT_NEAR(m.m[0][0], 0.0f, 0.001f);
    // With no sway about the other axis the tree stands upright, and the vertical entry is the
    // plain scale.
    EXPECT_NEAR(m.m[1][1], 2.0f, 0.001f);
    EXPECT_FLOAT_EQ(m.m[3][0], 90.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], t.position[1]);
    EXPECT_FLOAT_EQ(m.m[3][2], 150.0f);
}

}  // namespace
