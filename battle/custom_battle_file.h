#pragma once
// Custom battle files: the battle set-up written as a key/value text file
// in "game\\save\\custombattles\\", in the sections "default.ext" uses;
// and building a battle's forces.
//
// A battle read from a file (the current campaign's battle names one) takes
// its groups from the players' force lists, and an operation that goes on
// the state of its surviving groups from the save game. A battle made in
// memory (the scripted battles and tests) takes the groups and weather of
// set_battle_forces and set_battle_weather.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/geometry.h"

// One group of a scripted battle's forces as its caller sets them up before
// create_battle: the owning player, its side, its group type code and,
// when given, its start point.
struct battle_force_entry {
    int32_t player = 0;
    int32_t side = 0;
    int32_t group_type_code = -1;
    bool has_point = false;
    Vec3 point = {0, 0, 0};
};
// The set-up the next battle builds; it stays until replaced.
void set_battle_forces(const std::vector<battle_force_entry>& forces);
// The weather value (0-5) the next battle's scenario takes with its
// forces; it stays until replaced.
void set_battle_weather(int32_t weather);

// The battle container's per-battle values back to their start: cycling
// level 2 with cursors -2, -2, 0, the counts 0, side count 2, the reserved
// words 2 and 0, the chains empty, the posture heights.
void reset_battle_settings();
// Groups, teams and units of both sides; the battle file's sections; the
// flags' locations; "game\\battles\\default.ext" (the enemy table and the
// console lines); the fire modifier from the options. Returns true.
bool build_battle_forces();

// The console lines of "default.ext", emptied at every battle build: at
// most 23, each cut to 79 characters. The screens that set a battle up run
// them through the console as lines from a data file.
constexpr int32_t ConsoleLineCapacity = 23;
constexpr int32_t ConsoleLineBytes = 80;
int32_t console_line_count();
// "" for an index outside the table.
const char* console_line(int32_t index);

// The battle map's size of a world from "data\\MapSize.txt": the section
// named by the world file's name in lower case without extension, its
// "SIZE_X" and "SIZE_Z" in world units. 360 stands for a value that cannot
// be read (the file, the section or the key missing, not a whole number,
// 0 or below, or above 3000, the extent of the kit's world); true only when
// both were read. read_map_size divides
// both by 10: the ownership grid's cells.
bool read_map_size_raw(const std::string& section, int32_t& width, int32_t& height);
bool read_map_size(const std::string& section, int32_t& width, int32_t& height);

// Writes "game\\save\\custombattles\\<name>.scn" with the running battle's
// group, team and unit counts and the fixed enemy table. False when the
// name is not a plain file name, or when the file cannot be written (then
// logged "Unable to open <path>", the earlier file kept).
bool write_custom_battle_file(const std::string& name);
