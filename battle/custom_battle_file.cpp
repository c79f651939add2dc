// Custom battle files.
#include "battle/custom_battle_file.h"

#include <algorithm>
#include <cstdio>

#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/victory_flags.h"
#include "environment/parser.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/unit_behaviour_tables.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {
constexpr const char* kFolder = "game\\save\\custombattles\\";
// Marks the file as one of ours; nothing compares it.
constexpr int kFileCheck = 0x5143;
std::vector<battle_force_entry> g_forces;
int32_t g_weather = 0;
}  // namespace

void set_battle_forces(const std::vector<battle_force_entry>& forces) { g_forces = forces; }
void set_battle_weather(int32_t weather) { g_weather = weather; }

void reset_battle_settings() {
    scenario* s = TheScenario;
    if (!s) return;
    s->cycle_level = 2;
    s->cycle_unit = -2;
    s->cycle_team = -2;
    s->cycle_group = 0;
    s->team_count = s->group_count = s->unit_count = s->weapon_slot_count = s->vehicle_count = 0;
    s->side_count = 2;
    s->reserved[0] = 2;
    s->reserved[1] = 0;
    s->first_group = nullptr;
    s->first_team = nullptr;
    s->first_unit = nullptr;
    ++UnitSideChanges;
    const float heights[4] = {0.67f, 1.5f, 2.0f, 3.0f};
    std::copy(std::begin(heights), std::end(heights), s->posture_heights);
}

bool read_map_size_raw(const std::string& section, int32_t& width, int32_t& height) {
    constexpr int32_t kUnread = 360;
    width = height = kUnread;
    ParserClass parser;
    const QV_Util::String key(section.c_str());
    if (!parser.ParseFile(QV_Util::String("data\\MapSize.txt")) || !parser.FindKey(key)) return false;
    parser.SetKey(key);
    bool both = true;
    auto read = [&parser, &both](const char* name, int32_t& out) {
        const ParserValue* v = parser.GetValue(QV_Util::String(name));
        if (v && v->whole && v->integer > 0)
            out = v->integer;
        else
            both = false;
    };
    read("SIZE_X", width);
    read("SIZE_Z", height);
    return both;
}

bool read_map_size(const std::string& section, int32_t& width, int32_t& height) {
    const bool found = read_map_size_raw(section, width, height);
    width /= 10;
    height /= 10;
    return found;
}

bool build_battle_forces() {
    // stand-in: no battle file, save game or "default.ext" is read; the forces come from set_battle_forces.
    BattleSeam().BuyComputerReinforcements();
    BattleDisplay().SetSkinSelection(true);
    clear_battle_tables();
    BattleSeam().InitMapManager();
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (campaign && !campaign->GetWorldFileLower().empty()) {
        const std::string& file = campaign->GetWorldFileLower();
        int32_t width = 0, height = 0;
        read_map_size(file.substr(0, file.rfind('.')), width, height);
        BattleSeam().CreateGrid(width, height);
    }
    if (TheScenario) {
        TheScenario->weather = g_weather;
        for (const battle_force_entry& entry : g_forces) {
            const int32_t n = TheScenario->new_group();
            // A full table builds no further group.
            if (n < 0) break;
            full_group* group = group_table[n];
            group->reset_links();
            group->owning_player = entry.player;
            group->side = entry.side;
            const float d = 50.0f + 6.0f * static_cast<float>(n + 1);
            group->start_position = entry.has_point ? entry.point : Vec3{d, d, 100.0f};
            group->build_from_data_base(entry.group_type_code, nullptr);
        }
    }
    BattleSeam().ImportControlLocations();
    BattleSeam().ImportVictoryLocations();
    if (TheVictoryFlags) TheVictoryFlags->ReadLocations();
    if (TheOptions) FireModifier = static_cast<float>(TheOptions->fire_modifier_level - 6);
    return true;
}

bool write_custom_battle_file(const std::string& name) {
    if (!win::IsPlainFileName(name) || !win::CreateFolder(kFolder)) return false;
    int groups = TheScenario ? TheScenario->group_count : 0;
    int teams = TheScenario ? TheScenario->team_count : 0;
    int units = TheScenario ? TheScenario->unit_count : 0;
    return win::WriteFileSafely(std::string(kFolder) + name + ".scn", [&](FILE* f) {
        auto line = [f](const char* text) { std::fprintf(f, "%s \n", text); };
        auto number = [f](const char* key, int value) { std::fprintf(f, "%s = %d \n", key, value); };
        line("[General]");
        number("OWANLOAD", 1);
        number("VERSION", 1);
        number("NUMGROUPS", groups);
        number("NUMTEAMS", teams);
        number("NUMUNITS", units);
        line("");
        line("[Environment]");
        line("WORLDFILE = \"models\\noon.wld\"");
        line("");
        line("[END_STUFF]");
        for (const char* fixed : {"NUM_ENEMY_ARRAY_LOOPS = 2", "WHICH_SIDE_0 = 0", "FIRST_ENEMY_SLOT_0 = 0",
                                  "THE_ENEMY_0 = 1", "WHICH_SIDE_1 = 1", "FIRST_ENEMY_SLOT_1 = 0", "THE_ENEMY_1 = 0"})
            line(fixed);
        line("");
        line("[END]");
        number("FILECHECK", kFileCheck);
        return std::ferror(f) == 0;
    });
}
