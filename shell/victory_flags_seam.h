#pragma once
// The victory flags' seam in the game: the computer player's ownership map.
// InstallGameSeams points the flags at it.
#include "battlefield/victory_flags.h"

class GameVictoryFlagsSeam final : public VictoryFlagsSeam {
public:
    int32_t CellOwner(int32_t x, int32_t z) override;
};
extern GameVictoryFlagsSeam TheGameVictoryFlagsSeam;
