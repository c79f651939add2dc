#include <gtest/gtest.h>

#include <fstream>

#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

kit::Clump* LoadClump(std::vector<uint8_t>& bytes) {
    kit::Clump* clump = nullptr;
    fixtures::ReadFromMemory(bytes, kChunkClump, [&](ChunkStream* s) {
        clump = LoadClumpFromStream(s);
        return clump != nullptr;
    });
    return clump;
}

std::vector<uint8_t> SaveClump(kit::Clump* clump) {
    return fixtures::WriteToMemory([&](ChunkStream* s) { return SaveClumpToStream(clump, s) != nullptr; });
}

// Every image the kit asks for exists.
class TextureFolder : public fixtures::TextureFolder {
public:
    TextureFolder() : fixtures::TextureFolder({"uniform", "wood", "woodmask"}) {}
};

const char* NameOf(const kit::Atomic* a) {
    const char* name = GetAtomicName(a);
    return name ? name : "";
}

}  // namespace

TEST(ClumpObjects, WriterToReaderRoundTrip) {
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
    EXPECT_EQ(SaveClump(third), once);
    for (kit::Clump* c : {clump, again, third}) kit::Clump::Destroy(c);
    EXPECT_EQ(kit::LoadedTextureCount(), 0);
}

TEST(ClumpObjects, LegacyClumpLoads) {
    std::vector<uint8_t> legacy = fixtures::ClumpBytes(fixtures::Figure(), true);
    kit::Clump* clump = LoadClump(legacy);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    EXPECT_EQ(clump->CountAtomics(), 3);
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
    TextureRecord& second = record.geometries[2].materials.emplace_back().texture.emplace();
    record.geometries[2].materialSlots = {1};
    second = first;
    second.filter = 1;
    second.addressU = second.addressV = 3;
    kit::SetMipmapping(false);
    kit::SetAutoMipmapping(true);
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(record);
    kit::Clump* clump = LoadClump(bytes);
    ASSERT_NE(clump, nullptr) << PendingModelErrorText();
    kit::Texture* a = clump->atomics[1]->geometry->materials.Get(0)->texture;
    kit::Texture* b = clump->atomics[0]->geometry->materials.Get(0)->texture;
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
    EXPECT_EQ(SetAtomicName(a, ""), nullptr);
    EXPECT_EQ(SetAtomicName(a, "turret"), a);
    EXPECT_STREQ(GetAtomicName(a), "turret");
    kit::Atomic::Destroy(a);
}

TEST(ClumpObjects, BuildRefusesRecordsThatDoNotHold) {
    ClumpRecord badFrame = fixtures::Figure();
    badFrame.atomics[0].frame = 17;
    ClumpRecord shortSkin = fixtures::Figure();
    shortSkin.geometries[0].skin->weights.resize(4);
    ClumpRecord badTriangle = fixtures::Figure();
    badTriangle.geometries[2].triangles[0].vertex[1] = 8;
    for (const ClumpRecord* r : {&badFrame, &shortSkin, &badTriangle}) EXPECT_EQ(BuildClump(*r), nullptr);
    AnimationRecord loose;
    loose.keyframes.resize(2);
    loose.keyframes[1].previous = 5;
    kit::Animation* a = BuildAnimation(loose);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->keyframes[1].prev, nullptr);
    kit::Animation::Destroy(a);
}
