#pragma once
// Group lists: groups counted by group type. A player's force and reserve,
// the group lists of battles and campaigns, and the task-force choice one
// machine sends the other are all group lists.
//
// Each entry counts its type twice: the count is the number of groups; the
// second count tallies, on the task-force selection, reserve groups taken
// out of the force that can go back without being paid for again. At most
// one entry per type, in the order the types were first added.
//
// Stream form (inside its holder's stream only; the class is not in the
// factory): the object part (class name "GroupList", object name), int32
// n, then n entries of int32 type, count, second count. The holder reads
// the class name; Read takes the rest. Lists come from save games and the
// other machine, so Read fails the archive, leaving the list empty, on a
// count whose entries are not all there, a type outside the group-type
// table, or a count or second count outside 0 to MaxGroups.
#include <cstdint>
#include <vector>

#include "core/object.h"

namespace QAI {

struct GroupListEntry {
    int32_t type = -1;  // index into the group-type table
    int32_t count = 0;
    int32_t second_count = 0;

    bool operator==(const GroupListEntry&) const = default;
};

// Points to buy one group of the type; 0 for a type outside the table.
int32_t GroupTypeCost(int32_t type);

class GroupList : public QV_Util::Object {
    QV_DECLARE_CLASS(GroupList)

public:
    static constexpr int32_t kEntryBytes = 12;

    GroupList() = default;
    GroupList(const GroupList& other);
    // The entries with their second counts zeroed; the types are copied as
    // they are (they come from lists already checked).
    GroupList& operator=(const GroupList& other);

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    int32_t GetNumEntries() const { return static_cast<int32_t>(entries_.size()); }
    // An entry whose counts are 0 is still an entry.
    bool IsEmpty() const { return entries_.empty(); }
    int32_t GetCount(int32_t type) const;
    int32_t GetSecondCount(int32_t type) const;
    int32_t GetTotalCount() const;  // second counts left out
    int32_t GetTotalCost() const;
    // The caller keeps index below GetNumEntries.
    const GroupListEntry& GetEntry(int32_t index) const { return entries_[static_cast<size_t>(index)]; }
    // The entry of the lowest-cost type, the earlier one on equal cost and
    // whatever its counts; {-1, -1, -1} for an empty list.
    const GroupListEntry& GetCheapestEntry() const;

    void Clear() { entries_.clear(); }
    // False for a type outside the group-type table, or when the count
    // would pass MaxGroups, the most Read takes.
    bool Add(int32_t type);
    bool AddSecond(int32_t type);
    // Takes one group, the second count first; the entry goes when both
    // counts are 0. False for a type outside the table, without an entry or
    // with both counts 0.
    bool Remove(int32_t type);
    // Zeroes every second count and drops the entries whose count is 0.
    void ClearSecondCounts();
    // Adds other's groups one at a time; refused types are skipped.
    GroupList& Merge(const GroupList& other);

private:
    GroupListEntry* Find(int32_t type);
    const GroupListEntry* Find(int32_t type) const;
    bool AddTo(int32_t type, int32_t GroupListEntry::*counter);

    std::vector<GroupListEntry> entries_;
};

}  // namespace QAI
