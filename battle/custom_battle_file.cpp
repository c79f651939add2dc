// Custom battle files.
#include "battle/custom_battle_file.h"

#include <algorithm>
#include <cstdio>

#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/group_list.h"
#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/victory_flags.h"
#include "environment/parser.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/unit_behaviour_tables.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {
constexpr const char* kFolder = "game\\save\\custombattles\\";
// Marks the file as one of ours; nothing compares it.
constexpr int kFileCheck = 0x5143;
constexpr const char* kDefaultFile = "game\\battles\\default.ext";
// Beyond the extent of the kit's world a map size is not believed.
constexpr int32_t kMostMapSize = 3000;
std::vector<battle_force_entry> g_forces;
int32_t g_weather = 0;
char g_console_lines[ConsoleLineCapacity][ConsoleLineBytes] = {};
int32_t g_console_count = 0;
bool g_console_full_noted = false;

// A new group of the battle for the player and side, at the point given or
// else at (50 + 6(n + 1), 50 + 6(n + 1), 100) for the group's index n,
// built from its type code and the saved group's state (null none); false
// when the battle's group table is full.
bool add_group(int32_t player, int32_t side, int32_t type_code, const full_group* saved, const Vec3* point) {
    const int32_t n = TheScenario->new_group();
    if (n < 0) return false;
    full_group* group = group_table[n];
    group->reset_links();
    group->owning_player = player;
    group->side = side;
    const float d = 50.0f + 6.0f * static_cast<float>(n + 1);
    group->start_position = point ? *point : Vec3{d, d, 100.0f};
    group->build_from_data_base(type_code, saved);
    return true;
}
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
        if (v && v->whole && v->integer > 0 && v->integer <= kMostMapSize)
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

namespace {

// The groups set up in memory, in order; each has its start point or the
// next one of the line.
void build_set_forces() {
    for (const battle_force_entry& entry : g_forces)
        if (!add_group(entry.player, entry.side, entry.group_type_code, nullptr, entry.has_point ? &entry.point : nullptr))
            break;
}

// One group of every counted entry of every player's force list, in player
// and entry order; each takes the state of the first saved group of its
// type code, which is then released.
void build_listed_forces(full_group*& saved) {
    const int32_t players = LockStep().PlayerCount();
    for (int32_t player = 0; player < players; ++player) {
        const QAI::GroupList* list = LockStep().PlayerForceList(player);
        if (!list) continue;
        const int32_t side = LockStep().PlayerSide(player);
        for (int32_t e = 0; e < list->GetNumEntries(); ++e) {
            const QAI::GroupListEntry& entry = list->GetEntry(e);
            const int32_t code = GroupTypeTable::GetId(entry.type);
            for (int32_t k = 0; k < entry.count; ++k) {
                full_group* kept = unlink_group_by_type(saved, code);
                const bool added = add_group(player, side, code, kept, nullptr);
                release_saved_groups(kept);
                if (!added) return;
            }
        }
    }
}

void add_console_line(const QV_Util::String& text) {
    if (g_console_count >= ConsoleLineCapacity) {
        if (!g_console_full_noted)
            win::DebugOutput("default.ext: more than 23 console lines; the rest are dropped.\n");
        g_console_full_noted = true;
        return;
    }
    std::snprintf(g_console_lines[g_console_count++], ConsoleLineBytes, "%s", text.GetNarrow());
}

// "game\\battles\\default.ext": the enemy table's pairs and the console
// lines. A pair writes its entry only when all three keys are there and
// the side and slot lie inside the table.
void read_default_file() {
    EnemyTable[0][0] = 1;
    EnemyTable[1][0] = 0;
    g_console_count = 0;
    g_console_full_noted = false;
    ParserClass parser;
    if (!parser.ParseFile(QV_Util::String(kDefaultFile))) return;
    auto value = [&parser](const std::string& name) { return parser.GetValue(QV_Util::String(name.c_str())); };
    parser.SetKey(QV_Util::String("General"));
    value("OWANLOAD");
    value("VERSION");
    parser.SetKey(QV_Util::String("END_STUFF"));
    value("NUM_ENEMY_ARRAY_LOOPS");
    for (int k = 0; k < 2; ++k) {
        const ParserValue* side = value("WHICH_SIDE_" + std::to_string(k));
        const ParserValue* slot = value("FIRST_ENEMY_SLOT_" + std::to_string(k));
        const ParserValue* enemy = value("THE_ENEMY_" + std::to_string(k));
        if (!side || !slot || !enemy || side->integer < 0 || side->integer > 1 || slot->integer < 0 ||
            slot->integer >= EnemySlots)
            continue;
        EnemyTable[side->integer][slot->integer] = enemy->integer;
    }
    for (int k = 0; k < 100; ++k) {
        const ParserValue* line = value("CONSOLE" + std::to_string(k));
        if (!line) break;
        add_console_line(line->text);
    }
    parser.SetKey(QV_Util::String("END"));
    value("FILECHECK");
}

}  // namespace

