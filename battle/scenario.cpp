// The running battle.
#include "battle/scenario.h"

scenario* TheScenario = nullptr;

void scenario::update_group_status() {
    // stand-in: no groups exist whose visibility could change.
}

void scenario::update_ai() {
    // stand-in: no unit or group thinking exists to spend the step's budget on.
}

void scenario::reset_unit_cycling() {
    // stand-in: no unit cycling indices exist yet.
}
