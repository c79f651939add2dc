#pragma once
// Scripted battles: a battle's set-up and its timed orders in the game's
// key/value format, for headless runs (tools/qova-battle, whose SCRIPT.md
// describes the file) and the game's QOVA_BATTLE switch.
//
// A script comes from outside: every value is checked before anything is
// built. The group types must be in the loaded data bases, so read a
// script after the data bases are loaded.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/geometry.h"

// Order classes, as the script names them.
enum class script_order_class : int32_t { move, defend, attack_location, attack_group, support };

struct battle_script_group {
    int32_t side = 0;
    int32_t player = 0;
    int32_t type_code = -1;
    float x = 0;
    float z = 0;
};

// A control location: a cell of the ownership grid (10-unit cells) and the
// side whose territory it makes.
struct battle_script_control {
    int32_t side = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// A victory location: its cell, the side it scores for (2 either) and its
// points.
struct battle_script_victory {
    int32_t x = 0;
    int32_t y = 0;
    int32_t control = 2;
    int32_t points = 0;
};

struct battle_script_order {
    int32_t turn = 0;
    int32_t player = 0;
    std::vector<int32_t> groups;  // script group numbers, which are the group slots
    int32_t primary = -1;
    script_order_class order_class = script_order_class::move;
    int32_t mode = 0;
    uint8_t append = 0;
    Vec3 point = {0, 0, 0};
    int32_t target_group = -1;
};

struct battle_script {
    std::string world;  // a plain file name in "models\\world\\"
    // Set: the battle of this file ("game\\battles\\<name>.btl") is played,
    // with its world, locations and the players' groups; world, controls,
    // victories and groups are then empty.
    std::string battle_file;
    uint32_t seed = 1;
    int32_t ms_per_turn = 67;
    Vec3 front[2] = {{0, 0, 1}, {0, 0, -1}};  // toward the enemy, x and z
    int32_t local_side = 0;
    int32_t weather = 0;  // the scenario's, 0-5
    int32_t time_limit = -1;  // the battle's time limit in ms of game clock, -1 none
    std::string player_names[2];  // empty: the setup's names
    // The players the computer plays, a bit each; -1: the session's rule
    // (and no player plans, as the battle opens already begun).
    int32_t computer_players = -1;
    // Set: the battle opens in deployment, as the in-battle screen opens
    // it, and starts this many turns later; -1: it opens begun.
    int32_t start_turn = -1;
    // The support calls of each side's player, kinds 0-8 (a battle file
    // brings its own).
    int32_t support[2][9] = {};
    std::vector<battle_script_control> controls;
    std::vector<battle_script_victory> victories;
    std::vector<battle_script_group> groups;
    std::vector<battle_script_order> orders;  // turns ascending
};

// Limits the script's forces must keep: the battle's tables.
constexpr int32_t ScriptMaxRecords = 280;
constexpr int32_t ScriptMaxWeaponSlots = 2000;
// Weapon-slot records a man and a vehicle can take at most.
constexpr int32_t ScriptSlotsPerMan = 3;
constexpr int32_t ScriptSlotsPerVehicle = 8;
// Locations a script may give, and the cell coordinates they may name.
constexpr int32_t ScriptMaxLocations = 100;
constexpr int32_t ScriptMaxCell = 10000;
constexpr int32_t ScriptMaxPoints = 1000;
constexpr int32_t ScriptMaxStartTurn = 100000;

// Reads and checks the file at a real or game path. False with a one-line
// error (and `out` unspecified) on any fault.
bool read_battle_script(const std::string& path, battle_script& out, std::string& error);
// The world's game path, "models\\world\\<name>" (a script without a
// battle file).
std::string battle_script_world_path(const battle_script& script);
