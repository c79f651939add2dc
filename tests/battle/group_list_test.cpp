// Group lists: adding, removing, second counts, copies, the cheapest entry,
// merging and the bytes of a list. Lists read from streams are tested with
// their holder, the player record (tests/ai/player_test.cpp).
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "battle/group_list.h"
#include "core/archive.h"
#include "group_types_fixture.h"

namespace {

using QAI::GroupList;
using QAI::GroupListEntry;

std::vector<GroupListEntry> Entries(const GroupList& list) {
    std::vector<GroupListEntry> out;
    for (int32_t i = 0; i < list.GetNumEntries(); ++i) out.push_back(list.GetEntry(i));
    return out;
}

// A list holding exactly these entries, made through the list's own calls.
GroupList Made(std::initializer_list<GroupListEntry> entries) {
    GroupList list;
    for (const GroupListEntry& e : entries) {
        for (int i = 0; i < e.count; ++i) list.Add(e.type);
        for (int i = 0; i < e.second_count; ++i) list.AddSecond(e.type);
    }
    return list;
}

using Expected = std::vector<GroupListEntry>;

class GroupListTest : public GroupTypes {};

TEST_F(GroupListTest, AddTakesOnlyTypesOfTheTable) {
    GroupList list;
    EXPECT_FALSE(list.Add(-1));
    EXPECT_FALSE(list.Add(kTypes));
    EXPECT_FALSE(list.AddSecond(kTypes));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.Add(kTypes - 1));
    EXPECT_EQ(Entries(list), (Expected{{kTypes - 1, 1, 0}}));

    GroupList order;
    for (int t : {5, 3, 5}) order.Add(t);
    EXPECT_EQ(Entries(order), (Expected{{5, 2, 0}, {3, 1, 0}}));
    order.AddSecond(6);
    EXPECT_EQ(Entries(order), (Expected{{5, 2, 0}, {3, 1, 0}, {6, 0, 1}}));
    EXPECT_EQ(order.GetCount(5), 2);
    EXPECT_EQ(order.GetSecondCount(6), 1);
    EXPECT_EQ(order.GetCount(7), 0);
    EXPECT_EQ(order.GetTotalCount(), 3);  // second counts left out
}

TEST_F(GroupListTest, RemoveTakesTheSecondCountFirstAndErasesAnEmptyEntry) {
    GroupList list = Made({{1, 1, 0}});
    list.Add(4);
    list.Add(4);
    list.AddSecond(4);
    list.Add(2);
    EXPECT_EQ(Entries(list), (Expected{{1, 1, 0}, {4, 2, 1}, {2, 1, 0}}));
    EXPECT_TRUE(list.Remove(4));
    EXPECT_EQ(Entries(list), (Expected{{1, 1, 0}, {4, 2, 0}, {2, 1, 0}}));
    EXPECT_TRUE(list.Remove(4));
    EXPECT_TRUE(list.Remove(4));
    EXPECT_EQ(Entries(list), (Expected{{1, 1, 0}, {2, 1, 0}}));  // erased, the rest keeps its order
    EXPECT_FALSE(list.Remove(4));
    EXPECT_FALSE(list.Remove(-1));
    EXPECT_FALSE(list.Remove(kTypes));
    EXPECT_EQ(Entries(list), (Expected{{1, 1, 0}, {2, 1, 0}}));
}

TEST_F(GroupListTest, SecondCountsClearedAndCopiesWithoutThem) {
    GroupList list;
    list.AddSecond(2);
    list.AddSecond(2);
    list.Add(3);
    for (int i = 0; i < 3; ++i) list.AddSecond(3);
    EXPECT_EQ(Entries(list), (Expected{{2, 0, 2}, {3, 1, 3}}));

    GroupList copy;
    copy.Add(7);
    copy = list;
    EXPECT_EQ(Entries(copy), (Expected{{2, 0, 0}, {3, 1, 0}}));
    EXPECT_EQ(copy.GetNumEntries(), 2);
    GroupList& same = copy;
    copy = same;  // itself: unchanged
    EXPECT_EQ(Entries(copy), (Expected{{2, 0, 0}, {3, 1, 0}}));

    GroupList single;
    single.AddSecond(2);
    single.AddSecond(2);
    const GroupList copied(single);
    EXPECT_EQ(Entries(copied), (Expected{{2, 0, 0}}));
    EXPECT_EQ(copied.GetNumEntries(), 1);
    EXPECT_EQ(copied.GetTotalCount(), 0);
    EXPECT_FALSE(copied.IsEmpty());

    list.ClearSecondCounts();
    EXPECT_EQ(Entries(list), (Expected{{3, 1, 0}}));
}

