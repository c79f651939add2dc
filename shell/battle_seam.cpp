// The battle life cycle's two halves in the game.
#include "shell/battle_seam.h"

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/life_cycle.h"
#include "network/dplay/directplay.h"
#include "network/net_manager.h"
#include "presentation/faces.h"
#include "presentation/shell_holes.h"
#include "presentation/unit_models.h"
#include "shell/battle_clock.h"
#include "shell/message_boxes.h"
#include "view/camera.h"
#include "view/input_controller.h"
#include "shell/test_switches.h"

namespace {

// Hands each step the battle life cycle asks for to the part of the game that does it: camera,
// input controller, battle clock, player and map managers, net manager. The life cycle calls
// through the two base classes, and the two global objects here answer. Neither object has data of
// its own, so what a call changes lives in the part behind it and the order of steps is the
// caller's. Where that part may be absent, the answer is a neutral one: a null list, a zero
// direction or turn 0.
template <class T>
void Replace(T*& pointer, T* object) {
    delete pointer;
    pointer = object;
}

}  // namespace

GameBattleSeam TheGameBattleSeam;
GameBattleLockStep TheGameBattleLockStep;

// The leading :: picks the free function; without it the name would find this method again and
// recurse without end.
void GameBattleSeam::Trace(const std::string& text) { ::Trace(text); }
void GameBattleSeam::ShowErrorMessage(const char* text) { ::ShowErrorMessage(text); }
void GameBattleSeam::SetCameraPosition(float x, float y, float z) { CameraClass::SetPosition(x, y, z); }
void GameBattleSeam::SetCameraAngles(float yaw, float pitch, float roll) { CameraClass::SetAngles(yaw, pitch, roll); }
void GameBattleSeam::ResetCameraFollow() { CameraClass::ResetFollow(); }
void GameBattleSeam::SetCameraFollowMode(int32_t mode) { CameraFollow.mode = mode; }
// Without an input controller the focus request is dropped, not kept for a controller made later.
void GameBattleSeam::SetFocusUnit(soldier* unit) {
    if (TheInputController) TheInputController->SetFocusUnit(unit);
}
void GameBattleSeam::ResetBattleClock() { BattleClock = 0; }

int GameBattleLockStep::CountFaceTextures() { return count_face_textures(); }
void GameBattleLockStep::LoadTurnAnimDurations() { ::LoadTurnAnimDurations(); }
void GameBattleLockStep::InitPlayers() { QAI::CPlayerManager::InitForBattle(); }
void GameBattleLockStep::PostPlayerInput(int32_t input) { QAI::CPlayerManager::PostInput(input); }
void GameBattleLockStep::ShutdownPlayers() { QAI::CPlayerManager::Shutdown(); }
int32_t GameBattleLockStep::PlayerCount() { return QAI::CPlayerManager::GetNumPlayers(); }
int32_t GameBattleLockStep::PlayerSide(int32_t player) { return QAI::CPlayerManager::GetPlayerSide(player); }
// Null when the player manager has no such player, so callers test the pointer before reading. The
// list is lent, not handed over: the caller must not delete it.
const QAI::GroupList* GameBattleLockStep::PlayerForceList(int32_t player) {
    return QAI::CPlayerManager::GetPlayer(player) ? &QAI::CPlayerManager::GetPlayerForceList(player) : nullptr;
}
void GameBattleLockStep::BuyComputerReinforcements() { QAI::CPlayerManager::BuyComputerReinforcements(); }
int32_t GameBattleLockStep::LocalArmy() {
    return QAI::CPlayerManager::GetPlayerGroupArmy(QAI::CPlayerManager::GetLocalPlayerIndex());
}
// Stays (0, 0, 0) when no player holds the side, so the result is not sure to have a length. The
// manager fills x and z only; y is 0 in every case.
Vec3 GameBattleLockStep::FrontDirection(int32_t side) {
    float dx = 0.0f, dz = 0.0f;
    const int player = QAI::CPlayerManager::FindPlayerBySide(side);
    if (player >= 0) QAI::CPlayerManager::GetPlayerFrontDirection(player, dx, dz);
    return {dx, 0.0f, dz};
}
void GameBattleLockStep::GroupIdle(int32_t group) { QAI::CPlayerManager::NotifyGroupIdle(group); }
void GameBattleLockStep::InitMapManager() { QAI::CMapManager::InitForBattle(); }
void GameBattleLockStep::CreateGrid(int32_t width, int32_t height) { QAI::CMapManager::CreateGrid(width, height); }
void GameBattleLockStep::ImportControlLocations() { QAI::CMapManager::ImportControlLocations(); }
void GameBattleLockStep::ImportVictoryLocations() { QAI::CMapManager::ImportVictoryLocations(); }
void GameBattleLockStep::ComputeCellCorners() { QAI::CMapManager::ComputeCellCorners(); }
void GameBattleLockStep::BuildFrontLines() { QAI::CMapManager::BuildFrontLines(); }
void GameBattleLockStep::ShutdownMapManager() { QAI::CMapManager::Shutdown(); }
int32_t GameBattleLockStep::CellOwner(int32_t x, int32_t z) { return QAI::CMapManager::GetCellOwner(x, z); }
// Both turn queries give 0 while there is no net manager, so a 0 does not prove that a session is
// at its first turn.
int64_t GameBattleLockStep::CurrentTurn() { return TheNetManager ? TheNetManager->GetCurrentTurn() : 0; }
int64_t GameBattleLockStep::NextFrameTurn() { return TheNetManager ? TheNetManager->GetNextFrameTurn() : 0; }
bool GameBattleLockStep::NetworkGame() { return dp_is_network_game(); }
