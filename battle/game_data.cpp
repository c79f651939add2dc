// The data bases and the options record, loaded and released together.
#include "battle/game_data.h"

#include "battle/data_bases.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/texture.h"
#include "environment/texture_cache.h"
#include "simulation/battle_messages.h"

int init_game_data() {
    create_data_base_tables();
    load_data_bases();
    load_battle_message_texts();
    if (TheOptions) TheOptions->Release();
    TheOptions = new QV_AI::AIOptionsC;
    TheOptions->AddRef();
    TheOptions->SetDefaults();
    TheOptions->Load();
    // Both texture caches follow the detail setting.
    QV_Util::Texture::SetLowResolution(TheOptions->texture_detail == 0);
    TextureManager::SetQuality(TheOptions->texture_detail);
    return 1;
}

void release_game_data() {
    free_data_base_tables();
    if (TheOptions) {
        TheOptions->Save();
        TheOptions->Release();
        TheOptions = nullptr;
    }
    QV_Util::Texture::SetLowResolution(false);
}
