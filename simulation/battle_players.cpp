#include "simulation/battle_players.h"

namespace {

class NoPlayers final : public BattlePlayers {
public:
    int32_t LocalArmy() override { return -1; }
    Vec3 FrontDirection(int32_t) override { return {0.0f, 0.0f, 0.0f}; }
    void GroupIdle(int32_t) override {}
};

NoPlayers g_none;
BattlePlayers* g_players = &g_none;

}  // namespace

void SetBattlePlayers(BattlePlayers* players) { g_players = players ? players : &g_none; }
BattlePlayers& TheBattlePlayers() { return *g_players; }

int32_t OpposingSide(int32_t side) {
    if (side == 0) return 1;
    if (side == 1) return 0;
    return side;
}
