// Edge cases of the geometry, material, texture, string, extension and
// plug-in chunks.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "model_fixtures.h"
#include "modelfiles/model_chunks.h"

using namespace modelfiles;
using fixtures::WriteToMemory;

namespace {

// Runs a reader over the bytes and hands back its result. The block points into the vector, so the
// vector must not be resized while the reader runs. The stream is closed whether the reader
// succeeds or not.
template <typename Read>
bool ReadBytes(std::vector<uint8_t>& bytes, Read read) {
    StreamMemoryBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &block);
    bool ok = read(s);
    CloseChunkStream(s);
    return ok;
}

// Returns a copy, so a test can change its geometry freely.
GeometryRecord Box() { return fixtures::Figure().geometries[2]; }

bool ReadGeometry(std::vector<uint8_t>& bytes, GeometryRecord& g) {
    return ReadBytes(bytes, [&](ChunkStream* s) { return FindAndReadGeometry(s, g); });
}

}  // namespace

TEST(GeometryChunk, TextureCoordinateSetsFromTheFlags) {
    GeometryRecord g = Box();
    g.texCoordSets = 2;
    g.texCoords.push_back(g.texCoords[0]);
    std::vector<uint8_t> bytes = WriteToMemory([&](ChunkStream* s) { return WriteGeometryChunk(s, g); });
    // The flags are the first word of the struct, behind two chunk headers of 12 bytes each.
    const size_t flags = 24;
    // Three ways to state two coordinate sets: by the 2 in the upper half together with a low bit,
    // by the low bits alone, and by the upper half alone. The bytes after the flags hold two sets
    // each time, so a reader that counted otherwise would read the following data from the wrong
    // place.
    struct Case {
        uint32_t fileFlags;
        uint32_t sets;
        uint32_t textureFlag;
    } cases[] = {{0x00020004, 2, kGeoTextured2}, {0x84, 2, kGeoTextured2}, {0x00020000, 2, kGeoTextured2}};
    for (const Case& c : cases) {
        fixtures::PutWord(bytes, flags, c.fileFlags | kGeoNormals);
        GeometryRecord back;
        ASSERT_TRUE(ReadGeometry(bytes, back)) << PendingModelErrorText();
        EXPECT_EQ(back.texCoordSets, c.sets);
        EXPECT_EQ(back.flags & (kGeoTextured | kGeoTextured2), c.textureFlag);
    }
}

TEST(GeometryChunk, NoVerticesMeansNoTriangles) {
    GeometryRecord g = Box();
    g.vertexCount = 0;
    // The count claims five triangles while the list is empty. The count has to survive the round
    // trip, and the reader must not look for triangle data that a geometry without vertices does
    // not carry.
    g.triangleCount = 5;
    g.triangles.clear();
    g.texCoords.clear();
    g.morphTargets[0].positions.clear();
    g.morphTargets[0].normals.clear();
    std::vector<uint8_t> bytes = WriteToMemory([&](ChunkStream* s) { return WriteGeometryChunk(s, g); });
    ASSERT_FALSE(bytes.empty()) << PendingModelErrorText();
    GeometryRecord back;
    ASSERT_TRUE(ReadGeometry(bytes, back)) << PendingModelErrorText();
    EXPECT_EQ(back.triangleCount, 5);
    EXPECT_TRUE(back.triangles.empty());
}

