/*
 * Builds the fixture figure as a ClumpRecord, writes it to bytes, reads it back and compares, so
 * that the writer, the reader and the measuring functions are held to one another. The remaining
 * tests check the legacy layout against the new one, how a frame's matrix is classified, and how
 * repeated material slots are written. Each test builds its own records, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "modelfiles/model_chunks.h"

using namespace modelfiles;

TEST(ClumpRecords, RoundTripKeepsEveryPayloadAndBytes) {
    ClumpRecord figure = fixtures::Figure();
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(figure);
    ASSERT_FALSE(bytes.empty()) << PendingModelErrorText();
    // The measured size is the payload alone: the 12 bytes taken off are the chunk's own header of
    // type, size and version stamp.
    EXPECT_EQ(MeasureClumpRecord(figure), bytes.size() - 12);

    ClumpRecord back;
    ASSERT_TRUE(fixtures::ReadClump(bytes, back)) << PendingModelErrorText();
    // Writing the reread record again compares whole files, so a payload lost in reading shows up
    // here even if no line below names it.
    EXPECT_EQ(fixtures::ClumpBytes(back), bytes);

    ASSERT_EQ(back.frames.size(), 6u);
    EXPECT_EQ(back.frames[2].parent, 1);
    EXPECT_EQ(back.frames[1].nodeId, 10);
    ASSERT_TRUE(back.frames[1].hierarchy);
    const auto& nodes = back.frames[1].hierarchy->nodes;
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[2].id, 12);
    EXPECT_EQ(nodes[2].flags, 0x3);  // head: no children, a later sibling (arm)
    EXPECT_EQ(nodes[3].flags, 0x1);
    ASSERT_EQ(back.atomics.size(), 3u);
    EXPECT_EQ(back.atomics[0].name, "body");
    EXPECT_EQ(back.atomics[2].flags, 0x01);
    EXPECT_EQ(back.atomics[0].rightsPlugin, int32_t(kPluginSkin));
    const GeometryRecord& body = back.geometries[0];
    ASSERT_TRUE(body.skin);
    EXPECT_EQ(body.skin->boneCount, 4u);
    EXPECT_EQ(body.materials[0].texture->name, "uniform");
    const GeometryRecord& crate = back.geometries[1];
    EXPECT_EQ(crate.materials[0].texture->mask, "woodmask");
    ASSERT_TRUE(crate.collision);
    EXPECT_EQ(crate.collision->map.size(), 12u);
    ASSERT_TRUE(crate.meshSet);
    EXPECT_EQ(crate.meshSet->meshes[0].indices.size(), 6u);
    ASSERT_EQ(crate.userData.size(), 2u);
    // An absent string must stay absent and not come back as an empty one, hence the optional.
    EXPECT_FALSE(crate.userData[0].strings[1].has_value());
    EXPECT_EQ(crate.userData[1].reals[1], -2.0f);
    const auto& lod = back.atomics[1].levelOfDetail;
    ASSERT_TRUE(lod);
    EXPECT_EQ(lod->ownSlot, 0);
    EXPECT_TRUE(lod->geometries[5].has_value());
    EXPECT_EQ(back.frames[4].animations->keys12[0].name, "swing");
    EXPECT_EQ(back.frameAnimationFlag, 1);
    EXPECT_EQ(back.frames[0].userData[0].ints[0], 22001);
}

TEST(ClumpRecords, LegacyClumpCarriesGeometriesInItsAtomics) {
    ClumpRecord figure = fixtures::Figure();
    std::vector<uint8_t> legacy = fixtures::ClumpBytes(figure, true);
    ASSERT_FALSE(legacy.empty());
    EXPECT_EQ(MeasureClumpRecord(figure, true), legacy.size() - 12);
    // The legacy form has no geometry list chunk at all; each geometry travels inside its atomic.
    EXPECT_EQ(fixtures::FindHeader(legacy, kChunkGeometryList), std::string::npos);
    ClumpRecord back;
    ASSERT_TRUE(fixtures::ReadClump(legacy, back)) << PendingModelErrorText();
    ASSERT_EQ(back.geometries.size(), 3u);
    // No index is stored for a geometry held in its atomic, so the reader must number them as they
    // arrive: atomic 0 gets 0, atomic 1 gets 1.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back.atomics[i].geometry, int32_t(i));
    // Written in the new form it equals the original.
    EXPECT_EQ(fixtures::ClumpBytes(back), fixtures::ClumpBytes(figure));
}

TEST(ClumpRecords, FrameMatrixTypes) {
    // Type 0x3 needs unit axes at right angles that are also right-handed. In the second case 1.1
    // squared is 1.21, which is 0.21 too long, and 0.21 squared gives the 0.0441. In the third,
    // right cross up is (0,0,-1), opposite to at.
    struct Case {
        float right[3], up[3], at[3];
        uint32_t type;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0x3},
        {{1.1f, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},   // normality error 0.0441
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},     // mirrored
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0x3},   // turned a quarter about z
    };
    for (const Case& c : cases) {
        FrameRecord f;
        std::copy(c.right, c.right + 3, f.right);
        std::copy(c.up, c.up + 3, f.up);
        std::copy(c.at, c.at + 3, f.at);
        EXPECT_EQ(FrameMatrixType(f), c.type);
    }
}

TEST(ClumpRecords, MaterialListSharesEarlierEntries) {
    GeometryRecord g = fixtures::Figure().geometries[1];
    g.materialSlots = {0, 0, 0};  // written as -1, 0, 0
    std::vector<uint8_t> bytes =
        fixtures::WriteToMemory([&](ChunkStream* s) { return WriteMaterialList(s, g); });
    EXPECT_EQ(MeasureMaterialList(g), bytes.size() - 12);
    // Offset 28 is the first slot word: 12 bytes of list header, 12 of struct header and 4 of slot
    // count come before it. There -1 announces a new material, and the 0 at offset 32 refers back
    // to it.
    EXPECT_EQ(fixtures::GetWord(bytes, 28), 0xFFFFFFFFu);
    EXPECT_EQ(fixtures::GetWord(bytes, 32), 0u);
    GeometryRecord back;
    ASSERT_TRUE(fixtures::ReadFromMemory(bytes, kChunkMaterialList, [&](ChunkStream* s) { return ReadMaterialList(s, back); }));
    EXPECT_EQ(back.materialSlots, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(back.materials.size(), 1u);
}
