// A battle's creation and teardown.
#include "battle/life_cycle.h"

#include "battlefield/debris.h"
#include "battlefield/victory_flags.h"

uint8_t BattleScene = 0;

void destroy_battle() {
    // stand-in: no battle is ever built, so there is nothing to tear down but the flags, the debris and the flag.
    delete TheDebris;
    TheDebris = nullptr;
    delete TheVictoryFlags;
    TheVictoryFlags = nullptr;
    BattleScene = 0;
}
