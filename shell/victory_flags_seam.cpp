// The victory flags' seam in the game.
#include "shell/victory_flags_seam.h"

#include "ai/map_manager.h"

GameVictoryFlagsSeam TheGameVictoryFlagsSeam;

int32_t GameVictoryFlagsSeam::CellOwner(int32_t x, int32_t z) { return QAI::CMapManager::GetCellOwner(x, z); }
