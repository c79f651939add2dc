// The data bases and the options record, loaded and released together.
#include "battle/game_data.h"

#include "battle/data_bases.h"
#include "battle/options.h"
#include "battlefield/data_base.h"

int init_game_data() {
    create_data_base_tables();
    load_data_bases();
    delete TheOptions;
    TheOptions = new QV_AI::AIOptionsC;
    TheOptions->Load();
    return 1;
}

void release_game_data() {
    free_data_base_tables();
    if (TheOptions) TheOptions->Save();
    delete TheOptions;
    TheOptions = nullptr;
}
