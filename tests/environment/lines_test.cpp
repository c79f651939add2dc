// The line batches: slots, colours, the rebuild in the update and the one
// unlit line list a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/lines.h"
#include "gfx/recording_device.h"

namespace {

bool HeldAlways() { return true; }

// Both batches behave alike but for their capacity.
std::vector<std::unique_ptr<LineBatch>> BothBatches() {
    std::vector<std::unique_ptr<LineBatch>> batches;
    // The order counts: the capacity test pairs the batches with its numbers by index.
    batches.push_back(std::make_unique<LineClass>());
    batches.push_back(std::make_unique<PLineClass>());
    return batches;
}

// Each axis grows at its own rate, so mixed-up coordinates would show: Point(2) is (2, 4, 6).
Vec3 Point(int i) { return {float(i), float(2 * i), float(3 * i)}; }

TEST(LineBatches, TheNthLineIsAcceptedAndTheNextRefused) {
    const int capacities[] = {10000, 5000};
    auto batches = BothBatches();
    for (size_t b = 0; b < batches.size(); ++b) {
        LineBatch& batch = *batches[b];
        ASSERT_EQ(batch.Capacity(), capacities[b]);
        // AddLine returns the slot it filled, which in a fresh batch counts up from 0.
        for (int i = 0; i < capacities[b]; ++i) ASSERT_EQ(batch.AddLine(Point(i), Point(i + 1)), i);
        // A full batch answers -1 and keeps its count; callers have to check before using the
        // result as a slot.
        EXPECT_EQ(batch.AddLine(Point(0), Point(1)), -1) << capacities[b];
        EXPECT_EQ(batch.Count(), capacities[b]);
        // A freed slot is taken again, and then the batch is full once more.
        EXPECT_TRUE(batch.RemoveLine(capacities[b] - 1));
        EXPECT_EQ(batch.AddLine(Point(0), Point(1)), capacities[b] - 1);
        EXPECT_EQ(batch.AddLine(Point(0), Point(1)), -1);
    }
}

TEST(LineBatches, ARemovedSlotIsTheNextToBeFilled) {
    for (auto& batch : BothBatches()) {
        for (int i = 0; i < 10; ++i) batch->AddLine(Point(i), Point(i + 1));
        // Slots 0 to 9 are filled. Freeing 5 makes it the next one used, and after that the batch
        // goes on at 10, the first slot never filled.
        ASSERT_TRUE(batch->RemoveLine(5));
        EXPECT_EQ(batch->Count(), 9);
        EXPECT_EQ(batch->AddLine(Point(7), Point(8)), 5);
        EXPECT_EQ(batch->AddLine(Point(7), Point(8)), 10);
        // The cache then goes back to the lowest free slot.
        ASSERT_TRUE(batch->RemoveLine(3));
        ASSERT_TRUE(batch->RemoveLine(8));
        // Slot 8 was freed last and is taken first. Then the search starts from the bottom, where
        // 0 to 2 are in use, and finds 3.
        EXPECT_EQ(batch->AddLine(Point(0), Point(0)), 8);
        EXPECT_EQ(batch->AddLine(Point(0), Point(0)), 3);
    }
}

TEST(LineBatches, RemovingAFreeOrOutsideSlotFailsAndChangesNothing) {
    for (auto& batch : BothBatches()) {
        for (int i = 0; i < 3; ++i) batch->AddLine(Point(i), Point(i + 1));
        // Slots 0 to 2 hold lines. 3 and 4 are within the capacity but free; the others lie
        // outside the array on both sides.
        for (int n : {3, 4, -1, batch->Capacity(), batch->Capacity() + 1}) EXPECT_FALSE(batch->RemoveLine(n)) << n;
        ASSERT_TRUE(batch->RemoveLine(1));
        EXPECT_FALSE(batch->RemoveLine(1));
        EXPECT_EQ(batch->Count(), 2);
        // The second removal of slot 1 did not take the free slot cache
        // away from it, nor count the line twice.
        EXPECT_EQ(batch->AddLine(Point(5), Point(6)), 1);
        EXPECT_EQ(batch->Count(), 3);
    }
}

TEST(LineBatches, ColoursPackAsAlphaRedGreenBlueAndAreClamped) {
    // Each channel is clamped to 0..1, multiplied by 255 and truncated: 0.5 gives 127 (7F), 0.25
    // gives 63 (3F), 0.999 gives 254 (FE) and 0.004 gives 1. Alpha goes into the top byte. Without
    // the clamp, 2.0 would give 510, which needs more than eight bits and would spill into the
    // next channel.
    struct Case {
        float r, g, b, a;
        uint32_t packed;
    } cases[] = {
        {1.0f, 0.5f, 0.25f, 0.0f, 0x00FF7F3Fu},
        {0.0f, 0.0f, 1.0f, 1.0f, 0xFF0000FFu},
        {0.999f, 0.004f, 0.0f, 0.5f, 0x7FFE0100u},
        {2.0f, -1.0f, 1.5f, 7.0f, 0xFFFF00FFu},  // clamped, never mixing channels
    };
    LineClass batch;
    for (const Case& c : cases) {
        int n = batch.AddLine({1, 2, 3}, {4, 5, 6});
        batch.SetLineColours(n, c.r, c.g, c.b, c.a);
    }
    // The vertices are built here, not in AddLine or SetLineColours, so the array must not be read
    // before an Update.
    batch.Update(0.1f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Line i owns vertices 2i and 2i + 1, its start and its end, both in the line's colour.
        const gfx::ColouredVertex& start = batch.Vertices()[2 * i];
        const gfx::ColouredVertex& end = batch.Vertices()[2 * i + 1];
        EXPECT_EQ(start.diffuse, cases[i].packed) << i;
        EXPECT_EQ(end.diffuse, cases[i].packed) << i;
        EXPECT_EQ(start.x, 1);
        EXPECT_EQ(start.z, 3);
        EXPECT_EQ(end.y, 5);
    }
}

TEST(LineBatches, ColoursOfASlotWithoutALineAreIgnoredAndAReusedSlotKeepsItsOld) {
    PLineClass batch;
    int n = batch.AddLine({0, 0, 0}, {1, 1, 1});
    batch.SetLineColours(n, 0, 0, 0, 0);
    // 1 is a free slot, 5000 is this batch's capacity and so one past its last slot; -1 and 99999
    // are far from any slot.
    for (int bad : {1, -1, 5000, 99999}) batch.SetLineColours(bad, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(batch.Line(1).start_colour[0], 255);
    // A new record is opaque white.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(batch.Line(1).end_colour[i], 255);
    ASSERT_TRUE(batch.RemoveLine(n));
    // The slot is free now, so its colours must stay at 0 from the line before.
    batch.SetLineColours(n, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(batch.Line(n).start_colour[0], 0) << "a removed line's slot took colours";
    // AddLine sets the ends but not the colours. Whoever reuses a slot and wants the opaque white
    // of a new record has to call SetLineColours.
    ASSERT_EQ(batch.AddLine({0, 0, 0}, {1, 1, 1}), n);
    batch.Update(0.1f);
    EXPECT_EQ(batch.Vertices()[0].diffuse, 0u) << "the reused slot kept the colours of its last line";
}

TEST(LineBatches, TheArrayHoldsTheActiveLinesInSlotOrderAndWaitsWhileHeld) {
    LineClass batch;
    // The lines start at x = 0, 10, 20 and 30 and are 1 long in x. With slot 1 removed, the array
    // closes the gap: 0, 20, 30.
    for (int i = 0; i < 4; ++i) batch.AddLine(Point(10 * i), Point(10 * i + 1));
    batch.RemoveLine(1);
    batch.Update(0.1f);
    const float starts[] = {0, 20, 30};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(batch.Vertices()[2 * k].x, starts[k]);
        EXPECT_EQ(batch.Vertices()[2 * k + 1].x, starts[k] + 1);
    }
    // Paused or stalled: no rebuild until the hold ends.
    SetClumpHoldCheck(HeldAlways);
    // The slot is freed at once, but the vertices still begin with the removed line at 0 until an
    // Update runs outside the hold.
    batch.RemoveLine(0);
    batch.Update(0.1f);
    EXPECT_EQ(batch.Vertices()[0].x, 0);
    SetClumpHoldCheck(nullptr);
    batch.Update(0.1f);
    EXPECT_EQ(batch.Vertices()[0].x, 20);
    EXPECT_EQ(batch.Vertices()[2].x, 30);
}

class LineRender : public ::testing::Test {
protected:
    // Render draws to the global device. The tests above never render and so need none.
    void SetUp() override { SetEnvironmentDevice(&device_); }
    void TearDown() override { SetEnvironmentDevice(nullptr); }
    gfx::RecordingDevice device_;
};

TEST_F(LineRender, AnEmptyBatchDrawsNothingAndSetsNoState) {
    for (auto& batch : BothBatches()) {
        device_.ClearLog();
        batch->Update(0.1f);
        batch->Render();
        EXPECT_TRUE(device_.Calls().empty());
        // Every line removed again: still nothing.
        batch->RemoveLine(batch->AddLine({0, 0, 0}, {1, 1, 1}));
        batch->Update(0.1f);
        batch->Render();
        EXPECT_TRUE(device_.Calls().empty());
    }
}

TEST_F(LineRender, OneUnlitLineListOverTheSceneThenTheStatesBack) {
    // A world matrix other than the identity, so the check below proves that Render sets its own:
    // the points are already in world space.
    device_.SetTransform(gfx::Transform::World, gfx::TranslationMatrix(5, 6, 7));
    LineClass batch;
    for (int i = 0; i < 3; ++i) batch.AddLine(Point(i), Point(i + 1));
    batch.Update(0.1f);
    // Drops what was logged so far, so the draw found below is the one made by Render.
    device_.ClearLog();
    batch.Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::RecordedDraw& draw = device_.Draws()[0];
    EXPECT_EQ(draw.type, gfx::Primitive::LineList);
    EXPECT_EQ(draw.fvf, gfx::FvfColoured);
    // Three lines with two vertices each.
    EXPECT_EQ(draw.vertexCount, 6);
    EXPECT_EQ(draw.state.transform[size_t(gfx::Transform::World)], gfx::Matrix::Identity());
    // The draw carries the state it was made with: all three off, so the lines are unlit and
    // ignore depth. The device must show 1 again afterwards, or whatever is drawn next would
    // inherit them.
    for (gfx::RenderState s : {gfx::RenderState::Lighting, gfx::RenderState::ZWriteEnable, gfx::RenderState::ZEnable}) {
        EXPECT_EQ(draw.state.render[size_t(s)], 0u) << gfx::RenderStateName(s);
        EXPECT_EQ(device_.GetRenderState(s), 1u) << gfx::RenderStateName(s);
    }
    EXPECT_EQ(draw.state.texture[0], nullptr);
}

}  // namespace
