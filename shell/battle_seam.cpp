// The battle life cycle's seam in the game.
#include "shell/battle_seam.h"

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/life_cycle.h"
#include "presentation/faces.h"
#include "presentation/shell_holes.h"
#include "presentation/smoke.h"
#include "presentation/unit_models.h"
#include "shell/app.h"
#include "shell/camera.h"
#include "shell/input_controller.h"
#include "battlefield/map_bounds.h"
#include "shell/test_switches.h"
#include "shell/world_load.h"

namespace {

template <class T>
void Replace(T*& pointer, T* object) {
    delete pointer;
    pointer = object;
}

class GameBattleSeam final : public BattleLifeCycleSeam {
public:
    void Trace(const std::string& text) override { ::Trace(text); }
    bool WorldLoaded() override { return ::WorldLoaded(); }
    void LoadWorld(const std::string& path) override { ::LoadWorld(path.c_str()); }
    void UnloadWorld() override { ::UnloadWorld(); }
    void ShowErrorMessage(const char* text) override { ::ShowErrorMessage(text); }
    void InitMapBounds() override { MapBounds::Init(); }
    void MapExtent(float* x, float* z) override {
        *x = MapBounds::Get().landExtentX;
        *z = MapBounds::Get().landExtentZ;
    }
    void SnapToGround(Vec3* point) override { ::SnapToGround(point); }
    void SetCameraPosition(float x, float y, float z) override { CameraClass::SetPosition(x, y, z); }
    void SetCameraAngles(float yaw, float pitch, float roll) override { CameraClass::SetAngles(yaw, pitch, roll); }
    void ResetCameraFollow() override { CameraClass::ResetFollow(); }
    void SetCameraFollowMode(int32_t mode) override { CameraFollow.mode = mode; }
    void SetFocusUnit(soldier* unit) override {
        if (TheInputController) TheInputController->SetFocusUnit(unit);
    }
    void ResetBattleClock() override { BattleClock = 0; }
    int CountFaceTextures() override { return count_face_textures(); }
    void LoadTurnAnimDurations() override { ::LoadTurnAnimDurations(); }
    // The old list goes first: it takes its state part with it.
    void CreateShellHoles() override {
        Replace(TheShellHoles, static_cast<ShellHole*>(nullptr));
        TheShellHoles = new ShellHole;
    }
    void DeleteShellHoles() override { Replace(TheShellHoles, static_cast<ShellHole*>(nullptr)); }
    void RegisterSmokeState() override { SmokeController::RegisterBattleState(); }
    void InitPlayers() override { QAI::CPlayerManager::InitForBattle(); }
    void PostPlayerInput(int32_t input) override { QAI::CPlayerManager::PostInput(input); }
    void ShutdownPlayers() override { QAI::CPlayerManager::Shutdown(); }
    int32_t PlayerCount() override { return QAI::CPlayerManager::GetNumPlayers(); }
    int32_t PlayerSide(int32_t player) override { return QAI::CPlayerManager::GetPlayerSide(player); }
    const QAI::GroupList* PlayerForceList(int32_t player) override {
        return QAI::CPlayerManager::GetPlayer(player) ? &QAI::CPlayerManager::GetPlayerForceList(player) : nullptr;
    }
    void BuyComputerReinforcements() override { QAI::CPlayerManager::BuyComputerReinforcements(); }
    void InitMapManager() override { QAI::CMapManager::InitForBattle(); }
    void CreateGrid(int32_t width, int32_t height) override { QAI::CMapManager::CreateGrid(width, height); }
    void ImportControlLocations() override { QAI::CMapManager::ImportControlLocations(); }
    void ImportVictoryLocations() override { QAI::CMapManager::ImportVictoryLocations(); }
    void ComputeCellCorners() override { QAI::CMapManager::ComputeCellCorners(); }
    void BuildFrontLines() override { QAI::CMapManager::BuildFrontLines(); }
    void ShutdownMapManager() override { QAI::CMapManager::Shutdown(); }
};

GameBattleSeam g_seam;

}  // namespace

void InstallBattleLifeCycleSeam() { SetBattleLifeCycleSeam(&g_seam); }
