// The selection list: its set, primary group and chosen soldier on three
// groups placed in the battle's tables, and its archive form, hostile
// streams included.
#include "simulation/selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/archive.h"
#include "core/command_run.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "network/packet_bytes.h"
#include "three_groups.h"

using QV_AI::SelectList;

namespace {

std::vector<int> Groups(const SelectList& list) {
    std::vector<int> groups;
    for (int i = 0; i < list.GetCount(); ++i) groups.push_back(list.GetAt(i));
    return groups;
}

void ExpectList(const SelectList& list, std::vector<int> groups, int primary, int soldier,
                const std::string& where = "") {
    EXPECT_EQ(Groups(list), groups) << where;
    EXPECT_EQ(list.GetPrimaryIndex(), primary) << where;
    EXPECT_EQ(list.GetSelectedIndex(), soldier) << where;
}

// Stream bytes written out by hand, little-endian.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& Int(int32_t v) {
        packet_bytes::Int32(data, v);
        return *this;
    }
    Bytes& Text(const char* s) {
        packet_bytes::Text(data, s);
        return *this;
    }
    // The class name "SelectList" and an empty object name.
    Bytes& Header() { return Text("SelectList").Int(0); }
};

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(bytes.size() - n);
    return bytes;
}

// Bytes of the stream a list writes; empty when writing failed.
std::vector<uint8_t> Written(SelectList& list) {
    QV_Util::Archive archive;
    archive.Add(&list);
    list.AddRef();  // the archive's release must not delete a list on the stack
    std::vector<uint8_t> bytes;
    archive.ToBytes(bytes);
    archive.Clear();
    return bytes;
}

// Reads one object from bytes through the class factory; the list it made,
// or an empty list when the stream did not hold exactly one SelectList.
struct ReadBack {
    bool ok = false;
    SelectList list;
};
ReadBack Read(const std::vector<uint8_t>& bytes) {
    ReadBack back;
    QV_Util::Archive archive;
    back.ok = archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0) && archive.GetCount() == 1;
    if (back.ok) back.list = static_cast<SelectList&>(*archive.GetObject(0));
    return back;
}

// A holder that reads a nested list into one kept outside it, so that a
// test can see what a failed read left in the list (the archive deletes a
// half-read object).
SelectList* g_probed = nullptr;
class SelectListProbe : public QV_Util::Object {
public:
    static const QV_Util::ClassInfo& StaticClassInfo() {
        static const QV_Util::ClassInfo info("SelectListProbe", &Object::StaticClassInfo());
        return info;
    }
    const QV_Util::ClassInfo* GetClassInfo() const override { return &StaticClassInfo(); }
    void Read(QV_Util::Archive& archive) override {
        Object::Read(archive);
        QV_Util::ReadNested(archive, *g_probed);
    }
};
[[maybe_unused]] const int g_probeRegistered = [] {
    QV_Util::ClassFactory::Register(
        "SelectListProbe",
        [](QV_Util::Archive& a) -> QV_Util::Object* {
            auto* probe = new SelectListProbe;
            probe->Read(a);
            return probe;
        },
        []() -> QV_Util::Object* { return new SelectListProbe; });
    return 0;
}();

// Reads the list bytes into a list that held {1} before; whether the
// archive took them.
bool ReadInto(SelectList& list, const std::vector<uint8_t>& listBytes) {
    list.Clear();
    list.Add(1);
    g_probed = &list;
    Bytes bytes;
    bytes.Text("SelectListProbe").Int(0);
    bytes.data.insert(bytes.data.end(), listBytes.begin(), listBytes.end());
    QV_Util::Archive archive;
    const bool ok = archive.FromBytes(bytes.data.data(), static_cast<int32_t>(bytes.data.size()), 0);
    g_probed = nullptr;
    return ok;
}

}  // namespace

TEST(SelectList, ClassRecordAndFactoryName) {
    SelectList list;
    EXPECT_STREQ(list.GetClassInfo()->GetClassName().GetNarrow(), "SelectList");
    EXPECT_EQ(list.GetClassInfo()->GetParent(), &QV_Util::Object::StaticClassInfo());
    EXPECT_NE(QV_Util::ClassFactory::Find("SelectList"), nullptr);
    ExpectList(list, {}, -1, -1);
    ExpectList(SelectList(-1), {}, -1, -1);
}

