#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "kit/clump.h"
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
    EXPECT_EQ(atomic->plugin.At(16, 4), nullptr);  // beyond the block

    EXPECT_EQ(reg.SetStreamHandlers(0x999, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(reg.SetStreamHandlers(0x1ff, nullptr, nullptr, nullptr), 8);
    EXPECT_FALSE(reg.CallRights(0x1f, atomic, 0));
    reg.SetRightsHandler(0x1f, [](void*, int32_t, int32_t, uint32_t extra) -> int32_t { return extra == 7; });
    EXPECT_TRUE(reg.CallRights(0x1f, atomic, 7));
    EXPECT_FALSE(reg.CallRights(0x1f, atomic, 6));
    kit::Atomic::Destroy(atomic);
    reg.Clear();
}

TEST(UserData, ArraysByIndexFormatAndElements) {
    kit::UserDataList list;
    EXPECT_EQ(list.Add("tree", kit::UserDataFormat::Int, 1), 0);
    EXPECT_EQ(list.Add(nullptr, kit::UserDataFormat::String, 2), 1);
    EXPECT_EQ(list.Add("bad", static_cast<kit::UserDataFormat>(4), 1), -1);
    ASSERT_EQ(list.Count(), 2);
    kit::UserDataArray* ints = list.Get(0);
    EXPECT_TRUE(ints->SetInt(0, 22001));
    EXPECT_EQ(ints->GetInt(0), 22001);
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
    ASSERT_TRUE(maps.good());
    std::string line;
    while (std::getline(maps, line)) {
        for (const char* lib : {"libGL", "libEGL", "libepoxy", "libOpenGL", "libGLX", "libSDL2"})
            EXPECT_EQ(line.find(lib), std::string::npos) << line;
    }
}

}  // namespace
