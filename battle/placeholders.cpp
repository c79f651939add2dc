// Least battle management the shell needs: no battle ever exists; game data is a default options record.
#include "battle/options.h"
#include "battle/scenario.h"

scenario* TheScenario = nullptr;
uint8_t BattleScene = 0;
QV_AI::AIOptionsC* TheOptions = nullptr;

void scenario::update_group_status() {}
void scenario::update_ai() {}

void destroy_battle() { BattleScene = 0; }

int init_game_data() {
    delete TheOptions;
    TheOptions = new QV_AI::AIOptionsC;
    return 1;
}

void release_game_data() {
    delete TheOptions;
    TheOptions = nullptr;
}
