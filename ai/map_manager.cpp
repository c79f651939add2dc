// The computer player's map of the battlefield.
#include "ai/player_manager.h"

void QAI::CMapManager::Update() {
    // stand-in: the computer player keeps no map yet.
}

int QAI::CMapManager::GetCellOwner(int, int) {
    // stand-in: the computer player keeps no ownership map, so no square is owned.
    return 2;
}