TEST(GeometryChunk, ShortMaterialStructTakesTheGeometrysSurface) {
    auto material = [](ChunkStream* s) {
        // The struct has 16 bytes, four words, and ends before any surface values. The outer size
        // of 40 is 12 + 16 for the struct and 12 for the empty extension.
        return WriteChunkHeader(s, kChunkMaterial, 40) && WriteChunkHeader(s, kChunkStruct, 16) && WriteU32(s, 0) &&
               WriteU32(s, 0x80402010) && WriteU32(s, 0) && WriteU32(s, 0) && WriteChunkHeader(s, kChunkExtension, 0);
    };
    std::vector<uint8_t> list = WriteToMemory([&](ChunkStream* s) {
        // The payload is the struct with its header (12 + 8) and the material with its header (12
        // + 40). The struct holds a count of 1 and one index, -1, and the material chunk follows
        // it.
        return WriteChunkHeader(s, kChunkMaterialList, 12 + 8 + 12 + 40) && WriteChunkHeader(s, kChunkStruct, 8) &&
               WriteU32(s, 1) && WriteI32(s, -1) && material(s);
    });
    GeometryRecord g;
    // Two different values that are not 1, so the check can tell the geometry's surface from the
    // unit surface used further down.
    g.surface[0] = 0.5f;
    g.surface[1] = 0.25f;
    ASSERT_TRUE(ReadBytes(list, [&](ChunkStream* s) {
        FoundChunk found(s, kChunkMaterialList);
        return found.ok() && ReadMaterialList(s, g);
    }));
    EXPECT_EQ(g.materials[0].surface[0], 0.5f);
    EXPECT_EQ(g.materials[0].surface[1], 0.25f);
    // The colour word 0x80402010 is stored low byte first, so the first component is 0x10.
    EXPECT_EQ(g.materials[0].color[0], 0x10);
    std::vector<uint8_t> alone = WriteToMemory(material);
    MaterialRecord m;
    // Outside a list there is no geometry to take the surface from; the caller passes the
    // fallback, and the material must end up with it.
    const float unit[3] = {1, 1, 1};
    ASSERT_TRUE(ReadBytes(alone, [&](ChunkStream* s) {
        FoundChunk found(s, kChunkMaterial);
        return found.ok() && ReadMaterialChunk(s, m, unit);
    }));
    EXPECT_EQ(m.surface[0], 1.0f);
}

TEST(TextureChunk, SamplingWordAndNames) {
    std::vector<uint8_t> bytes = WriteToMemory([](ChunkStream* s) {
        const uint8_t wide[12] = {'g', 0, 'r', 0, 'a', 0, 's', 0, 's', 0, 0, 0};
        // The chunk of type 0x77 stands between the struct and the names and has to be skipped.
        // The name is given in 16-bit units and the mask as an ordinary empty string, so both
        // string forms are read in one texture.
        return WriteChunkHeader(s, kChunkStruct, 4) && WriteU32(s, 0x00010206) && WriteChunkHeader(s, 0x77, 4) &&
               WriteU32(s, 0) && WriteChunkHeader(s, kChunkString16, 12) && WriteStreamBytes(s, wide, 12) &&
               WriteStringChunk(s, "") && WriteChunkHeader(s, kChunkExtension, 0);
    });
    TextureRecord t;
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) { return ReadTextureChunk(s, t); })) << PendingModelErrorText();
    // The low byte of 0x00010206 is the filter, 6. The next byte, 0x02, comes back as 2 for both
    // address modes, and the 1 above it turns the automatic mipmaps off.
    EXPECT_EQ(t.filter, 6u);
    EXPECT_EQ(t.addressU, 2u);
    EXPECT_EQ(t.addressV, 2u);
    EXPECT_TRUE(t.noAutoMipmaps);
    EXPECT_EQ(t.name, "grass");
    EXPECT_EQ(t.mask, "");
    // A 16-bit unit whose low byte is 0 ends the text.
    bytes = WriteToMemory([](ChunkStream* s) {
        // The units are 0x0061, 0x0100, 0x0062 and 0. The second has a low byte of 0, so the text
        // is "a" and the 'b' is not reached.
        const uint8_t wide[8] = {'a', 0, 0, 1, 'b', 0, 0, 0};
        return WriteChunkHeader(s, kChunkString16, 8) && WriteStreamBytes(s, wide, 8);
    });
    std::string text;
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) { return ReadStringChunk(s, text, kMaxTextureName); }));
    EXPECT_EQ(text, "a");
    // The text and its NUL are padded to a multiple of four: 5 + 1 and 4 + 1 both give 8.
    EXPECT_EQ(MeasureStringChunk("abcde"), 8u);
    EXPECT_EQ(MeasureStringChunk("abcd"), 8u);
    for (const char* bad : {"..", "a/b", "c:x", "x\\y"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    // Two leading dots are fine as long as they are not the whole name; it is ".." itself and the
    // separators that are refused.
    EXPECT_TRUE(IsPlainFileName("..grass"));
}

TEST(TextureChunk, OverlongOrUnterminatedNamesAreRefused) {
    // The limit counts the NUL: 127 characters take 128 bytes and are read, 128 characters take
    // 129 and are refused.
    for (std::string name : {std::string(127, 'a'), std::string(128, 'a')}) {
        std::vector<uint8_t> bytes = WriteToMemory([&](ChunkStream* s) {
            return WriteChunkHeader(s, kChunkString, static_cast<uint32_t>(name.size()) + 1) &&
                   WriteStreamBytes(s, name.c_str(), static_cast<uint32_t>(name.size()) + 1);
        });
        std::string text;
        EXPECT_EQ(ReadBytes(bytes, [&](ChunkStream* s) { return ReadStringChunk(s, text, kMaxTextureName); }),
                  name.size() < 128);
    }
    // Four bytes that fill the chunk without a NUL. The reader must fail instead of supplying the
    // end itself.
    std::vector<uint8_t> bytes =
        WriteToMemory([](ChunkStream* s) { return WriteChunkHeader(s, kChunkString, 4) && WriteU32(s, 0x41414141); });
    std::string text;
    EXPECT_FALSE(ReadBytes(bytes, [&](ChunkStream* s) { return ReadStringChunk(s, text, kMaxTextureName); }));
}

TEST(ExtensionChunk, UnknownPluginsAreSkipped) {
    // Each part names its id, its payload size and the function that writes it. The size goes into
    // the sub-chunk header, so it has to equal what the function writes.
    ExtensionParts parts = {
        {0x999, 20, [](ChunkStream* s) { return WriteStreamBytes(s, std::string(20, 'z').data(), 20) != nullptr; }},
        {kPluginAtomicName, 4, [](ChunkStream* s) { return WriteStreamBytes(s, "abc", 4) != nullptr; }},
    };
    std::vector<uint8_t> bytes = WriteToMemory([&](ChunkStream* s) { return WriteExtensionChunk(s, parts); });
    EXPECT_EQ(MeasureExtension(parts), bytes.size() - 12);
    std::vector<uint32_t> seen;
    std::string name(4, '\0');
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) {
        return ReadExtensionChunk(s, [&](uint32_t id, uint32_t size) {
            seen.push_back(id);
            // After kSkipped the reader itself moves past the payload. The name that follows the
            // unknown part would come out wrong if the callback had to do that.
            if (id != kPluginAtomicName) return PartResult::kSkipped;
            return ReadExact(s, name.data(), size) ? PartResult::kRead : PartResult::kFailed;
        });
    }));
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x999, kPluginAtomicName}));
    EXPECT_STREQ(name.c_str(), "abc");

    // A sub-chunk running past its extension fails it.
    fixtures::PutWord(bytes, 12 + 4, 21);
    EXPECT_FALSE(ReadBytes(bytes, [](ChunkStream* s) { return SkipExtensionChunk(s); }));
}

