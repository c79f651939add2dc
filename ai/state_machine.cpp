// The computer player's state machines.
#include "ai/state_machine.h"

namespace QAI {

// Holds a table-driven state machine: each CState maps inputs to next state ids, and CStateMachine
// looks up its current state and follows the match. Output 0 marks a free slot, so 0 cannot be a
// target state.
CState::CState(int32_t id, int32_t capacity)
    : inputs_(static_cast<size_t>(capacity < 1 ? 1 : capacity), 0),
      outputs_(static_cast<size_t>(capacity < 1 ? 1 : capacity), 0),
      id_(id) {}

// Takes the first free slot and returns its index; a full table stores nothing and returns the
// capacity.
int32_t CState::AddTransition(int32_t input, int32_t output) {
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (outputs_[i] != 0) continue;
        inputs_[i] = input;
        outputs_[i] = output;
        return static_cast<int32_t>(i);
    }
    return GetCapacity();
}

int32_t CState::GetOutput(int32_t input) const {
    // Slots fill from the front, so the first free one ends the search.
    for (size_t i = 0; i < outputs_.size() && outputs_[i] != 0; ++i)
        if (inputs_[i] == input) return outputs_[i];
    return id_;
}

bool CStateMachine::AddState(std::unique_ptr<CState>&& state) {
    if (!state || states_.count(state->GetId()) != 0) return false;
    // Read before the move below empties the pointer.
    const int32_t id = state->GetId();
    states_.emplace(id, std::move(state));
    return true;
}

const CState* CStateMachine::GetState(int32_t id) const {
    auto found = states_.find(id);
    return found == states_.end() ? nullptr : found->second.get();
}

int32_t CStateMachine::StateTransition(int32_t input) {
    if (current_ == 0) return 0;
    const CState* state = GetState(current_);
    // An id with no state added leads to 0, and the machine then stays at 0 for every later input.
    current_ = state ? state->GetOutput(input) : 0;
    return current_;
}

}  // namespace QAI
