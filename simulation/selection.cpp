// The selection list.
#include "simulation/selection.h"

#include <algorithm>

#include "core/archive.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"

// Holds a set of group indices as a sorted vector, plus a primary group and a selected soldier
// stored as plain indices. Lookups and insertions are binary searches, so whatever changes the
// vector must keep it ascending and free of repeats. Add, Remove and SetPrimary pick a new soldier
// through ChooseSoldier when the primary changes, while copying and Merge take over the stored
// values as they are. Read rebuilds the list through the same checked calls, in the order Write
// stored it.
QV_DEFINE_FACTORY_CLASS(QV_AI::SelectList, "SelectList", QV_Util::Object)

namespace QV_AI {

namespace {

// The entry of slot i of a table whose live count the battle's record
// keeps; null without a battle or outside the count.
template <class Record, int N>
Record* counted_entry(Record* (&table)[N], int32_t i, int32_t battle_record::*count) {
    // The count is capped at the table's size, so a larger count in the record can't lead past the
    // array. The entry itself may still be null.
    if (!TheBattleRecord || i < 0 || i >= std::min<int32_t>(TheBattleRecord->*count, N)) return nullptr;
    return table[i];
}

}  // namespace

SelectList::SelectList(int32_t group) {
    if (group != -1) Add(group);
}

SelectList::SelectList(const SelectList& other)
    : Object(), primary_(other.primary_), selected_(other.selected_), groups_(other.groups_) {}

SelectList& SelectList::operator=(const SelectList& other) {
    if (this == &other) return *this;
    groups_ = other.groups_;
    primary_ = other.primary_;
    selected_ = other.selected_;
    return *this;
}

SelectList::~SelectList() { Clear(); }

void SelectList::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    const int32_t n = archive.ReadInt32();
    // Emptied before the checks below, so each failure leaves an empty list and not the old one.
    Clear();
    if (archive.Failed()) return;
    // Packets, replays and save games give the count: it must fit the group
    // table, and its indices, primary and soldier must all be there.
    if (n < 0 || n > MaxGroups || !archive.CanRead(4 * static_cast<int64_t>(n) + 8)) {
        archive.Fail();
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        // The table's size, not the battle's group count, bounds an index,
        // so a replay read before its battle exists reads the same.
        const int32_t group = archive.ReadInt32();
        if (group >= 0 && group < MaxGroups) Add(group);
    }
    // Both trailing values are read even when no group was kept, so the archive stands at the
    // right place for whatever follows.
    const int32_t primary = archive.ReadInt32();
    if (!groups_.empty()) SetPrimary(primary);
    // The soldier comes after the primary because SetSelectedSoldier checks him against it, and
    // SetPrimary may choose another man.
    const int32_t unit = archive.ReadInt32();
    if (!groups_.empty()) SetSelectedSoldier(unit);
}

void SelectList::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(GetCount());
    for (int32_t group : groups_) archive.WriteInt32(group);
    archive.WriteInt32(primary_);
    archive.WriteInt32(selected_);
}

int32_t SelectList::GetMemorySize() const {
    return Object::GetMemorySize() + static_cast<int32_t>(sizeof(SelectList) - sizeof(QV_Util::Object)) +
           4 * GetCount();
}

// The 12 bytes are the count, the primary and the soldier; three groups make 24 in all. This must
// change together with Write.
int32_t SelectList::GetStreamSize() const { return Object::GetStreamSize() + 4 * GetCount() + 12; }

void SelectList::Merge(const SelectList& other) {
    if (this == &other) return;
    // Insert and not Add, since Add would choose a primary and a soldier that the next lines
    // replace anyway.
    for (int32_t group : other.groups_) Insert(group);
    primary_ = other.primary_;
    selected_ = other.selected_;
}

int32_t SelectList::GetAt(int32_t n) const { return n >= 0 && n < GetCount() ? groups_[n] : -1; }

bool SelectList::Contains(int32_t group) const {
    return std::binary_search(groups_.begin(), groups_.end(), group);
}

bool SelectList::ContainsSoldier(int32_t unit) const {
    const soldier* u = unit_at(unit);
    return u && Contains(u->group);
}

full_group* SelectList::GetPrimaryGroup() const {
    return counted_entry(group_table, primary_, &battle_record::group_count);
}

soldier* SelectList::GetSelectedSoldier() const {
    return counted_entry(unit_table, selected_, &battle_record::unit_count);
}

void SelectList::Clear() {
    groups_.clear();
    primary_ = -1;
    selected_ = -1;
}

void SelectList::Add(int32_t group) {
    if (Contains(group)) return;
    if (groups_.empty()) {
        primary_ = group;
        // The group is not in the set yet, which does no harm: ChooseSoldier looks only at
        // primary_.
        ChooseSoldier();
    }
    Insert(group);
}

bool SelectList::Remove(int32_t group) {
    auto it = std::lower_bound(groups_.begin(), groups_.end(), group);
    if (it == groups_.end() || *it != group) return false;
    groups_.erase(it);
    if (group == primary_) {
        // The set is ascending, so the front is the smallest. Taking 5, the primary, out of 2, 5,
        // 9 makes 2 the primary.
        primary_ = groups_.empty() ? -1 : groups_.front();
        ChooseSoldier();
    }
    return true;
}

bool SelectList::SetPrimary(int32_t group) {
    // Naming the present primary again counts as success and keeps the selected soldier, who may
    // not be the one ChooseSoldier would pick.
    if (group == primary_) return true;
    if (!Contains(group)) return false;
    primary_ = group;
    ChooseSoldier();
    return true;
}

bool SelectList::SetSelectedSoldier(int32_t unit) {
    if (unit == selected_) return true;
    // Without a battle there is no entry to check, so any unit but the one already selected is
    // refused.
    soldier* record = counted_entry(unit_table, unit, &battle_record::unit_count);
    if (!record || record->group != primary_) return false;
    selected_ = unit;
    return true;
}

void SelectList::Insert(int32_t group) {
    // Finds the first index not below the new one: 5 goes in before 9 in 2, 9, and an index
    // already there is left alone.
    auto it = std::lower_bound(groups_.begin(), groups_.end(), group);
    if (it == groups_.end() || *it != group) groups_.insert(it, group);
}

void SelectList::ChooseSoldier() {
    if (!TheBattleRecord) {
        selected_ = -1;
        return;
    }
    full_group* group = GetPrimaryGroup();
    if (!group) return;
    // In a vehicle or gun group the vehicle unit heads the chain; the crew
    // behind it are the men to show.
    soldier* start = group->first_unit;
    if (start && start->is_vehicle_unit()) start = start->next_in_group;
    // The step count ends the walk even if the chain of units should loop.
    int32_t steps = 0;
    for (soldier* unit = start; unit && steps < MaxUnits; unit = unit->next_in_group, ++steps) {
        if (fit_or_wounded(*unit)) {
            selected_ = unit->index;
            return;
        }
    }
    // Nobody is fit or wounded, so the first man is shown all the same; a vehicle with no one
    // behind it gives -1.
    selected_ = start ? start->index : -1;
}

}  // namespace QV_AI

QV_AI::SelectList TheSelection;
