// Least computer player the shell needs: nothing updates; the local side is 0.
#include "ai/player_manager.h"

void QAI::CMapManager::Update() {}
void QAI::CPlayerManager::Update() {}
int QAI::CPlayerManager::GetLocalSide() { return 0; }
