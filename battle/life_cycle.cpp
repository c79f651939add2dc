// A battle's creation and teardown.
#include "battle/life_cycle.h"

uint8_t BattleScene = 0;

void destroy_battle() {
    // stand-in: no battle is ever built, so there is nothing to tear down but the flag.
    BattleScene = 0;
}
