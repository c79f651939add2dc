// The battle's lock-step steps and the answers outside a battle.
#include "battlefield/battle_lock_step.h"

const char* const kNoLockStepError = "The battle's lock-step steps are not installed: no battle is built.";

namespace {

BattleLockStep* g_steps = nullptr;

// Outside a battle (no steps installed, the builders refuse) a question to
// the steps gets the answer of a battle with no map and no players.
class NoBattleSteps final : public BattleLockStep {
public:
    int CountFaceTextures() override { return 0; }
    void LoadTurnAnimDurations() override {}
    void InitPlayers() override {}
    void PostPlayerInput(int32_t) override {}
    void ShutdownPlayers() override {}
    int32_t PlayerCount() override { return 0; }
    int32_t PlayerSide(int32_t) override { return -1; }
    const QAI::GroupList* PlayerForceList(int32_t) override { return nullptr; }
    void BuyComputerReinforcements() override {}
    void InitMapManager() override {}
    void CreateGrid(int32_t, int32_t) override {}
    void ImportControlLocations() override {}
    void ImportVictoryLocations() override {}
    void ComputeCellCorners() override {}
    void BuildFrontLines() override {}
    void ShutdownMapManager() override {}
    int32_t LocalArmy() override { return -1; }
    Vec3 FrontDirection(int32_t) override { return {0.0f, 0.0f, 0.0f}; }
    void GroupIdle(int32_t) override {}
    int32_t CellOwner(int32_t, int32_t) override { return 2; }
    int64_t CurrentTurn() override { return 0; }
    int64_t NextFrameTurn() override { return 0; }
    bool NetworkGame() override { return false; }
};

NoBattleSteps g_no_steps;

}  // namespace

void SetBattleLockStep(BattleLockStep* steps) { g_steps = steps; }
bool HasBattleLockStep() { return g_steps != nullptr; }
BattleLockStep& LockStep() { return g_steps ? *g_steps : g_no_steps; }

int32_t OpposingSide(int32_t side) {
    if (side == 0) return 1;
    if (side == 1) return 0;
    return side;
}
