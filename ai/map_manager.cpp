// The computer player's map of the battlefield.
#include "ai/player_manager.h"

void QAI::CMapManager::Update() {
    // stand-in: the computer player keeps no map yet.
}

int QAI::CMapManager::GetCellOwner(int, int) {
    // stand-in: the computer player keeps no ownership map, so no square is owned.
    return 2;
}

void QAI::CMapManager::Init() {
    // stand-in: the computer player keeps no map yet.
}

void QAI::CMapManager::CreateGrid(int, int) {
    // stand-in: the computer player keeps no map yet.
}

void QAI::CMapManager::ComputeCellCorners() {
    // stand-in: the computer player keeps no map yet.
}

void QAI::CMapManager::BuildFrontLines() {
    // stand-in: the computer player keeps no map yet.
}

void QAI::CMapManager::Shutdown() {
    // stand-in: the computer player keeps no map yet.
}
