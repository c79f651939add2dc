#pragma once
// The battle life cycle's two halves in the game: the display half (camera,
// input controller, battle clock, trace, error box) and the lock-step steps
// (the face and turn counts, the computer player and the ownership map, the
// turns and the session).
#include "battle/life_cycle.h"

// The display half.
class GameBattleSeam final : public BattleLifeCycleSeam {
public:
    void Trace(const std::string& text) override;
    void ShowErrorMessage(const char* text) override;
    void SetCameraPosition(float x, float y, float z) override;
    void SetCameraAngles(float yaw, float pitch, float roll) override;
    void ResetCameraFollow() override;
    void SetCameraFollowMode(int32_t mode) override;
    void SetFocusUnit(soldier* unit) override;
    void ResetBattleClock() override;
};

// The game's lock-step steps. Tests that build battles derive from it to
// watch a step, and keep the game's work for the others.
class GameBattleLockStep : public BattleLockStep {
public:
    int CountFaceTextures() override;
    void LoadTurnAnimDurations() override;
    void InitPlayers() override;
    void PostPlayerInput(int32_t input) override;
    void ShutdownPlayers() override;
    int32_t PlayerCount() override;
    int32_t PlayerSide(int32_t player) override;
    const QAI::GroupList* PlayerForceList(int32_t player) override;
    void BuyComputerReinforcements() override;
    void InitMapManager() override;
    void CreateGrid(int32_t width, int32_t height) override;
    void ImportControlLocations() override;
    void ImportVictoryLocations() override;
    void ComputeCellCorners() override;
    void BuildFrontLines() override;
    void ShutdownMapManager() override;
    int32_t LocalArmy() override;
    Vec3 FrontDirection(int32_t side) override;
    void GroupIdle(int32_t group) override;
    int32_t CellOwner(int32_t x, int32_t z) override;
    int64_t CurrentTurn() override;
    int64_t NextFrameTurn() override;
    bool NetworkGame() override;
};

// The game's two halves; InstallGameSeams points the life cycle at them.
extern GameBattleSeam TheGameBattleSeam;
extern GameBattleLockStep TheGameBattleLockStep;
