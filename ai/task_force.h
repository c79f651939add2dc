#pragma once
// Task forces: a few groups of one player planned and ordered together.
// Only what the player record needs so far: the id and the member groups.
#include <cstdint>
#include <vector>

namespace QAI {

class CTaskForce {
public:
    explicit CTaskForce(int32_t id = 0) : id_(id) {}
    virtual ~CTaskForce() = default;

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    // Member groups in the order they were added.
    const std::vector<int32_t>& GetGroups() const { return groups_; }
    void AddGroup(int32_t group) { groups_.push_back(group); }
    bool HasGroup(int32_t group) const;
    // A member's orders ran out: the task force sees whether all of its
    // groups are ready for the next step.
    virtual void CheckReady();

private:
    int32_t id_;
    std::vector<int32_t> groups_;
};

}  // namespace QAI
