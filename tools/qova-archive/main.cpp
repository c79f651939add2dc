// qova-archive dump FILE: reads an archive file ("options.sav", a save game)
// and prints each object as its class name and quoted object name, then one
// field a line, indented, under the name the game's readers use. A class the
// tool does not know prints its name alone.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include "battle/options.h"
#include "core/archive.h"
#include "core/object.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"

namespace {

using QV_Util::String;

template <typename T>
void Field(const char* name, const T& value) {
    if constexpr (std::is_same_v<T, String>)
        std::printf("  %s \"%s\"\n", name, value.GetNarrow());
    else if constexpr (std::is_floating_point_v<T>)
        std::printf("  %s %g\n", name, static_cast<double>(value));
    else
        std::printf("  %s %lld\n", name, static_cast<long long>(value));
}

// The block both classes write alike.
template <class T>
void SidesAndRealism(const T& o) {
    Field("side", o.side);
    Field("handicap[0]", o.handicap[0]);
    Field("handicap[1]", o.handicap[1]);
    Field("time_limit", o.time_limit);
    Field("no_morale", o.no_morale);
    Field("fixed_qualities", o.fixed_qualities);
    Field("enemy_always_visible", o.enemy_always_visible);
    Field("all_locations_win", o.all_locations_win);
}

void PrintOptions(const QV_Util::Object& object) {
    const auto& o = static_cast<const QV_AI::AIOptionsC&>(object);
    Field("version", o.version);
    Field("player_name", o.player_name);
    Field("host_address", o.host_address);
    Field("draw_distance", o.draw_distance);
    Field("texture_detail", o.texture_detail);
    Field("trees", o.trees);
    Field("unit_marks", o.unit_marks);
    Field("casualty_decals", o.casualty_decals);
    Field("weather_effects", o.weather_effects);
    Field("group_rings", o.group_rings);
    Field("jump_map", o.jump_map);
    Field("orders_menu", o.orders_menu);
    Field("camera_min_height", o.camera_min_height);
    Field("camera_max_height", o.camera_max_height);
    Field("update_while_paused", o.update_while_paused);
    Field("auto_pause", o.auto_pause);
    Field("auto_pause_interval", o.auto_pause_interval);
    Field("fire_modifier_level", o.fire_modifier_level);
    Field("game_speed", o.game_speed);
    Field("music", o.music);
    Field("unit_voices", o.unit_voices);
    Field("ambience", o.ambience);
    Field("german_voices", o.german_voices);
    Field("french_voices", o.french_voices);
    SidesAndRealism(o);
    Field("air_delay", o.air_delay);
    Field("artillery_delay", o.artillery_delay);
    Field("naval_delay", o.naval_delay);
}

void PrintScenarioOptions(const QV_Util::Object& object) {
    const auto& s = static_cast<const _ScenarioOptionsStreamer&>(object);
    SidesAndRealism(s);
    Field("game_mode", s.game_mode);
    Field("fire_modifier_level", s.fire_modifier_level);
    Field("game_speed", s.game_speed);
    Field("scenario_name", s.scenario_name);
    Field("chosen_entry", s.chosen_entry);
    Field("save_name", s.save_name);
    Field("air_delay", s.air_delay);
    Field("artillery_delay", s.artillery_delay);
    Field("naval_delay", s.naval_delay);
}

void PrintSelectList(const QV_Util::Object& object) {
    const auto& list = static_cast<const QV_AI::SelectList&>(object);
    std::printf("  groups");
    for (int32_t i = 0; i < list.GetCount(); ++i) std::printf(" %d", list.GetAt(i));
    std::printf("\n");
    Field("primary_group", list.GetPrimaryIndex());
    Field("selected_soldier", list.GetSelectedIndex());
}

void PrintSoldier(const QV_Util::Object& object) {
    const auto& u = static_cast<const soldier&>(object);
    Field("archive_format", u.archive_format);
    Field("unit_code", u.facts.unit_code);
    Field("group", u.group);
    std::printf("  name \"%s\"\n", u.facts.name);
    Field("rank", u.facts.rank);
    Field("skill", u.facts.skill);
    Field("experience", u.facts.experience);
    Field("marksmanship", u.facts.marksmanship);
    Field("skill_11", u.facts.skill_11);
    Field("skill_12", u.facts.skill_12);
    Field("close_combat_skill", u.facts.close_combat_skill);
    Field("weapon_handling", u.facts.weapon_handling);
    std::printf("  statistics");
    for (int32_t v : u.facts.statistics) std::printf(" %d", v);
    std::printf("\n  results");
    for (int32_t v : u.facts.results) std::printf(" %d", v);
    std::printf("\n");
}

struct Printer {
    const QV_Util::ClassInfo& info;
    void (*print)(const QV_Util::Object&);
};

const Printer kPrinters[] = {
    {QV_AI::AIOptionsC::StaticClassInfo(), PrintOptions},
    {_ScenarioOptionsStreamer::StaticClassInfo(), PrintScenarioOptions},
    {QV_AI::SelectList::StaticClassInfo(), PrintSelectList},
    {soldier::StaticClassInfo(), PrintSoldier},
};

void Print(const QV_Util::Object& object) {
    std::printf("%s \"%s\"\n", object.GetClassInfo()->GetClassName().GetNarrow(), object.GetName().GetNarrow());
    for (const Printer& printer : kPrinters) {
        if (object.GetClassInfo() == &printer.info) {
            printer.print(object);
            return;
        }
    }
}

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "qova-archive: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "dump") return Fail("usage: qova-archive dump FILE", 2);
    // The game resolves relative paths from its installation folder; a file
    // named to the tool is taken from the working folder.
    std::error_code error;
    const std::string path = std::filesystem::absolute(argv[2], error).string();
    QV_Util::Archive archive;
    if (error || !archive.ReadFile(path.c_str())) return Fail(std::string("cannot read ") + argv[2], 1);
    for (int32_t i = 0; i < archive.GetCount(); ++i) Print(*archive.GetObject(static_cast<uint32_t>(i)));
    return 0;
}
