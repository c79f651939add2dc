// The victory flags' seam in the game.
#include "shell/victory_flags_seam.h"

#include "ai/map_manager.h"
#include "battlefield/victory_flags.h"

namespace {

class GameVictoryFlagsSeam final : public VictoryFlagsSeam {
public:
    int32_t CellOwner(int32_t x, int32_t z) override { return QAI::CMapManager::GetCellOwner(x, z); }
};

GameVictoryFlagsSeam g_seam;

}  // namespace

void InstallVictoryFlagsSeam() { SetVictoryFlagsSeam(&g_seam); }
