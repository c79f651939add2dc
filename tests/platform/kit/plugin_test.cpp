/*
 * Checks the per-kind plugin registries, the frame animation lists, the user data arrays and that
 * the kit pulls in no graphics library. Attaching a plugin reserves bytes at an offset in objects
 * of that kind, and its constructor fills them when an object is created, so attachment comes
 * first. The registries outlive a test, so the plugin tests clear them before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/clump.h"
#include "kit/frame_anim.h"
#include "kit/plugin.h"
#include "kit/user_data.h"

namespace {

using kit::ObjectKind;
using kit::Registry;

TEST(Plugin, OffsetsInAttachmentOrderAndConstructorsRun) {
    kit::PluginRegistry& reg = Registry(ObjectKind::Atomic);
    reg.Clear();
    int32_t a = reg.Attach(0x1f, 8, nullptr, nullptr, nullptr);
    int32_t b = reg.Attach(0x1ff, 8,
                           [](void* o, int32_t off, int32_t) -> void* {
                               auto* atomic = static_cast<kit::Atomic*>(o);
                               // Four bytes take in the terminating zero, which the string
                               // comparison below relies on.
                               std::memcpy(atomic->plugin.At(off, 4), "abc", 4);
                               return o;
                           },
                           nullptr, nullptr);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(reg.Attach(0x1f, 4, nullptr, nullptr, nullptr), -1);  // already attached
    ASSERT_EQ(reg.Entries().size(), 2u);
    EXPECT_EQ(reg.Entries()[1].id, 0x1ffu);

    kit::Atomic* atomic = kit::Atomic::Create();
    EXPECT_STREQ(static_cast<const char*>(atomic->plugin.At(b, 4)), "abc");
    // Two attachments of 8 bytes make a block of 16, so offset 16 is the first one outside.
    EXPECT_EQ(atomic->plugin.At(16, 4), nullptr);  // beyond the block

    // An id that was not attached gives -1; a known one gives back its offset, and null handlers
    // are accepted.
    EXPECT_EQ(reg.SetStreamHandlers(0x999, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(reg.SetStreamHandlers(0x1ff, nullptr, nullptr, nullptr), 8);
    // Without a rights handler the call reports false; with one, the handler's result decides and
    // extra reaches it unchanged.
    EXPECT_FALSE(reg.CallRights(0x1f, atomic, 0));
    reg.SetRightsHandler(0x1f, [](void*, int32_t, int32_t, uint32_t extra) -> int32_t { return extra == 7; });
    EXPECT_TRUE(reg.CallRights(0x1f, atomic, 7));
    EXPECT_FALSE(reg.CallRights(0x1f, atomic, 6));
    kit::Atomic::Destroy(atomic);
    reg.Clear();
}

std::vector<uint32_t> Ids(ObjectKind kind) {
    std::vector<uint32_t> ids;
    for (const kit::PluginEntry& e : Registry(kind).Entries()) ids.push_back(e.id);
    return ids;
}

TEST(Plugin, StandardPluginsInTheKitsOrderAndSkinSetUp) {
    for (int k = 0; k < static_cast<int>(ObjectKind::Count); ++k) Registry(static_cast<ObjectKind>(k)).Clear();
    ASSERT_TRUE(kit::AttachStandardPlugins());
    ASSERT_TRUE(kit::AttachStandardPlugins());  // again: nothing changes
    EXPECT_EQ(Ids(ObjectKind::Frame), (std::vector<uint32_t>{0x108, 0x11e, 0x11f}));
    EXPECT_EQ(Ids(ObjectKind::Clump), (std::vector<uint32_t>{0x108}));
    // Id 0x116 is attached to atomics and geometries alike: an id has to be unique only within one
    // kind's registry.
    EXPECT_EQ(Ids(ObjectKind::Atomic), (std::vector<uint32_t>{0x1f, 0x116, 0x112}));
    EXPECT_EQ(Ids(ObjectKind::Geometry), (std::vector<uint32_t>{0x50e, 0x510, 0x11d, 0x116, 0x11f}));

    kit::Geometry* g = kit::Geometry::Create(1, 0, 0);
    kit::Atomic* a = kit::Atomic::Create();
    a->SetGeometry(g);
    const kit::PluginEntry* skin = Registry(ObjectKind::Atomic).Find(0x116);
    ASSERT_NE(skin->always, nullptr);
    // The handler is run by hand with the offset and size stored in its entry, before the geometry
    // has skin data.
    skin->always(a, skin->offset, skin->size);
    EXPECT_EQ(a->render_plugin_id, 0u);  // no skin data: ordinary drawing
    g->skin = kit::SkinData::Create(1, 1);
    // With skin data present the call succeeds and leaves the plugin's id and the extra value 3 in
    // the atomic.
    EXPECT_TRUE(Registry(ObjectKind::Atomic).CallRights(0x116, a, 3));
    EXPECT_EQ(a->render_plugin_id, 0x116u);
    EXPECT_EQ(a->render_plugin_data, 3u);
    kit::Atomic::Destroy(a);
    g->Release();
    for (int k = 0; k < static_cast<int>(ObjectKind::Count); ++k) Registry(static_cast<ObjectKind>(k)).Clear();
}

TEST(FrameAnimations, ListKeepsTheFirstOfAName) {
    kit::FrameAnimationSet set;
    auto a = std::make_shared<kit::FrameAnimation>();
    a->name = "wheel";
    auto b = std::make_shared<kit::FrameAnimation>();
    b->name = "wheel";
    auto c = std::make_shared<kit::FrameAnimation>();
    c->name = "gun";
    // Key type 2 goes to lists[1], while the type left at its default goes to lists[0].
    c->key_type = 2;
    EXPECT_TRUE(set.Add(a));
    EXPECT_FALSE(set.Add(b));
    EXPECT_TRUE(set.Add(c));
    EXPECT_EQ(set.lists[0].size(), 1u);
    EXPECT_EQ(set.lists[1].front(), c);
    EXPECT_EQ(b.use_count(), 1);  // not taken
    EXPECT_EQ(a.use_count(), 2);
}

TEST(FrameAnimations, NewestFirstAndNamesMatchExactly) {
    kit::FrameAnimationSet set;
    std::vector<std::shared_ptr<kit::FrameAnimation>> made;
    for (const char* name : {"wheel", "gun", "Wheel", "hatch", "gun", "wheel "}) {
        made.push_back(std::make_shared<kit::FrameAnimation>());
        made.back()->name = name;
    }
    std::vector<bool> taken;
    for (const auto& a : made) taken.push_back(set.Add(a));
    // Case and a trailing space make a different name, so only the second "gun" is refused.
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, false, true}));
    std::vector<std::string> names;
    for (const auto& a : set.lists[0]) names.push_back(a->name);
    EXPECT_EQ(names, (std::vector<std::string>{"wheel ", "hatch", "Wheel", "gun", "wheel"}));
    ASSERT_EQ(set.lists[0].size(), 5u);
    // made[4] was refused, so the five held run from made[5] at the front to made[0] at the back.
    EXPECT_EQ(set.lists[0][0], made[5]);
    EXPECT_EQ(set.lists[0].front(), made[5]);
    EXPECT_EQ(set.lists[0][4], made[0]);
    EXPECT_TRUE(set.lists[1].empty());
    // A name held in one key type's list does not bar the other.
    auto other = std::make_shared<kit::FrameAnimation>();
    other->name = "gun";
    other->key_type = 2;
    EXPECT_TRUE(set.Add(other));
    EXPECT_EQ(set.lists[1].front(), other);
}

TEST(UserData, ArraysByIndexFormatAndElements) {
    kit::UserDataList list;
    EXPECT_EQ(list.Add("tree", kit::UserDataFormat::Int, 1), 0);
    EXPECT_EQ(list.Add(nullptr, kit::UserDataFormat::String, 2), 1);
    // A format outside the known ones is refused with -1 and adds no array, so the count stays 2.
    EXPECT_EQ(list.Add("bad", static_cast<kit::UserDataFormat>(4), 1), -1);
    ASSERT_EQ(list.Count(), 2);
    kit::UserDataArray* ints = list.Get(0);
    EXPECT_TRUE(ints->SetInt(0, 22001));
    EXPECT_EQ(ints->GetInt(0), 22001);
    // The array has one element, so index 1 is already out of range and the write is refused.
    EXPECT_FALSE(ints->SetInt(1, 5));
    EXPECT_EQ(ints->GetString(0), nullptr);  // wrong format reads as none
    kit::UserDataArray* strings = list.Get(1);
    EXPECT_FALSE(strings->name.has_value());
    EXPECT_EQ(strings->GetString(0), nullptr);
    strings->SetString(1, "1 2.5");
    EXPECT_STREQ(strings->GetString(1), "1 2.5");
    EXPECT_EQ(strings->ElementCount(), 2);
    EXPECT_EQ(list.Get(2), nullptr);
}

// The kit must stay usable without a window: no GL library may be loaded
// into a program that links it.
TEST(Kit, NoGraphicsLibraryIsLoaded) {
    std::ifstream maps("/proc/self/maps");
    // If the file could not be read, the loop would find no lines and the test would pass without
    // checking anything.
    ASSERT_TRUE(maps.good());
    std::string line;
    while (std::getline(maps, line)) {
        // Linux lists mapped files by path, and a substring search matches whatever version suffix
        // follows; "libGL" also catches libGLX.
        for (const char* lib : {"libGL", "libEGL", "libepoxy", "libOpenGL", "libGLX", "libSDL2"})
            EXPECT_EQ(line.find(lib), std::string::npos) << line;
    }
}

}  // namespace