TEST_F(GroupListTest, CheapestEntryAndCosts) {
    GroupList empty;
    EXPECT_EQ(empty.GetCheapestEntry(), (GroupListEntry{-1, -1, -1}));

    SetCost(1, 50);
    SetCost(4, 30);
    SetCost(6, 30);
    GroupList list = Made({{1, 2, 0}, {6, 1, 0}, {4, 3, 0}});
    // 6 and 4 cost the same: the earlier one.
    EXPECT_EQ(list.GetCheapestEntry().type, 6);
    EXPECT_EQ(list.GetTotalCost(), 2 * 50 + 30 + 3 * 30);
    // An entry whose counts are 0 can still be the cheapest.
    SetCost(2, 5);
    GroupList withEmpty;
    withEmpty.Add(1);
    withEmpty.AddSecond(2);
    withEmpty = GroupList(withEmpty);
    EXPECT_EQ(withEmpty.GetCheapestEntry(), (GroupListEntry{2, 0, 0}));

    EXPECT_EQ(QAI::GroupTypeCost(4), 30);
    EXPECT_EQ(QAI::GroupTypeCost(-1), 0);
    EXPECT_EQ(QAI::GroupTypeCost(kTypes), 0);
}

TEST_F(GroupListTest, MergeAddsGroupByGroupAndSkipsRefusedTypes) {
    GroupList list = Made({{3, 1, 0}});
    GroupList other = Made({{5, 2, 1}, {3, 1, 2}});
    list.Merge(other);
    EXPECT_EQ(Entries(list), (Expected{{3, 2, 2}, {5, 2, 1}}));

    // A list with a type the table no longer holds: that type is skipped.
    GroupList stale = Made({{7, 2, 0}, {1, 1, 0}});
    Group_data_base->count = 7;
    GroupList merged;
    merged.Merge(stale);
    EXPECT_EQ(Entries(merged), (Expected{{1, 1, 0}}));

    // Merging a list into itself doubles what it held.
    GroupList self = Made({{2, 1, 1}});
    self.Merge(self);
    EXPECT_EQ(Entries(self), (Expected{{2, 2, 2}}));
}

TEST_F(GroupListTest, NoCountPassesTheTwoHundredEightyGroupsAListReads) {
    // An operation merges its battles' reserves battle after battle.
    GroupList reserve;
    GroupList battle = Made({{2, 150, 0}, {4, 1, 0}});
    for (int played = 0; played < 3; ++played) reserve.Merge(battle);
    EXPECT_EQ(Entries(reserve), (Expected{{2, 280, 0}, {4, 3, 0}}));
    EXPECT_FALSE(reserve.Add(2));
    EXPECT_EQ(reserve.GetCount(2), 280);
    GroupList second = Made({{1, 0, 280}});
    EXPECT_FALSE(second.AddSecond(1));
    EXPECT_EQ(second.GetSecondCount(1), 280);
    // What is taken out can be put back.
    EXPECT_TRUE(reserve.Remove(2));
    EXPECT_TRUE(reserve.Add(2));
}

TEST_F(GroupListTest, ListBytesAndSizes) {
    // Class name, object name, count, then type, count and second count.
    const std::vector<uint8_t> empty = {9, 0, 0, 0, 'G', 'r', 'o', 'u', 'p', 'L', 'i', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> withTwo = empty;
    withTwo[17] = 2;
    for (uint8_t b : {5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}) withTwo.push_back(b);

    GroupList two;
    two.Add(5);
    two.Add(5);
    two.AddSecond(5);
    two.Add(3);
    for (const auto& [list, bytes] : {std::pair<const GroupList*, const std::vector<uint8_t>*>{nullptr, &empty},
                                      {&two, &withTwo}}) {
        auto* held = new GroupList();
        if (list) held->Merge(*list);
        QV_Util::Archive archive;
        archive.Add(held);
        std::vector<uint8_t> written;
        ASSERT_TRUE(archive.ToBytes(written));
        EXPECT_EQ(written, *bytes);
        EXPECT_EQ(held->GetStreamSize(), static_cast<int32_t>(bytes->size()));
        EXPECT_EQ(held->GetMemorySize(), 44 + 16);
    }
}

}  // namespace
