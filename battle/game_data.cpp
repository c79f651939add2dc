// The data bases and the options record, loaded and released together.
#include "battle/game_data.h"

#include <new>
#include <string>
#include <type_traits>

#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/texture.h"
#include "environment/texture_cache.h"
#include "simulation/battle_messages.h"
#include "simulation/unit_behaviour_tables.h"
#include "win/debug.h"
#include "win/instance_lock.h"
#include "win/memory.h"

namespace {
// Nothing writes most of the table: its own zeroed pages cost memory only
// once written, and zeros are its entries' defaults.
static_assert(std::is_trivially_copyable_v<fire_effect_entry> && std::is_trivially_destructible_v<fire_effect_entry>);
win::ZeroedPages fire_effect_pages;

void free_fire_effect_table() {
    FireEffectTable = nullptr;
    fire_effect_pages = win::ZeroedPages();
}

void make_fire_effect_table() {
    fire_effect_pages = win::ZeroedPages(size_t(FireEffectEntries) * sizeof(fire_effect_entry));
    if (!fire_effect_pages) throw std::bad_alloc();
    FireEffectTable = static_cast<fire_effect_entry*>(fire_effect_pages.Data());
}
}  // namespace

int init_game_data() {
    free_fire_effect_table();
    create_data_base_tables();
    make_fire_effect_table();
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
        std::string why;
        if (!TheOptions->Save(&why) && !win::AnotherGameHoldsInstallation())
            win::DebugOutput("Unable to save options.sav: " + why + ".\n");
        TheOptions->Release();
        TheOptions = nullptr;
    }
    QV_Util::Texture::SetLowResolution(false);
}
