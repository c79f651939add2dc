// The victory flags' seam in the game.
#include "shell/victory_flags_seam.h"

#include "simulation/movement_grid.h"

#include "ai/player_manager.h"
#include "battle/scenario.h"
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
    void MarkCell(int32_t x, int32_t z, uint8_t flags) override {
        movement_grid& grid = TheMovementGrid;
        if (x < 0 || z < 0 || x >= grid.width || z >= grid.height) return;
        const int32_t cell = x * grid.width + z;
        if (grid.inside(cell)) grid.cells[size_t(cell)].flags |= flags;
    }
    bool BattleRunning() override { return TheScenario && TheScenario->running; }
    void PostBattleEvent(int32_t type, int32_t side) override {
        if (TheScenario) TheScenario->messages.post_battle_event(type, side);
    }
};

GameVictoryFlagsSeam g_seam;

}  // namespace

void InstallVictoryFlagsSeam() { SetVictoryFlagsSeam(&g_seam); }
