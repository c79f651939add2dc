// The computer player's players and the local side.
#include "ai/player_manager.h"

void QAI::CPlayerManager::Update() {
    // stand-in: no computer players exist, so none thinks.
}

int QAI::CPlayerManager::GetLocalSide() {
    // stand-in: no players exist; the local player is on side 0.
    return 0;
}
