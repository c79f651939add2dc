/*
 * Stateless side lookup; applying it twice gives back the original side.
 */
#include "simulation/battle_players.h"

int32_t OpposingSide(int32_t side) {
    if (side == 0) return 1;
    if (side == 1) return 0;
    return side;
}