TEST(SelectList, AddingKeepsTheFirstGroupPrimary) {
    SelectList list;
    list.Add(7);
    list.Add(3);
    list.Add(7);
    ExpectList(list, {3, 7}, 7, -1);
    EXPECT_EQ(list.GetAt(0), 3);
    EXPECT_EQ(list.GetAt(2), -1);
    EXPECT_EQ(list.GetAt(-1), -1);
    EXPECT_TRUE(list.Contains(3));
    EXPECT_FALSE(list.Contains(5));
}

TEST(SelectList, MergeTakesTheOthersPrimaryEvenWhenEmpty) {
    SelectList list;
    list.Add(5);
    list.Add(2);
    list.Merge(SelectList());
    ExpectList(list, {2, 5}, -1, -1);

    SelectList other;
    other.Add(9);
    other.Add(2);
    list.Merge(other);
    ExpectList(list, {2, 5, 9}, 9, -1);
    list.Merge(list);
    ExpectList(list, {2, 5, 9}, 9, -1);
}

TEST_F(ThreeGroups, SoldierChosenForEachGroup) {
    // Group 0: the first fit or wounded man past the dead and incapacitated.
    // Group 1: the vehicle unit is passed over although fit; no crewman
    // qualifies, so the first crewman is taken. Group 2: only the vehicle
    // unit, so nobody.
    const struct {
        int group;
        int soldier;
    } cases[] = {{0, 2}, {1, 5}, {2, -1}};
    for (const auto& c : cases) {
        SelectList list(c.group);
        ExpectList(list, {c.group}, c.group, c.soldier, "group " + std::to_string(c.group));
        EXPECT_EQ(list.GetPrimaryGroup(), group_table[c.group]);
        EXPECT_EQ(list.GetSelectedSoldier(), c.soldier < 0 ? nullptr : Unit(c.soldier));
    }

    // Guns and the never-given kind 3 head a chain the same way; a man at
    // the head is not passed over.
    const struct {
        int kind;
        int soldier;
    } heads[] = {{1, 5}, {2, 5}, {3, 5}, {0, 4}};
    for (const auto& h : heads) {
        Unit(4)->vehicle_kind = h.kind;
        EXPECT_EQ(SelectList(1).GetSelectedIndex(), h.soldier) << "vehicle kind " << h.kind;
    }
    Unit(4)->vehicle_kind = 2;

    // A crewman who comes back to health is chosen over the first one.
    Unit(6)->health = 1;
    EXPECT_EQ(SelectList(1).GetSelectedIndex(), 6);
}

TEST_F(ThreeGroups, RemovingAndChangingThePrimaryChoosesAgain) {
    SelectList list;
    list.Add(2);
    list.Add(0);
    ExpectList(list, {0, 2}, 2, -1);
    EXPECT_FALSE(list.Remove(1));
    ExpectList(list, {0, 2}, 2, -1);
    EXPECT_TRUE(list.Remove(2));
    ExpectList(list, {0}, 0, 2);

    list.Add(1);
    EXPECT_TRUE(list.SetPrimary(0));  // already primary
    EXPECT_FALSE(list.SetPrimary(2));
    ExpectList(list, {0, 1}, 0, 2);
    EXPECT_TRUE(list.SetPrimary(1));
    ExpectList(list, {0, 1}, 1, 5);

    // Removing a member that is not primary keeps primary and soldier.
    EXPECT_TRUE(list.Remove(0));
    ExpectList(list, {1}, 1, 5);
    // Removing the last one leaves no primary group to choose from: the
    // soldier stays as it was.
    EXPECT_TRUE(list.Remove(1));
    ExpectList(list, {}, -1, 5);
}

TEST_F(ThreeGroups, SelectedSoldierMustBelongToThePrimaryGroup) {
    SelectList list(0);
    ExpectList(list, {0}, 0, 2);
    EXPECT_FALSE(list.SetSelectedSoldier(5));  // of group 1
    EXPECT_FALSE(list.SetSelectedSoldier(280));
    EXPECT_FALSE(list.SetSelectedSoldier(-1));
    EXPECT_FALSE(list.SetSelectedSoldier(8));  // no unit there
    ExpectList(list, {0}, 0, 2);

    Unit(2)->health = 4;
    EXPECT_TRUE(list.SetSelectedSoldier(2));  // already selected, even dead
    EXPECT_TRUE(list.SetSelectedSoldier(0));  // a dead member may be shown
    ExpectList(list, {0}, 0, 0);

    // Only units inside the battle's unit count are taken.
    battle->unit_count = 1;
    EXPECT_FALSE(list.SetSelectedSoldier(3));
    EXPECT_EQ(list.GetSelectedSoldier(), Unit(0));
    battle->unit_count = 8;
}

