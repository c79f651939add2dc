// The computer player's map of the battlefield.
#include "ai/player_manager.h"

void QAI::CMapManager::Update() {
    // stand-in: the computer player keeps no map yet.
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
