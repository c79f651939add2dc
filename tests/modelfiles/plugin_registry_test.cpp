// Plug-ins registered with the kit by others: their sub-chunks reach their
// stream handlers, their always handlers run after each extension, and their
// rights handler is called for render rights naming them.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

// The failing-load test looks for this id as text in the error, so both must change together.
constexpr uint32_t kTestPlugin = 0x7777;
// Handlers are plain functions with no place for test state, so they report through these globals.
int g_alwaysCalls = 0;
int g_alwaysResult = 1;
uint32_t g_rightsExtra = 0;
int g_atomicAlwaysCalls = 0;
int g_materialAlwaysCalls = 0;
int g_atomicAlwaysAtRights = 0;

// Finds the plug-in's four bytes inside a geometry from the offset the registry hands out. The
// cast fits geometries only, so the handlers using it belong in the geometry registry alone.
int32_t* Data(const void* geometry, int32_t offset) {
    return static_cast<int32_t*>(const_cast<kit::Geometry*>(static_cast<const kit::Geometry*>(geometry))->plugin.At(offset, 4));
}

// Returning the stream means success and null means failure. The length is ignored, as the data is
// one 32-bit word.
void* ReadWord(void* stream, int32_t, void* object, int32_t offset, int32_t) {
    return ReadI32(static_cast<ChunkStream*>(stream), *Data(object, offset)) ? stream : nullptr;
}
void* WriteWord(void* stream, int32_t, const void* object, int32_t offset, int32_t) {
    return WriteI32(static_cast<ChunkStream*>(stream), *Data(object, offset)) ? stream : nullptr;
}
// A zero word reports size 0, which is how a geometry without the test data ends up with no
// sub-chunk when captured.
int32_t WordSize(const void* object, int32_t offset, int32_t) { return *Data(object, offset) ? 4 : 0; }
int32_t CountAlways(void*, int32_t, int32_t) {
    ++g_alwaysCalls;
    return g_alwaysResult;
}
int32_t CountAtomicAlways(void*, int32_t, int32_t) {
    ++g_atomicAlwaysCalls;
    return 1;
}
int32_t CountMaterialAlways(void*, int32_t, int32_t) {
    ++g_materialAlwaysCalls;
    return 1;
}
int32_t TakeRights(void*, int32_t, int32_t, uint32_t extra) {
    g_rightsExtra = extra;
    // Keeps the always count as it stood when the rights arrived, so a test can check the order:
    // for the second atomic, 2 means its own always handler had already run, 1 that it had not.
    g_atomicAlwaysAtRights = g_atomicAlwaysCalls;
    return 1;
}

class PluginRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        kit::PluginRegistry& geometry = kit::Registry(kit::ObjectKind::Geometry);
        ASSERT_GE(geometry.Attach(kTestPlugin, 4, nullptr, nullptr, nullptr), 0);
        geometry.SetStreamHandlers(kTestPlugin, ReadWord, WriteWord, WordSize);
        geometry.SetAlwaysHandler(kTestPlugin, CountAlways);
        kit::PluginRegistry& atomic = kit::Registry(kit::ObjectKind::Atomic);
        // Attached with zero bytes per object, since only the handlers matter here.
        atomic.Attach(0x120, 0, nullptr, nullptr, nullptr);
        atomic.SetRightsHandler(0x120, TakeRights);
        atomic.SetAlwaysHandler(0x120, CountAtomicAlways);
        g_alwaysCalls = 0;
        g_atomicAlwaysCalls = 0;
        kit::PluginRegistry& material = kit::Registry(kit::ObjectKind::Material);
        material.Attach(0x121, 0, nullptr, nullptr, nullptr);
        material.SetAlwaysHandler(0x121, CountMaterialAlways);
        g_materialAlwaysCalls = 0;
        g_alwaysResult = 1;
    }
    // The registries are shared by the whole process. Clearing the atomic one also drops the
    // atomic name plug-in, so it is registered again for the tests that follow.
    void TearDown() override {
        kit::Registry(kit::ObjectKind::Geometry).Clear();
        kit::Registry(kit::ObjectKind::Atomic).Clear();
        kit::Registry(kit::ObjectKind::Material).Clear();
        RegisterAtomicNamePlugin();
    }
};

}  // namespace

TEST_F(PluginRegistryTest, ForeignPluginDataReachesItsHandlers) {
    ClumpRecord record = fixtures::Figure();
    // The bytes are the little-endian word 42. They stay raw in the record until BuildClump passes
    // them to ReadWord.
    record.geometries[1].otherPlugins.push_back({kTestPlugin, {42, 0, 0, 0}});
    record.atomics[1].hasRenderRights = true;
    record.atomics[1].rightsPlugin = 0x120;
    record.atomics[1].rightsExtra = 9;
    // Makes slots outnumber materials, so a handler run per slot would push the count below past
    // 4.
    record.geometries[1].materialSlots.push_back(0);  // a second slot naming the same material
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(record);
    ClumpRecord read;
    ASSERT_TRUE(fixtures::ReadClump(bytes, read));
    ASSERT_EQ(read.geometries[1].otherPlugins.size(), 1u);

    kit::Clump* clump = BuildClump(read);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(g_alwaysCalls, 4);  // once per geometry, the level-of-detail one too
    EXPECT_EQ(g_materialAlwaysCalls, 4);  // once per material read, not per slot
    EXPECT_EQ(g_rightsExtra, 9u);
    // The second atomic's rights come after its always handlers.
    EXPECT_EQ(g_atomicAlwaysAtRights, 2);
    const kit::PluginEntry* entry = kit::Registry(kit::ObjectKind::Geometry).Find(kTestPlugin);
    EXPECT_EQ(*Data(clump->atomics[1]->geometry, entry->offset), 42);

    ClumpRecord captured;
    // Goes the other way, from kit objects to a record, with WordSize and WriteWord supplying the
    // bytes.
    ASSERT_TRUE(CaptureClump(clump, captured));
    kit::Clump::Destroy(clump);
    // The kit list runs in reverse, so the crate is still the middle geometry.
    ASSERT_EQ(captured.geometries[1].otherPlugins.size(), 1u);
    EXPECT_EQ(captured.geometries[1].otherPlugins[0].bytes, (std::vector<uint8_t>{42, 0, 0, 0}));
    EXPECT_TRUE(captured.geometries[0].otherPlugins.empty());
}

// Reading the record still succeeds, because the always handlers run only when BuildClump makes
// the kit objects. A result of 0 from one of them makes the whole build return null.
TEST_F(PluginRegistryTest, AFailingAlwaysHandlerFailsTheLoad) {
    g_alwaysResult = 0;
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(fixtures::Figure());
    ClumpRecord read;
    ASSERT_TRUE(fixtures::ReadClump(bytes, read));
    // Empties the pending error first, so the text found below can only come from this build.
    ClearModelError();
    EXPECT_EQ(BuildClump(read), nullptr);
    EXPECT_NE(PendingModelErrorText().find("0x7777"), std::string::npos);
}
