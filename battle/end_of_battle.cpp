// The end of a battle: results, experience and medals.
#include "battle/scenario.h"

void scenario::evaluate_end_of_battle() {
    // stand-in: prisoners and abandoned vehicles are not booked yet.
}

void scenario::gain_experience() {
    // stand-in: soldiers gain no experience yet.
}

void scenario::copy_groups_to_task_forces() {
    // stand-in: surviving groups are not handed back to the players' forces yet.
}

void scenario::award_medals(int32_t, int32_t, bool) {
    // stand-in: no medals are awarded yet.
}
