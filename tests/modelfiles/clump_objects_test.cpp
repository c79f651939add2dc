/*
 * Runs clumps from records to file bytes, from bytes to kit objects, and back to bytes. Most tests
 * take a fixture record, change the part they are about, encode it and load it, then inspect the
 * frames, atomics, geometries and materials that come out; a few build objects directly from
 * records. A loaded clump belongs to the test, which destroys it. Loaded textures, mipmap
 * switches, mesh set serials and plugin registries are shared by the whole kit, so the order of
 * steps around a load matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

// The callback can only report success, so the clump leaves through the captured variable. It is
// null when the load fails; otherwise the caller must destroy it.
kit::Clump* LoadClump(std::vector<uint8_t>& bytes) {
    kit::Clump* clump = nullptr;
    fixtures::ReadFromMemory(bytes, kChunkClump, [&](ChunkStream* s) {
        clump = LoadClumpFromStream(s);
        return clump != nullptr;
    });
    return clump;
}

// The bytes start with the clump's 12-byte header. An empty result stands for a failed save.
std::vector<uint8_t> SaveClump(kit::Clump* clump) {
    return fixtures::WriteToMemory([&](ChunkStream* s) { return SaveClumpToStream(clump, s) != nullptr; });
}

// Every image the kit asks for exists.
class TextureFolder : public fixtures::TextureFolder {
public:
    // Kept as a local for as long as a test needs textures to be found. A test without it sees its
    // materials come out untextured.
    TextureFolder() : fixtures::TextureFolder({"uniform", "wood", "woodmask"}) {}
};

// An atomic without a name gives null; the empty string lets a comparison fail with a readable
// message.
const char* NameOf(const kit::Atomic* a) {
    const char* name = GetAtomicName(a);
    return name ? name : "";
}

}  // namespace

TEST(ClumpObjects, WriterToReaderRoundTrip) {
    // Atomic names are carried by a plugin, so it is registered before the load that is expected
    // to bring them in.
    RegisterAtomicNamePlugin();
    TextureFolder textures;
    std::vector<uint8_t> file = fixtures::ClumpBytes(fixtures::Figure());
    kit::Clump* clump = LoadClump(file);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();

    // Atomics come out in the reverse of the file order.
    ASSERT_EQ(clump->CountAtomics(), 3);
    EXPECT_STREQ(NameOf(clump->atomics[0]), "marker");
    EXPECT_STREQ(NameOf(clump->atomics[2]), "body");
    EXPECT_EQ(clump->atomics[0]->flags, 0x01);
    kit::Atomic* body = clump->atomics[2];
    kit::Atomic* crate = clump->atomics[1];
    EXPECT_EQ(body->clump, clump);
    ASSERT_NE(body->geometry->skin, nullptr);
    EXPECT_EQ(body->geometry->skin->num_bones, 4);
    EXPECT_EQ(body->render_plugin_id, uint32_t(kPluginSkin));
    ASSERT_NE(body->geometry->materials.Get(0)->texture, nullptr);
    EXPECT_EQ(body->geometry->materials.Get(0)->texture->name, "uniform");
    ASSERT_NE(body->geometry->meshes, nullptr);  // built from the triangles
    ASSERT_NE(crate->lod, nullptr);
    // Slot 0 points at the very geometry the atomic draws, not at a copy, so that geometry has two
    // owners.
    EXPECT_EQ(crate->lod->slots[0], crate->geometry);
    EXPECT_NE(crate->lod->slots[5], nullptr);
    EXPECT_EQ(crate->lod->slots[3], nullptr);
    EXPECT_FLOAT_EQ(crate->lod->far_range, 80.0f);
    ASSERT_NE(crate->geometry->collision, nullptr);
    EXPECT_TRUE(crate->geometry->collision->IsValid(12));
    EXPECT_EQ(crate->geometry->meshes->meshes[0].indices.size(), 6u);  // the file's mesh set
    EXPECT_EQ(crate->geometry->user_data.Count(), 2);

    // Siblings come out newest first: the shelf frame before the hip.
    kit::Frame* root = clump->frame;
    ASSERT_NE(root->child, nullptr);
    // The crate's frame is the newest child of the root, and the hip follows it as next sibling.
    EXPECT_EQ(root->child, crate->frame);
    kit::Frame* hip = root->child->next;
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(hip->node_id, 10);
    ASSERT_NE(hip->hierarchy, nullptr);
    EXPECT_EQ(hip->hierarchy->NumNodes(), 4);
    EXPECT_EQ(hip->hierarchy->parent_frame, hip);
    EXPECT_EQ(root->user_data.Get(0)->GetInt(0), 22001);
    kit::Frame* arm = hip->child->child;  // chest's newest child
    ASSERT_EQ(arm->animations.lists[0].size(), 1u);
    EXPECT_EQ(arm->animations.lists[0][0]->name, "swing");
    ASSERT_EQ(clump->frame_animations.size(), 1u);
    // The clump's list and the arm's frame refer to one and the same animation object.
    EXPECT_EQ(clump->frame_animations[0], arm->animations.lists[0][0]);

    // Written back, measured, and stable after a second pass (each pass
    // reverses atomics and siblings once).
    std::vector<uint8_t> once = SaveClump(clump);
    ASSERT_FALSE(once.empty()) << PendingModelErrorText();
    EXPECT_EQ(MeasureClumpChunk(clump), once.size() - 12);
    kit::Clump* again = LoadClump(once);
    ASSERT_NE(again, nullptr);
    std::vector<uint8_t> twice = SaveClump(again);
    kit::Clump* third = LoadClump(twice);
    ASSERT_NE(third, nullptr);
    // Compared with the first save and not the second, because each load reverses the order. The
    // third clump has been reversed twice more than the first, which brings its atomics and
    // siblings back to the order in once.
    EXPECT_EQ(SaveClump(third), once);
    for (kit::Clump* c : {clump, again, third}) kit::Clump::Destroy(c);
    // Destroying the last clump must also release the textures it brought in; a count above 0
    // means a reference was leaked.
    EXPECT_EQ(kit::LoadedTextureCount(), 0);
}

TEST(ClumpObjects, LegacyClumpLoads) {
    std::vector<uint8_t> legacy = fixtures::ClumpBytes(fixtures::Figure(), true);
    kit::Clump* clump = LoadClump(legacy);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    EXPECT_EQ(clump->CountAtomics(), 3);
    // One reference comes from the atomic, and a second from the level-of-detail slot that holds
    // the same geometry.
    for (kit::Atomic* a : clump->atomics) EXPECT_EQ(a->geometry->ref_count, a->lod ? 2 : 1);
    kit::Clump::Destroy(clump);
}

TEST(ClumpObjects, TextureSettingsComeFromTheFirstReader) {
    TextureFolder textures;
    ClumpRecord record = fixtures::Figure();
    // Two materials name the same texture with different settings.
    TextureRecord& first = *record.geometries[1].materials[0].texture;
    first.filter = 6;
    first.addressU = 2;
    first.addressV = 2;
    first.noAutoMipmaps = true;
    // Adding a material to geometry 2 leaves the reference first valid, since that points into the
    // materials of geometry 1.
    TextureRecord& second = record.geometries[2].materials.emplace_back().texture.emplace();
    record.geometries[2].materialSlots = {1};
    // Copies the name along with everything else; the lines after it then make the settings
    // differ.
    second = first;
    second.filter = 1;
    second.addressU = second.addressV = 3;
    // Both switches are set to the opposite of what the texture should end up with, mipmapped but
    // not automatically, so the reader has to change them for the read and put them back.
    kit::SetMipmapping(false);
    kit::SetAutoMipmapping(true);
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(record);
    kit::Clump* clump = LoadClump(bytes);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    kit::Texture* a = clump->atomics[1]->geometry->materials.Get(0)->texture;
    kit::Texture* b = clump->atomics[0]->geometry->materials.Get(0)->texture;
    // The second material gets the object already loaded under that name, so its own filter 1 and
    // addressing 3 have no effect.
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->filter, 6);
    EXPECT_EQ(a->address_v, 2);
    EXPECT_TRUE(a->mipmapped);
    EXPECT_FALSE(a->auto_mipmap);
    // The switches are restored after the read.
    EXPECT_FALSE(kit::GetMipmapping());
    EXPECT_TRUE(kit::GetAutoMipmapping());
    kit::Clump::Destroy(clump);
}

TEST(ClumpObjects, MissingTextureLeavesTheMaterialUntextured) {
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(fixtures::Figure());
    kit::Clump* clump = LoadClump(bytes);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(clump->atomics[2]->geometry->materials.Get(0)->texture, nullptr);
    kit::Clump::Destroy(clump);
}

TEST(ClumpObjects, AtomicNames) {
    RegisterAtomicNamePlugin();
    kit::Atomic* a = kit::Atomic::Create();
    EXPECT_EQ(GetAtomicName(a), nullptr);
    // An empty name is turned down with null, while a name that is set gives the atomic back.
    EXPECT_EQ(SetAtomicName(a, ""), nullptr);
    EXPECT_EQ(SetAtomicName(a, "turret"), a);
    EXPECT_STREQ(GetAtomicName(a), "turret");
    kit::Atomic::Destroy(a);
}

TEST(ClumpObjects, BuildRefusesRecordsThatDoNotHold) {
    // Each of the three records is broken in one place: a frame index out of range, too few skin
    // weights, a vertex index out of range. The build must return null for each.
    ClumpRecord badFrame = fixtures::Figure();
    badFrame.atomics[0].frame = 17;
    ClumpRecord shortSkin = fixtures::Figure();
    shortSkin.geometries[0].skin->weights.resize(4);
    ClumpRecord badTriangle = fixtures::Figure();
    badTriangle.geometries[2].triangles[0].vertex[1] = 8;
    for (const ClumpRecord* r : {&badFrame, &shortSkin, &badTriangle}) EXPECT_EQ(BuildClump(*r), nullptr);
    // A keyframe link is treated more leniently. Index 5 of only two keyframes does not stop the
    // build; the link just becomes null.
    AnimationRecord loose;
    loose.keyframes.resize(2);
    loose.keyframes[1].previous = 5;
    kit::Animation* a = BuildAnimation(loose);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->keyframes[1].prev, nullptr);
    kit::Animation::Destroy(a);
}

namespace {

// One frame and one geometry of three vertices with the given triangles,
// drawn by one atomic.
ClumpRecord OneGeometry(std::vector<TriangleRecord> triangles) {
    ClumpRecord r;
    r.frames.resize(1);
    GeometryRecord& g = r.geometries.emplace_back();
    g.vertexCount = 3;
    // Counted before the move on the next line, which takes the triangles out of the vector.
    g.triangleCount = static_cast<int32_t>(triangles.size());
    g.triangles = std::move(triangles);
    g.morphTargets.resize(1);
    g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    r.atomics.resize(1);
    return r;
}

// Global because the handler that fills it is a lambda without captures and has no other place to
// put its results.
std::vector<uint8_t> g_finished;  // red of each material as its extension ends

// Written through a temporary file: a memory stream grows 512 bytes at a
// time, which takes long for many megabytes.
std::vector<uint8_t> LargeClumpBytes(const ClumpRecord& clump) {
    std::FILE* file = std::tmpfile();
    ChunkStream* s = OpenChunkStream(kStreamFileHandle, kStreamWrite, file);
    bool ok = WriteClumpChunk(s, clump, false);
    CloseChunkStream(s);
    // The stream was opened on the caller's handle, so closing it leaves the file open with its
    // position behind the last byte written, and that position is the size. A failed write gives 0
    // and so an empty vector.
    long size = ok ? std::ftell(file) : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    std::rewind(file);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
    std::fclose(file);
    return bytes;
}

}  // namespace

TEST(ClumpObjects, SetsFromFilesAndFromTrianglesNeverShareASerial) {
    ClumpRecord record = OneGeometry({{{0, 1, 2}, kNoMaterial}});
    record.geometries[0].meshSet = MeshSetRecord{0, {{0, {0, 1, 2}}}};
    record.geometries[0].materials.resize(1);
    record.geometries[0].materialSlots = {0};
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(record);
    // Asking for the serial uses one up, so the set read from the file takes before + 1 and the
    // rebuilt one before + 2. The casts matter at the top of the range: 65535 + 1 must compare as
    // 0.
    uint16_t before = kit::NextMeshSetSerial();
    kit::Clump* clump = LoadClump(bytes);
    ASSERT_NE(clump, nullptr);
    kit::Geometry* read = clump->atomics[0]->geometry;
    ASSERT_NE(read->meshes, nullptr);
    EXPECT_EQ(read->meshes->serial, static_cast<uint16_t>(before + 1));
    ASSERT_TRUE(read->BuildMeshes());  // now built from its triangles
    EXPECT_EQ(read->meshes->serial, static_cast<uint16_t>(before + 2));
    kit::Clump::Destroy(clump);
}

TEST(ClumpObjects, MaterialSlotsShareOneObjectPerMaterial) {
    // Slots red, green, red, green, red: the file lists -1, -1, 0, 1, 0.
    ClumpRecord record = OneGeometry({{{0, 1, 2}, 4}, {{0, 1, 2}, 1}});
    GeometryRecord& g = record.geometries[0];
    g.materials.resize(2);
    g.materials[0].color[0] = 200;
    g.materials[1].color[0] = 100;
    g.materialSlots = {0, 1, 0, 1, 0};
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(record);
    kit::PluginRegistry& materials = kit::Registry(kit::ObjectKind::Material);
    // Empties the material registry so that the handler attached next is the only one to run
    // during the load.
    materials.Clear();
    materials.Attach(0x7002, 0, nullptr, nullptr, nullptr);
    materials.SetAlwaysHandler(0x7002, [](void* m, int32_t, int32_t) -> int32_t {
        g_finished.push_back(static_cast<kit::Material*>(m)->color.r);
        return 1;
    });
    g_finished.clear();
    kit::Clump* clump = LoadClump(bytes);
    // Done before the first assertion, since a failing ASSERT returns at once and would leave the
    // handler in the shared registry for later tests.
    materials.Clear();
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(g_finished, (std::vector<uint8_t>{200, 100}));  // once each, in order of first use
    const kit::MaterialList& list = clump->atomics[0]->geometry->materials;
    ASSERT_EQ(list.Count(), 5);
    kit::Material* red = list.Get(0);
    kit::Material* green = list.Get(1);
    EXPECT_NE(red, green);
    EXPECT_EQ(red->color.r, 200);
    EXPECT_EQ(green->color.r, 100);
    EXPECT_EQ(list.Get(2), red);
    EXPECT_EQ(list.Get(3), green);
    EXPECT_EQ(list.Get(4), red);
    // Red fills slots 0, 2 and 4, green slots 1 and 3. The counts equal the slots, so the meshes'
    // material pointers add no references.
    EXPECT_EQ(red->ref_count, 3);
    EXPECT_EQ(green->ref_count, 2);
    // Meshes in order of first use, each naming its slot's material.
    const auto& meshes = clump->atomics[0]->geometry->meshes->meshes;
    ASSERT_EQ(meshes.size(), 2u);
    // The mesh keeps slot 4 as its triangle gave it, although red is also found in slot 0.
    EXPECT_EQ(meshes[0].material_index, 4);
    EXPECT_EQ(meshes[0].material, red);
    EXPECT_EQ(meshes[1].material_index, 1);
    EXPECT_EQ(meshes[1].material, green);
    kit::Clump::Destroy(clump);
}

// A file whose frames form one chain, each the child of the one before,
// with an animation on the last: it loads and frees without recursing as
// deep as the chain.
TEST(ClumpObjects, ChainOfFramesAsDeepAsTheFile) {
    constexpr int kFrames = 200000;
    ClumpRecord record;
    record.frames.resize(kFrames);
    // Frame 0 gets parent -1 and becomes the root; every later frame hangs from the one before it.
    for (int i = 0; i < kFrames; ++i) record.frames[static_cast<size_t>(i)].parent = i - 1;
    record.frameAnimationFlag = 1;
    FrameAnimationSetRecord& set = record.frames.back().animations.emplace();
    set.hasAnimations = true;
    set.keys12.push_back({"last", 1, {0, 0, 0}, {}});
    std::vector<uint8_t> bytes = LargeClumpBytes(record);
    kit::Clump* clump = LoadClump(bytes);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(clump->frame->Count(), kFrames);
    ASSERT_EQ(clump->frame_animations.size(), 1u);
    EXPECT_EQ(clump->frame_animations[0]->name, "last");
    kit::Frame* tip = clump->frame;
    int depth = 0;
    // Walks down in a loop, since recursion 200,000 levels deep could exhaust the stack here too.
    // No frame may have a sibling, and 200,000 frames make 199,999 steps.
    while (tip->child) {
        EXPECT_EQ(tip->child->next, nullptr);
        tip = tip->child;
        ++depth;
    }
    EXPECT_EQ(depth, kFrames - 1);
    // The animation must sit on the deepest frame and be the same object the clump lists.
    EXPECT_EQ(tip->animations.lists[0].front(), clump->frame_animations[0]);
    kit::Clump::Destroy(clump);
}
