// The computer player's state machines: slots, unknown inputs, full states,
// input and output 0, and a current state without a record.
#include <gtest/gtest.h>

#include <memory>

#include "ai/state_machine.h"

namespace {

using QAI::CState;
using QAI::CStateMachine;

TEST(StateMachine, StatesAndTransitionsFollowTheirRules) {
    struct Case {
        const char* what;
        int capacity;
        int added;      // transitions offered: input i -> output 10 + i, i = 0, 1, ...
        int capacityAfter;
        int lastSlot;   // AddTransition's answer for the last one offered
    };
    const Case cases[] = {
        {"capacity 0 gives one slot", 0, 1, 1, 0},
        {"a negative capacity gives one slot", -3, 1, 1, 0},
        {"a transition past the capacity answers the capacity", 2, 3, 2, 2},
        {"a full one-slot state refuses the second", 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        CState state(7, c.capacity);
        int last = -1;
        for (int i = 0; i < c.added; ++i) last = state.AddTransition(i, 10 + i);
        EXPECT_EQ(state.GetCapacity(), c.capacityAfter) << c.what;
        EXPECT_EQ(last, c.lastSlot) << c.what;
        // The stored ones still work; what did not fit leaves the state put.
        for (int i = 0; i < c.added; ++i) EXPECT_EQ(state.GetOutput(i), i < c.capacityAfter ? 10 + i : 7) << c.what;
    }
}

TEST(StateMachine, InputZeroCarriesATransitionAndOutputZeroIsNeverStored) {
    CState state(3, 3);
    EXPECT_EQ(state.AddTransition(0, 5), 0);
    EXPECT_EQ(state.GetOutput(0), 5);
    // Output 0 goes into the first free slot, which stays free.
    EXPECT_EQ(state.AddTransition(1, 0), 1);
    EXPECT_EQ(state.GetOutput(1), 3);
    // The slot after input 0 is still free.
    EXPECT_EQ(state.AddTransition(2, 6), 1);
    EXPECT_EQ(state.GetOutput(2), 6);
    // Two slots of one input: the earlier wins.
    EXPECT_EQ(state.AddTransition(0, 9), 2);
    EXPECT_EQ(state.GetOutput(0), 5);
}

TEST(StateMachine, UnknownInputKeepsTheStateAndAMissingRecordEndsInZero) {
    CStateMachine machine(1);
    auto one = std::make_unique<CState>(1, 1);
    one->AddTransition(4, 2);
    ASSERT_TRUE(machine.AddState(std::move(one)));
    auto two = std::make_unique<CState>(2, 1);
    two->AddTransition(5, 99);  // 99 has no record
    ASSERT_TRUE(machine.AddState(std::move(two)));

    EXPECT_EQ(machine.StateTransition(5), 1);  // state 1 does not carry 5
    EXPECT_EQ(machine.GetCurrentState(), 1);
    EXPECT_EQ(machine.StateTransition(4), 2);
    EXPECT_EQ(machine.StateTransition(5), 99);
    // No record for 99: the next input goes to 0, and 0 stays.
    EXPECT_EQ(machine.StateTransition(4), 0);
    EXPECT_EQ(machine.StateTransition(0), 0);
    EXPECT_EQ(machine.StateTransition(5), 0);
    EXPECT_EQ(machine.GetCurrentState(), 0);
}

TEST(StateMachine, ASecondStateOfOneIdStaysTheCallers) {
    CStateMachine machine(1);
    auto first = std::make_unique<CState>(1, 1);
    first->AddTransition(1, 2);
    ASSERT_TRUE(machine.AddState(std::move(first)));
    auto second = std::make_unique<CState>(1, 1);
    second->AddTransition(1, 3);
    EXPECT_FALSE(machine.AddState(std::move(second)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetOutput(1), 3);
    EXPECT_EQ(machine.GetState(1)->GetOutput(1), 2);
    EXPECT_EQ(machine.GetState(2), nullptr);
    EXPECT_EQ(CStateMachine(4).GetState(4), nullptr);  // empty map
}

}  // namespace