TEST(ExtensionChunk, AtomicPayloads) {
    ClumpRecord clump = fixtures::Figure();
    AtomicRecord& crate = clump.atomics[1];
    crate.name.reset();
    crate.hasRenderRights = true;
    crate.rightsPlugin = 0x120;
    crate.rightsExtra = 0;
    crate.flags = 0x05;
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(clump);
    // The crate's atomic: no name sub-chunk; its rights cut to 4 bytes; its
    // struct flags 0x105.
    size_t atomic = fixtures::FindHeader(bytes, kChunkAtomic);
    // The search starts behind the first atomic's header, so it finds the second one, the crate.
    atomic = fixtures::FindHeader(bytes, kChunkAtomic, atomic + 12);
    size_t rights = fixtures::FindHeader(bytes, kPluginRenderRights, atomic);
    // This holds only because the crate has no name: its rights are then the first sub-chunk,
    // right behind the 12-byte header of the extension. With a name in front, the wrong words
    // would be patched below.
    size_t extension = rights - 12;
    // Keeps the 12-byte header and the first 4 bytes of the payload, and removes the second 4.
    bytes.erase(bytes.begin() + static_cast<long>(rights + 16), bytes.begin() + static_cast<long>(rights + 20));
    // The clump at offset 0, the atomic, the extension and the rights each count the removed bytes
    // in their size, so all four shrink by 4. Missing one would leave a chunk that reaches past
    // its parent.
    for (size_t header : {size_t(0), atomic, extension, rights})
        fixtures::PutWord(bytes, header + 4, fixtures::GetWord(bytes, header + 4) - 4);
    // The flags are the third word of the atomic's struct: 12 + 12 bytes of headers and 8 bytes
    // before them. Only the low byte is expected back, so 0x105 reads as 0x05.
    fixtures::PutWord(bytes, atomic + 32, 0x105);
    ClumpRecord back;
    ASSERT_TRUE(fixtures::ReadClump(bytes, back)) << PendingModelErrorText();
    EXPECT_EQ(back.atomics[1].rightsPlugin, 0x120);
    EXPECT_EQ(back.atomics[1].rightsExtra, 0);
    EXPECT_EQ(back.atomics[1].flags, 0x05);
    EXPECT_FALSE(back.atomics[1].name);
}

