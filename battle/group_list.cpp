// Group lists.
#include "battle/group_list.h"

#include <algorithm>

#include "battlefield/data_base.h"
#include "core/archive.h"
#include "simulation/battle_tables.h"

// Keeps groups counted by type in a small vector that is searched from the front. Read and AddTo
// enforce the same limits on type and count, so what is added here can be written and read back.
// Adding and merging go through AddTo, and Remove drops an entry once it is used up. Assignment
// deliberately carries less than the whole list, which matters wherever second counts must survive
// a copy.
QV_DEFINE_CLASS(QAI::GroupList, "GroupList", QV_Util::Object)

namespace QAI {

namespace {

bool InTable(int32_t type) { return type >= 0 && type < GroupTypeTable::Count(); }

// No battle holds more groups than its table, so neither count can exceed it.
bool CountFits(int32_t count) { return count >= 0 && count <= MaxGroups; }

}  // namespace

int32_t GroupTypeCost(int32_t type) { return InTable(type) ? GroupTypeTable::GetPurchaseCost(type) : 0; }

GroupList::GroupList(const GroupList& other) : Object() { *this = other; }

GroupList& GroupList::operator=(const GroupList& other) {
    // Without this test, assigning a list to itself would clear the entries before they were
    // copied.
    if (this == &other) return *this;
    entries_.clear();
    entries_.reserve(other.entries_.size());
    // An entry of count 0 and second count 2 arrives as 0 and 0. It still occupies a place, so
    // IsEmpty is false although Remove finds nothing to take.
    for (const GroupListEntry& e : other.entries_) entries_.push_back({e.type, e.count, 0});
    return *this;
}

void GroupList::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    const int32_t n = archive.ReadInt32();
    // Cleared before anything is checked, so a failed read cannot leave the old entries behind.
    entries_.clear();
    // An n of 0 or less ends here with an empty list.
    if (archive.Failed() || n <= 0) return;
    // Checked before reserving, so a damaged n cannot ask for a huge block of memory. The product
    // needs 64 bits: 400,000,000 entries of 12 bytes exceed an int32.
    if (!archive.CanRead(static_cast<int64_t>(n) * kEntryBytes)) {
        archive.Fail();
        return;
    }
    entries_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        GroupListEntry e;
        e.type = archive.ReadInt32();
        e.count = archive.ReadInt32();
        e.second_count = archive.ReadInt32();
        if (archive.Failed() || !InTable(e.type) || !CountFits(e.count) || !CountFits(e.second_count)) {
            archive.Fail();
            // One bad entry discards those already read, so a caller gets the whole list or none
            // of it.
            entries_.clear();
            return;
        }
        entries_.push_back(e);
    }
}

void GroupList::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    // The order of the fields has to match Read, and their size has to match kEntryBytes, from
    // which GetStreamSize is worked out.
    archive.WriteInt32(GetNumEntries());
    for (const GroupListEntry& e : entries_) {
        archive.WriteInt32(e.type);
        archive.WriteInt32(e.count);
        archive.WriteInt32(e.second_count);
    }
}

int32_t GroupList::GetMemorySize() const { return Object::GetMemorySize() + 16; }

// Three entries take 4 + 3 x 12 = 40 bytes beyond the object part.
int32_t GroupList::GetStreamSize() const { return Object::GetStreamSize() + 4 + kEntryBytes * GetNumEntries(); }

// The pointer leads into the vector, so adding or erasing an entry can make it invalid.
GroupListEntry* GroupList::Find(int32_t type) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [type](const GroupListEntry& e) { return e.type == type; });
    return found == entries_.end() ? nullptr : &*found;
}

const GroupListEntry* GroupList::Find(int32_t type) const { return const_cast<GroupList*>(this)->Find(type); }

int32_t GroupList::GetCount(int32_t type) const {
    const GroupListEntry* e = Find(type);
    return e ? e->count : 0;
}

int32_t GroupList::GetSecondCount(int32_t type) const {
    const GroupListEntry* e = Find(type);
    return e ? e->second_count : 0;
}

int32_t GroupList::GetTotalCount() const {
    int32_t total = 0;
    for (const GroupListEntry& e : entries_) total += e.count;
    return total;
}

int32_t GroupList::GetTotalCost() const {
    int32_t total = 0;
    // Groups in the second count add nothing. Three groups of a type costing 40 give 120.
    for (const GroupListEntry& e : entries_) total += GroupTypeCost(e.type) * e.count;
    return total;
}

const GroupListEntry& GroupList::GetCheapestEntry() const {
    // Static, so that the reference returned for an empty list stays valid after the call.
    static const GroupListEntry none{-1, -1, -1};
    if (entries_.empty()) return none;
    const GroupListEntry* cheapest = &entries_.front();
    for (const GroupListEntry& e : entries_)
        if (GroupTypeCost(e.type) < GroupTypeCost(cheapest->type)) cheapest = &e;
    return *cheapest;
}

// The member pointer chooses which of the two counts goes up, so Add and AddSecond share the same
// checks.
bool GroupList::AddTo(int32_t type, int32_t GroupListEntry::*counter) {
    if (!InTable(type)) return false;
    GroupListEntry* e = Find(type);
    // Read refuses a count past the table, so none is made: a save holding
    // one could not be read back (an operation's reserves grow battle by
    // battle), and no battle could use the groups past it anyway.
    if (e && !CountFits(e->*counter + 1)) return false;
    if (!e) {
        // push_back may move the entries, so e is taken from the vector afterwards.
        entries_.push_back({type, 0, 0});
        e = &entries_.back();
    }
    ++(e->*counter);
    return true;
}

bool GroupList::Add(int32_t type) { return AddTo(type, &GroupListEntry::count); }

bool GroupList::AddSecond(int32_t type) { return AddTo(type, &GroupListEntry::second_count); }

bool GroupList::Remove(int32_t type) {
    if (!InTable(type)) return false;
    GroupListEntry* e = Find(type);
    if (!e) return false;
    // With count 2 and second count 1, three calls leave 2 and 0, then 1 and 0, and the third
    // erases the entry.
    if (e->second_count >= 1)
        --e->second_count;
    else if (e->count >= 1)
        --e->count;
    else
        return false;
    // Erasing needs an iterator, rebuilt from the distance between e and the start of the data. e
    // must not be used after this.
    if (e->count == 0 && e->second_count == 0) entries_.erase(entries_.begin() + (e - entries_.data()));
    return true;
}

void GroupList::ClearSecondCounts() {
    for (GroupListEntry& e : entries_) e.second_count = 0;
    // An entry with count 0 and second count 2 has nothing left once the second count is cleared,
    // so it goes.
    std::erase_if(entries_, [](const GroupListEntry& e) { return e.count == 0; });
}

GroupList& GroupList::Merge(const GroupList& other) {
    if (this == &other) {
        // Counts taken before adding, second counts included.
        GroupList copy;
        // The entries are copied directly because the assignment operator would zero the second
        // counts. Merging in place would raise e.count while the loop below runs up to it, so the
        // count would climb to MaxGroups instead of doubling.
        copy.entries_ = entries_;
        return Merge(copy);
    }
    for (const GroupListEntry& e : other.entries_) {
        if (!InTable(e.type)) continue;
        // Adding singly lets AddTo stop at the limit: what fits is added and the remainder is
        // dropped.
        for (int32_t i = 0; i < e.count; ++i) Add(e.type);
        for (int32_t i = 0; i < e.second_count; ++i) AddSecond(e.type);
    }
    return *this;
}

}  // namespace QAI
