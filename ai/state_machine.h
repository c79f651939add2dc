#pragma once
// The table-driven state machine that runs every life cycle of the computer
// player: the player manager's, each player's and each task force's.
//
// States and inputs are positive integers the owner chooses; the machine only
// maps (current state, input) to the next state and has no actions of its
// own. State 0 means "no state": no state carries it, no transition leads to
// it, and a machine whose current state has no record falls to 0 at its next
// input and stays there.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QAI {

class CState {
public:
    // A capacity below 1 gives one slot.
    CState(int32_t id, int32_t capacity);

    // Stores the pair in the first free slot and returns its index (an
    // output of 0 leaves the slot free); a full state stores nothing and
    // returns the capacity.
    int32_t AddTransition(int32_t input, int32_t output);
    // The output of the first slot carrying this input; the state's own id
    // when none does, so an unknown input leaves the machine where it is.
    int32_t GetOutput(int32_t input) const;

    int32_t GetId() const { return id_; }
    int32_t GetCapacity() const { return static_cast<int32_t>(inputs_.size()); }

private:
    std::vector<int32_t> inputs_;
    std::vector<int32_t> outputs_;  // 0 marks a free slot; the used ones form a prefix
    int32_t id_;
};

class CStateMachine {
public:
    // The initial state need not have its record yet: the owner adds the
    // states after constructing the machine.
    explicit CStateMachine(int32_t initialState) : current_(initialState) {}

    // Takes the state under its own id (state becomes null). A second state
    // of the same id is not taken: false, and state keeps it.
    bool AddState(std::unique_ptr<CState>&& state);
    // Null when no state has that id.
    const CState* GetState(int32_t id) const;
    // Moves to the current state's output for the input and returns it.
    int32_t StateTransition(int32_t input);

    int32_t GetCurrentState() const { return current_; }

private:
    std::map<int32_t, std::unique_ptr<CState>> states_;
    int32_t current_;
};

}  // namespace QAI