TEST(PluginData, Sizes) {
    LevelOfDetailRecord lod;
    lod.ownSlot = 0;
    // Slot 0 is the atomic's own slot: it is marked but carries no geometry here, and it must
    // still be empty after reading. Slots 3 and 7 are marked and bring theirs.
    lod.markers[0] = lod.markers[3] = lod.markers[7] = 1;
    lod.geometries[3] = lod.geometries[7] = Box();
    std::vector<uint8_t> bytes = WriteToMemory([&](ChunkStream* s) { return WriteLevelOfDetail(s, lod); });
    EXPECT_EQ(bytes.size(), MeasureLevelOfDetail(lod));
    // The fixed part takes 76 bytes, followed by a geometry chunk with its 12-byte header for each
    // of the two filled slots.
    EXPECT_EQ(MeasureLevelOfDetail(lod), 76 + 2 * (12 + MeasureGeometryChunk(Box())));
    LevelOfDetailRecord back;
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) { return ReadLevelOfDetail(s, back); }));
    EXPECT_TRUE(back.geometries[3] && back.geometries[7] && !back.geometries[0]);

    UserDataArrayRecord array;
    array.name = "tree";
    array.ints = {22001};
    bytes = WriteToMemory([&](ChunkStream* s) { return WriteUserData(s, {array}); });
    EXPECT_EQ(fixtures::GetWord(bytes, 4), 5u);  // the name's length with its NUL
    EXPECT_EQ(bytes.size(), MeasureUserData({array}));
    // An unnamed array without elements takes 12 bytes and reads back.
    UserDataArrayRecord empty;
    empty.format = kUserDataInts;
    bytes = WriteToMemory([&](ChunkStream* s) { return WriteUserData(s, {empty}); });
    // Those 12 bytes come after one word that stands before the arrays.
    EXPECT_EQ(bytes.size(), 16u);
    std::vector<UserDataArrayRecord> arrays;
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) { return ReadUserData(s, arrays); }));
    EXPECT_EQ(arrays.size(), 1u);

    SkinRecord skin;
    skin.boneIndices.assign(40, 0);
    skin.weights.assign(40, 0.25f);
    skin.bones.resize(3);
    EXPECT_EQ(MeasureSkin(skin), 408u);

    FrameRecord frame;
    frame.nodeId = 4;
    EXPECT_EQ(MeasureHierarchy(frame), 12u);
    // Even without a single animation in it, the block takes 8 bytes once it is present.
    frame.animations.emplace();
    EXPECT_EQ(MeasureFrameAnimations(frame), 8u);
}

TEST(PluginData, MarkedLodSlotWithoutItsGeometryStaysEmpty) {
    LevelOfDetailRecord lod;
    lod.markers[4] = 1;
    lod.geometries[4] = Box();
    std::vector<uint8_t> bytes = WriteToMemory([&](ChunkStream* s) { return WriteLevelOfDetail(s, lod); });
    // Leaves exactly the fixed 76 bytes. Marker 4 is still set in them, so the reader goes looking
    // for a geometry that is not there.
    bytes.resize(12 + 64);  // the geometry chunk is missing
    // Errors are held in two places, the model reader's and the kit's. Both are emptied here so
    // that the checks below see only what this read leaves behind.
    TakePendingModelError();
    kit::GetError();
    LevelOfDetailRecord back;
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) {
        // These bytes have no chunk header of their own, so the limit tells the reader where the
        // plug-in data ends.
        StreamLimit fence(s, static_cast<uint32_t>(bytes.size()));
        return ReadLevelOfDetail(s, back);
    }));
    EXPECT_FALSE(back.geometries[4]);
    // The read went on: nothing is left pending.
    EXPECT_EQ(TakePendingModelError(), 0u);
    EXPECT_EQ(kit::GetError().code, 0);
    // An error pending before the read stays the one reported.
    RecordModelError(kErrWriteFailed);
    ASSERT_TRUE(ReadBytes(bytes, [&](ChunkStream* s) {
        StreamLimit fence(s, static_cast<uint32_t>(bytes.size()));
        return ReadLevelOfDetail(s, back);
    }));
    EXPECT_EQ(TakePendingModelError(), kErrWriteFailed);
    EXPECT_EQ(kit::GetError().code, static_cast<int32_t>(kErrWriteFailed));
    fixtures::PutWord(bytes, 12 + 20, 10);  // own slot past 9
    EXPECT_FALSE(ReadBytes(bytes, [&](ChunkStream* s) { return ReadLevelOfDetail(s, back); }));
}

