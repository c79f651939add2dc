// The flags planted on a battle's victory locations.
#include "battlefield/victory_flags.h"

void VictoryFlagsClass::Update(int) {
    // stand-in: no flags are planted, so none changes hands.
}
