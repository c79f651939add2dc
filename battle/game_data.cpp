// The data bases and the options record, loaded and released together.
#include "battle/game_data.h"

#include <cstdlib>
#include <type_traits>

#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/texture.h"
#include "environment/texture_cache.h"
#include "simulation/battle_messages.h"
#include "simulation/unit_behaviour_tables.h"

namespace {
// Nothing writes most of the table: zeroed pages from calloc cost memory
// only once written.
static_assert(std::is_trivially_copyable_v<fire_effect_entry> && std::is_trivially_destructible_v<fire_effect_entry>);

void free_fire_effect_table() {
    std::free(FireEffectTable);
    FireEffectTable = nullptr;
}
}  // namespace

int init_game_data() {
    free_fire_effect_table();
    create_data_base_tables();
    FireEffectTable = static_cast<fire_effect_entry*>(std::calloc(FireEffectEntries, sizeof(fire_effect_entry)));
    LockStep().LoadTurnAnimDurations();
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
    free_fire_effect_table();
    if (TheOptions) {
        TheOptions->Save();
        TheOptions->Release();
        TheOptions = nullptr;
    }
    QV_Util::Texture::SetLowResolution(false);
}
