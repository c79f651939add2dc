// The computer player's map of the battlefield.
#include "ai/player_manager.h"

void QAI::CMapManager::Update() {
    // stand-in: the computer player keeps no map yet.
}