TEST(PluginData, FrameAnimationsKeepTheFirstOfANameAtTheFront) {
    ClumpRecord clump = fixtures::Figure();
    auto& list = clump.frames[4].animations->keys12;
    // Both entries are copies taken before the list grows, so the push_back calls cannot
    // invalidate them.
    FrameKeyAnimationRecord other = list[0];
    other.name = "wave";
    FrameKeyAnimationRecord again = list[0];
    again.keys[0] = 9;  // same name: dropped
    list.push_back(other);
    list.push_back(again);
    kit::Clump* built = BuildClump(clump);
    ASSERT_NE(built, nullptr);
    const auto& all = built->frame_animations;
    // Adding swing, wave and swing again gives two entries: wave goes in front of swing, and the
    // repeated swing is dropped. The first key still being 0 and not 9 shows that the earlier one
    // was kept.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name, "wave");
    EXPECT_EQ(all[1]->name, "swing");
    EXPECT_EQ(all[1]->keys[0], 0.0f);
    kit::Clump::Destroy(built);
}

namespace {

// Puts a legacy skin sub-chunk (one bone) at the front of an atomic's
// extension and grows the chunks around it.
void InsertLegacySkin(std::vector<uint8_t>& bytes, size_t atomic, uint32_t vertices) {
    std::vector<uint8_t> part = WriteToMemory([&](ChunkStream* s) {
        // The payload is two words, then 20 bytes for each vertex (one word of bone indices and
        // four weights), then 76 for the bone (three words and a 16-word matrix). Eight vertices
        // give 8 + 160 + 76 = 244.
        bool ok = WriteChunkHeader(s, kPluginSkin, 8 + 20 * vertices + 76) && WriteU32(s, 1) && WriteU32(s, 0);
        for (uint32_t v = 0; v < vertices; ++v) ok = ok && WriteU32(s, 0);
        for (uint32_t v = 0; v < vertices; ++v) ok = ok && WriteReal(s, 1) && WriteReal(s, 0) && WriteReal(s, 0) && WriteReal(s, 0);
        ok = ok && WriteU32(s, 7) && WriteU32(s, 0) && WriteU32(s, 0);
        for (int i = 0; i < 16; ++i) ok = ok && WriteU32(s, 0);
        return ok;
    });
    // Skips the atomic's header and its struct, 12 + 16 bytes, so the extension has to follow the
    // struct directly.
    size_t extension = atomic + 12 + 28;
    bytes.insert(bytes.begin() + static_cast<long>(extension + 12), part.begin(), part.end());
    // The clump, the atomic and the extension all contain the new part and grow by its full
    // length, header included. The offsets stay valid because the three headers lie before the
    // place of insertion.
    for (size_t header : {size_t(0), atomic, extension})
        fixtures::PutWord(bytes, header + 4, fixtures::GetWord(bytes, header + 4) + static_cast<uint32_t>(part.size()));
}

}  // namespace

TEST(PluginData, LegacyAtomicSkinOnlyWhereTheGeometryHasNone) {
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(fixtures::Figure());
    size_t body = fixtures::FindHeader(bytes, kChunkAtomic);
    size_t crate = fixtures::FindHeader(bytes, kChunkAtomic, body + 12);
    InsertLegacySkin(bytes, crate, 8);  // later first, so the body's offset holds
    InsertLegacySkin(bytes, body, 8);
    ClumpRecord back;
    ASSERT_TRUE(fixtures::ReadClump(bytes, back)) << PendingModelErrorText();
    EXPECT_EQ(back.geometries[0].skin->boneCount, 4u);  // its own skin kept
    // The crate's geometry came without a skin, so it takes the inserted one, recognised by its
    // single bone and the word 7.
    ASSERT_TRUE(back.geometries[1].skin);
    EXPECT_EQ(back.geometries[1].skin->boneCount, 1u);
    EXPECT_EQ(back.geometries[1].skin->bones[0].word, 7u);
    // Each vertex has four weights, so index 4 is the first weight of the second vertex, written
    // as 1.
    EXPECT_EQ(back.geometries[1].skin->weights[4], 1.0f);
}