TEST_F(ThreeGroups, MembershipAndTableLookUps) {
    SelectList list(1);
    list.Add(2);
    EXPECT_TRUE(list.ContainsSoldier(5));
    EXPECT_TRUE(list.ContainsSoldier(7));
    EXPECT_FALSE(list.ContainsSoldier(2));
    EXPECT_FALSE(list.ContainsSoldier(-1));
    EXPECT_FALSE(list.ContainsSoldier(8));
    EXPECT_FALSE(list.ContainsSoldier(280));

    EXPECT_EQ(list.GetPrimaryGroup(), group_table[1]);
    battle->group_count = 1;  // group 1 now lies past the count
    EXPECT_EQ(list.GetPrimaryGroup(), nullptr);
    battle->group_count = 3;

    // No battle: no look-up, and a newly chosen soldier is none.
    EndBattle();
    EXPECT_EQ(list.GetPrimaryGroup(), nullptr);
    EXPECT_EQ(list.GetSelectedSoldier(), nullptr);
    EXPECT_TRUE(list.SetPrimary(2));
    ExpectList(list, {1, 2}, 2, -1);
}

TEST_F(ThreeGroups, CopiesTakeTheSoldierAsItIs) {
    SelectList other(1);
    ASSERT_TRUE(other.SetSelectedSoldier(6));
    other.Add(0);

    SelectList copy(other);
    ExpectList(copy, {0, 1}, 1, 6);
    SelectList assigned(2);
    assigned = other;
    ExpectList(assigned, {0, 1}, 1, 6);
    const SelectList& same = assigned;
    assigned = same;
    ExpectList(assigned, {0, 1}, 1, 6);

    SelectList merged(2);
    merged.Merge(other);
    ExpectList(merged, {0, 1, 2}, 1, 6);
}

TEST_F(ThreeGroups, WriteReadWriteGivesTheSameBytes) {
    SelectList list(0);
    list.Add(1);
    list.Add(2);
    ASSERT_TRUE(list.SetPrimary(1));
    ASSERT_TRUE(list.SetSelectedSoldier(4));

    const std::vector<uint8_t> first = Written(list);
    const std::vector<uint8_t> expected =
        Bytes().Header().Int(3).Int(0).Int(1).Int(2).Int(1).Int(4).data;
    EXPECT_EQ(first, expected);
    ReadBack back = Read(first);
    ASSERT_TRUE(back.ok);
    ExpectList(back.list, {0, 1, 2}, 1, 4);
    EXPECT_EQ(Written(back.list), first);
}

TEST_F(ThreeGroups, ReadingTakesTheFirstIndexAsPrimary) {
    // Indices 1 then 0; stored primary 9 is not among them, so group 1 (the
    // first read) stays primary. The stored soldier 6 belongs to it.
    ReadBack back = Read(Bytes().Header().Int(2).Int(1).Int(0).Int(9).Int(6).data);
    ASSERT_TRUE(back.ok);
    ExpectList(back.list, {0, 1}, 1, 6);

    // A soldier of another group is ignored: group 1's own is chosen.
    back = Read(Bytes().Header().Int(2).Int(1).Int(0).Int(9).Int(3).data);
    ASSERT_TRUE(back.ok);
    ExpectList(back.list, {0, 1}, 1, 5);

    // A stored primary in the set wins over the first read.
    back = Read(Bytes().Header().Int(2).Int(1).Int(0).Int(0).Int(3).data);
    ASSERT_TRUE(back.ok);
    ExpectList(back.list, {0, 1}, 0, 3);
}

TEST_F(ThreeGroups, ReadWithoutABattleHasNoSoldier) {
    SelectList list(1);
    ASSERT_TRUE(list.SetSelectedSoldier(6));
    const std::vector<uint8_t> bytes = Written(list);
    EndBattle();
    ReadBack back = Read(bytes);
    ASSERT_TRUE(back.ok);
    ExpectList(back.list, {1}, 1, -1);
}