int32_t console_line_count() { return g_console_count; }

const char* console_line(int32_t index) {
    return index >= 0 && index < g_console_count ? g_console_lines[index] : "";
}

bool build_battle_forces() {
    LockStep().BuyComputerReinforcements();
    clear_battle_tables();
    LockStep().InitMapManager();
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (campaign && !campaign->GetWorldFileLower().empty()) {
        const std::string& file = campaign->GetWorldFileLower();
        int32_t width = 0, height = 0;
        read_map_size(file.substr(0, file.rfind('.')), width, height);
        LockStep().CreateGrid(width, height);
    }
    // A battle made in memory has no file of its own.
    const bool from_file = campaign && !campaign->GetBattleFileName().Empty();
    ParserClass parser;
    if (from_file) parser.ParseFile(campaign->GetBattleFileName());
    if (TheScenario && !from_file) TheScenario->weather = g_weather;
    // The sight cost outlives the battle that set it: each battle starts
    // from a fresh game's value, and its file's weather sets its own.
    SightCostPerCell = 0;
    if (TheScenario) TheScenario->read_misc_section(parser);
    // An operation that goes on brings its surviving groups along.
    full_group* saved = nullptr;
    if (from_file && !campaign->IsOperationAtStart() && TheOptions)
        saved = read_survivors_file(TheOptions->GetSavePath());
    if (TheScenario) {
        if (from_file)
            build_listed_forces(saved);
        else
            build_set_forces();
    }
    release_saved_groups(saved);
    LockStep().ImportControlLocations();
    LockStep().ImportVictoryLocations();
    if (TheVictoryFlags) TheVictoryFlags->ReadLocations();
    if (TheScenario) {
        TheScenario->read_links_section(parser);
        TheScenario->read_support_section(parser);
    }
    parser.Clear();
    // Display only: the men take their models at their first tick.
    BattleDisplay().SetSkinSelection(true);
    read_default_file();
    if (TheOptions) FireModifier = static_cast<float>(TheOptions->fire_modifier_level - 6);
    return true;
}

bool write_custom_battle_file(const std::string& name) {
    if (!win::IsPlainFileName(name)) return false;
    const std::string path = std::string(kFolder) + name + ".scn";
    // Said in the log, as a data file that does not open is: a box would
    // hold the game's loop.
    const auto unable = [&path] {
        win::DebugOutput("Unable to open " + path + "\n");
        return false;
    };
    if (!win::CreateFolder(kFolder)) return unable();
    int groups = TheScenario ? TheScenario->group_count : 0;
    int teams = TheScenario ? TheScenario->team_count : 0;
    int units = TheScenario ? TheScenario->unit_count : 0;
    const bool written = win::WriteFileSafely(path, [&](FILE* f) {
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
    return written || unable();
}
