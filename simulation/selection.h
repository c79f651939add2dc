#pragma once
// The selection list: the set of groups an order applies to, with one
// primary group (the one that anchors a formation move) and one selected
// soldier (the unit the interface shows in detail).
//
// The in-battle interface keeps the player's current selection in one, and
// every order event carries a copy, so the list travels in packets, replays
// and save games. Both machines must read it alike: the set is kept sorted
// and read in that order, never in the order of an unordered container.
//
// Archive form after the object part (int32 each): n, the n group indices
// ascending, the primary group, the selected soldier. Reading adds the
// indices one by one, so the first one read becomes primary; a stored
// primary that is not in the set, or a soldier outside the primary group,
// is ignored. A count outside 0-280, or one whose bytes are not there,
// fails the archive and leaves the list empty; an index outside the group
// table is skipped.
#include <cstdint>
#include <vector>

#include "core/object.h"

class full_group;
class soldier;

namespace QV_AI {

class SelectList : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(SelectList)

public:
    SelectList() = default;
    // A list of this group alone (empty for -1).
    explicit SelectList(int32_t group);
    SelectList(const SelectList& other);
    // Copies the set, primary and soldier as they are; no soldier is chosen.
    SelectList& operator=(const SelectList& other);
    ~SelectList() override;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    // Adds other's groups and takes its primary and soldier, even when
    // other is empty (which leaves no primary).
    void Merge(const SelectList& other);

    int32_t GetCount() const { return static_cast<int32_t>(groups_.size()); }
    // The n-th smallest group index; -1 past the end.
    int32_t GetAt(int32_t n) const;
    bool Contains(int32_t group) const;
    // Whether the unit of this slot exists and its group is in the set.
    bool ContainsSoldier(int32_t unit) const;
    int32_t GetPrimaryIndex() const { return primary_; }
    int32_t GetSelectedIndex() const { return selected_; }
    // The group and unit table entries of the running battle; null without
    // a battle or for an index outside its counts.
    full_group* GetPrimaryGroup() const;
    soldier* GetSelectedSoldier() const;

    void Clear();
    // The first group added to an empty list becomes primary and its
    // soldier is chosen.
    void Add(int32_t group);
    // Removing the primary makes the smallest remaining group primary.
    bool Remove(int32_t group);
    bool SetPrimary(int32_t group);
    // Only a unit of the primary group (or the one already selected).
    bool SetSelectedSoldier(int32_t unit);

private:
    void Insert(int32_t group);
    // The primary group's first fit or wounded man; a vehicle unit at the
    // head of the chain is passed over.
    void ChooseSoldier();

    int32_t primary_ = -1;
    int32_t selected_ = -1;
    std::vector<int32_t> groups_;  // ascending, no repeats
};

QV_REGISTER_CLASS(SelectList)

}  // namespace QV_AI

// The player's current selection, changed only through the in-battle
// panel; the presentation and the shell read it. Local to this machine:
// orders carry copies of it, and nothing of the battle reads it.
extern QV_AI::SelectList TheSelection;
