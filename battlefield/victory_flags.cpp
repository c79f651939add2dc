// The flags planted on a battle's victory locations.
#include "battlefield/victory_flags.h"

void VictoryFlagsClass::Update(int) {
    // stand-in: no flags are planted, so none changes hands.
}

VictoryFlagsClass* TheVictoryFlags = nullptr;

void VictoryFlagsClass::ReadLocations() {
    // stand-in: the battle has no victory locations yet.
}

void VictoryFlagsClass::Place() {
    // stand-in: no flag models are loaded, so none is placed.
}
