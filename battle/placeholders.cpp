// Least battle management the shell needs: no battle ever exists; game data loads the data bases and makes a default options record (no file).
#include "battle/options.h"
#include "battle/data_bases.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "core/texture.h"

scenario* TheScenario = nullptr;
uint8_t BattleScene = 0;
QV_AI::AIOptionsC* TheOptions = nullptr;

void scenario::update_group_status() {}
void scenario::update_ai() {}

void destroy_battle() { BattleScene = 0; }

int init_game_data() {
    create_data_base_tables();
    load_data_bases();
    delete TheOptions;
    TheOptions = new QV_AI::AIOptionsC;
    QV_Util::Texture::SetLowResolution(TheOptions->texture_detail == 0);
    return 1;
}

void release_game_data() {
    free_data_base_tables();
    delete TheOptions;
    TheOptions = nullptr;
    QV_Util::Texture::SetLowResolution(false);
}