TEST(SelectList, StreamSizeIsWhatWriteWrites) {
    // Object part: "SelectList" (4 + 10) and an empty name (4); then the
    // count, 4 per group, primary and soldier.
    const struct {
        int groups;
        int size;
    } cases[] = {{0, 30}, {1, 34}, {280, 1150}};
    for (const auto& c : cases) {
        SelectList list;
        for (int g = 0; g < c.groups; ++g) list.Add(g);
        EXPECT_EQ(list.GetStreamSize(), c.size) << c.groups;
        EXPECT_EQ(static_cast<int>(Written(list).size()), c.size) << c.groups;
        EXPECT_EQ(list.GetMemorySize(), list.GetMemorySize());
        EXPECT_EQ(SelectList(list).GetMemorySize(), list.GetMemorySize()) << c.groups;
    }
    SelectList small(3), large(3);
    large.Add(4);
    EXPECT_GT(large.GetMemorySize(), small.GetMemorySize());
}

TEST(SelectList, HostileStreamsFailOrSkipCleanly) {
    std::vector<uint8_t> allGroups;
    {
        Bytes b;
        b.Header().Int(280);
        for (int g = 279; g >= 0; --g) b.Int(g);
        allGroups = b.Int(-1).Int(-1).data;
    }
    std::vector<uint8_t> tooMany;
    {
        Bytes b;
        b.Header().Int(281);
        for (int g = 0; g < 281; ++g) b.Int(g % 280);
        tooMany = b.Int(-1).Int(-1).data;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        std::vector<int> groups;
        int primary;
    };
    const Case cases[] = {
        {"count -1", Bytes().Header().Int(-1).Int(0).Int(0).data, false, {}, -1},
        {"a million groups in a short stream", Bytes().Header().Int(1000000).Int(3).Int(3).Int(-1).data, false, {},
         -1},
        {"281 groups", tooMany, false, {}, -1},
        {"280 groups, the most", allGroups, true, {}, 279},
        {"indices 300 and -5 are skipped", Bytes().Header().Int(2).Int(300).Int(-5).Int(300).Int(-1).data, true, {},
         -1},
        {"a good index among bad ones", Bytes().Header().Int(3).Int(300).Int(4).Int(-5).Int(300).Int(2).data, true,
         {4}, 4},
        {"primary and soldier missing", Bytes().Header().Int(2).Int(1).Int(2).data, false, {}, -1},
        {"soldier missing", Bytes().Header().Int(1).Int(1).Int(1).data, false, {}, -1},
        {"200 groups in a short stream", Bytes().Header().Int(200).Int(3).Int(3).Int(-1).data, false, {}, -1},
        {"cut inside the count", Cut(Bytes().Header().Int(1).data, 2), false, {}, -1},
        {"name length past the end", Bytes().Text("SelectList").Int(1000).data, false, {}, -1},
    };
    for (const Case& c : cases) {
        SelectList list;
        EXPECT_EQ(ReadInto(list, c.bytes), c.ok) << c.what;
        if (c.primary == 279) {
            EXPECT_EQ(list.GetCount(), 280) << c.what;
            EXPECT_EQ(list.GetAt(0), 0) << c.what;
        } else {
            EXPECT_EQ(Groups(list), c.groups) << c.what;
        }
        EXPECT_EQ(list.GetPrimaryIndex(), c.primary) << c.what;
        EXPECT_EQ(list.GetSelectedIndex(), -1) << c.what;
        // Through the factory too: only a whole list is handed out.
        EXPECT_EQ(Read(c.bytes).ok, c.ok) << c.what;
    }
}

TEST(SelectList, ArchiveToolDumpsAFileWrittenByHand) {
    // An archive file (version 1.0) holding a list read from indices 5, 2,
    // with a stored primary that is not among them, then a list whose
    // count the reader refuses.
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    Bytes good;
    good.Int(1).Int(0).Header().Int(2).Int(5).Int(2).Int(9).Int(-1);
    Bytes bad = good;
    bad.Header().Int(281).Int(0).Int(-1);
    const std::string tool =
        (DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive").string() + " dump ";
    for (const auto& [name, bytes] : {std::pair{"good.sav", good.data}, std::pair{"bad.sav", bad.data}}) {
        FILE* file = std::fopen(folder.File(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    CommandRun run = RunCommand(tool + folder.File("good.sav"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "SelectList \"\"\n  groups 2 5\n  primary_group 5\n  selected_soldier -1\n");
    run = RunCommand(tool + folder.File("bad.sav"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "qova-archive: " + folder.File("bad.sav") + ": cannot be read as an archive\n");
}
