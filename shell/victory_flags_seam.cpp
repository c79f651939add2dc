// The victory flags' seam in the game.
#include "shell/victory_flags_seam.h"

#include "ai/player_manager.h"
#include "battlefield/victory_flags.h"

namespace {

class GameVictoryFlagsSeam final : public VictoryFlagsSeam {
public:
    bool CampaignCurrent() override {
        // stand-in: no campaign data is ever current, so a battle has no victory locations.
        return false;
    }
    int32_t LocationCount() override { return 0; }
    Location GetLocation(int32_t) override { return {}; }
    int32_t CellOwner(int32_t x, int32_t z) override { return QAI::CMapManager::GetCellOwner(x, z); }
};

GameVictoryFlagsSeam g_seam;

}  // namespace

void InstallVictoryFlagsSeam() { SetVictoryFlagsSeam(&g_seam); }
