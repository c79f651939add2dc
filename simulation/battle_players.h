#pragma once
// What the simulation asks of the battle's players, who live above it: the
// army whose voices speak side events, a side's front direction and the
// computer player's note of an idle group. A built battle answers through
// its lock-step steps (battle/life_cycle.h); with no battle there are no
// players, and the answers are those of a battle without them.
#include <cstdint>

#include "environment/geometry.h"

class BattlePlayers {
public:
    virtual ~BattlePlayers() = default;
    // The local player's army; -1 with no local player.
    virtual int32_t LocalArmy() = 0;
    // The way the player holding SIDE faces; zero when no player holds it.
    virtual Vec3 FrontDirection(int32_t side) = 0;
    // The computer player hears that the group in slot GROUP waits for orders.
    virtual void GroupIdle(int32_t group) = 0;
};

// Null: no players.
void SetBattlePlayers(BattlePlayers* players);
BattlePlayers& TheBattlePlayers();

// 0 and 1 swap; any other side is its own.
int32_t OpposingSide(int32_t side);
