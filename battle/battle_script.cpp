// The scripted battle file: reading and checking.
#include "battle/battle_script.h"

#include <cmath>
#include <cstdlib>

#include "battlefield/data_base.h"
#include "environment/parser.h"
#include "win/paths.h"

namespace {

// Bounds the ORDERS count, and with it the loop that appends one order per section.
constexpr int32_t MaxOrders = 100000;
// As many as the game's name field takes.
constexpr size_t MaxPlayerName = 40;
constexpr int32_t MaxTurn = 100000000;
// Farther than any map reaches; keeps sums of coordinates finite.
constexpr float MaxCoordinate = 1.0e6f;

// Positions of a group type record, as the group builder reads them.
constexpr int GroupMemberCodes = 165;
constexpr int GroupVehicleId = 178;
// The entries fill positions 165 to 176 of the record, just before the vehicle id at 178.
constexpr int MemberEntries = 12;
// Highest team number a member code may carry; it also sizes the team_used array in count_group,
// which is indexed by that number.
constexpr int MaxTeamNumber = 8;

// Wraps the parser with the selected section's name and the first error. Each getter returns false
// on failure, after recording why and without touching its output, so the readers below chain them
// with || and stop at the first fault.
struct Reader {
    ParserClass parser;
    std::string key;
    std::string error;

    // Only the first error is kept, prefixed with the section, as in "[Battle] SEED missing". It
    // returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& text) {
        if (error.empty()) error = (key.empty() ? "" : "[" + key + "] ") + text;
        return false;
    }
    bool select(const std::string& name) {
        // The name is stored before the lookup so that the error for a missing section names that
        // section and not the one before it.
        key = name;
        if (!parser.FindKey(QV_Util::String(name.c_str()))) return fail("missing");
        parser.SetKey(QV_Util::String(name.c_str()));
        return true;
    }
    // For required keys only. Probing an optional key this way would record an error, and fail
    // would then keep it in place of a later, real one; optional keys are probed with
    // parser.GetValue.
    ParserValue* value(const char* name) {
        ParserValue* v = parser.GetValue(QV_Util::String(name));
        if (!v) fail(std::string(name) + " missing");
        return v;
    }
    // Both bounds are inclusive.
    bool whole(const char* name, int32_t low, int32_t high, int32_t& out) {
        ParserValue* v = value(name);
        if (!v) return false;
        if (!v->whole || v->integer < low || v->integer > high)
            return fail(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        out = v->integer;
        return true;
    }
    bool real(const char* name, float& out) {
        ParserValue* v = value(name);
        if (!v) return false;
        // The finiteness test is needed beside the size test, because comparing a NaN gives false
        // and would let it through.
        if (!std::isfinite(v->real) || std::fabs(v->real) > MaxCoordinate)
            return fail(std::string(name) + " must be a finite number");
        out = v->real;
        return true;
    }
    bool vector(const char* name, Vec3& out) {
        ParserValue* v = value(name);
        if (!v) return false;
        for (float c : v->vector)
            if (!std::isfinite(c) || std::fabs(c) > MaxCoordinate) return fail(std::string(name) + " must be finite");
        out = {v->vector[0], v->vector[1], v->vector[2]};
        return true;
    }
    bool text(const char* name, std::string& out) {
        ParserValue* v = value(name);
        if (!v) return false;
        out = v->text.GetNarrow();
        return true;
    }
};

// "0 3 4": numbers, each below the count, no repeats.
bool parse_group_list(const std::string& text, int32_t group_count, std::vector<int32_t>& out) {
    // Spaces separate and digits start a number; anything else, a sign or comma included, fails.
    // With a count of 5, "0 3 4" gives {0, 3, 4}, while "0 5" and "3 3" fail. An empty or blank
    // text fails too. After a failure the list may hold the numbers read so far.
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (n < 0 || n >= group_count) return false;
        for (int32_t seen : out)
            if (seen == n) return false;
        out.push_back(int32_t(n));
        p = end;
    }
    return !out.empty();
}

// "1 0 0 0 2 0 0 1 0": nine counts of 0 to 9.
bool parse_support_counts(const std::string& text, int32_t (&out)[9]) {
    int32_t n = 0;
    for (const char* p = text.c_str(); *p; ++p) {
        if (*p == ' ') continue;
        // Looking one character ahead rejects "10", since every count is a single digit. On the
        // last character p[1] is the terminating zero, so the look stays inside the string. The n
        // == 9 test refuses a tenth count before it could be written past the array.
        if (*p < '0' || *p > '9' || n == 9 || (p[1] && p[1] != ' ')) return false;
        out[n++] = *p - '0';
    }
    return n == 9;
}

// Running totals over all groups of the script, compared with the record limits once the last
// group is read.
struct ForceCount {
    int32_t teams = 0, units = 0, vehicles = 0, slots = 0;
};

// What the group type makes: its teams, men and vehicle; false for a type
// the data bases lack or one that makes nobody.
bool count_group(int32_t type_code, ForceCount& total) {
    // Without a loaded group data base every type is refused, so the data bases must be loaded
    // before a script with its own groups is read.
    const int row = Group_data_base ? find_group_type(type_code) : -1;
    if (row < 0) return false;
    const GroupTypeRecord& r = Group_data_base->rows[row];
    bool team_used[MaxTeamNumber + 1] = {};
    int32_t men = 0;
    for (int k = 0; k < MemberEntries; ++k) {
        const int32_t e = r[GroupMemberCodes + k];
        // Both values mark an unused entry.
        if (e == -1 || e == 0) continue;
        // A member code packs the team number above the unit type: 300017 is team 3, type 17. The
        // team is checked before it indexes team_used.
        if (e < 0 || e / 100000 > MaxTeamNumber || find_unit_type(e % 100000) < 0) return false;
        // A team counts once, at its first member. The total is changed before later entries are
        // checked, so it is only meaningful when the function returns true.
        if (!team_used[e / 100000]) ++total.teams;
        team_used[e / 100000] = true;
        ++men;
    }
    if (men == 0) return false;
    const int32_t vehicles = r[GroupVehicleId] != 0 ? 1 : 0;
    if (vehicles && find_vehicle_type(r[GroupVehicleId]) < 0) return false;
    total.units += men + vehicles;
    total.vehicles += vehicles;
    total.slots += men * ScriptSlotsPerMan + vehicles * ScriptSlotsPerVehicle;
    return true;
}

bool present(Reader& in, const char* name) { return in.parser.GetValue(QV_Util::String(name)) != nullptr; }

// "game\\battles\\<plain name>.btl".
bool read_battle_file(Reader& in, battle_script& out) {
    // The size test comes first: it demands at least one character between folder and extension,
    // and keeps the subtraction below from wrapping. The comparisons are case-sensitive. The
    // remainder after the folder, such as "a.btl", must itself be a plain file name, so no further
    // folder can follow.
    if (!in.text("BATTLE_FILE", out.battle_file)) return false;
    const std::string folder = "game\\battles\\", extension = ".btl";
    const std::string& f = out.battle_file;
    const bool shaped = f.size() > folder.size() + extension.size() && f.compare(0, folder.size(), folder) == 0 &&
                        f.compare(f.size() - extension.size(), extension.size(), extension) == 0 &&
                        win::IsPlainFileName(f.substr(folder.size()));
    if (!shaped) return in.fail("BATTLE_FILE must name a plain file game\\battles\\<name>.btl");
    // These keys would give the battle a second source for what its file already holds, so they
    // are refused instead of ignored.
    for (const char* name : {"WORLD", "GROUPS", "CONTROLS", "VICTORY_LOCATIONS"})
        if (present(in, name)) return in.fail(std::string(name) + " goes without BATTLE_FILE (the file gives it)");
    return true;
}

// Reads the [Battle] section and hands back how many Group and Order sections follow. BATTLE_FILE
// decides between the two forms of script: a battle taken from a file, or one composed here from
// WORLD and its own sections.
bool read_header(Reader& in, battle_script& out, int32_t& groups, int32_t& orders) {
    if (!in.select("Battle")) return false;
    const bool from_file = present(in, "BATTLE_FILE");
    if (from_file && !read_battle_file(in, out)) return false;
    if (!from_file && !in.text("WORLD", out.world)) return false;
    if (!from_file && !win::IsPlainFileName(out.world)) return in.fail("WORLD must be a plain file name");
    int32_t seed = 0;
    if (!in.whole("SEED", 0, 0x7fffffff, seed)) return false;
    // The value was read as 0 to 0x7fffffff, so the cast loses nothing.
    out.seed = uint32_t(seed);
    if (!in.whole("MS_PER_TURN", 67, 100, out.ms_per_turn)) return false;
    // The range check above lets 68 to 99 through; only its two ends are accepted.
    if (out.ms_per_turn != 67 && out.ms_per_turn != 100) return in.fail("MS_PER_TURN must be 67 or 100");
    for (int side = 0; side < 2; ++side) {
        const std::string name = "FRONT_" + std::to_string(side);
        if (!in.vector(name.c_str(), out.front[side])) return false;
        // Only x and z count: (0, 5, 0) is refused.
        if (out.front[side].x == 0 && out.front[side].z == 0) return in.fail(name + " must have a direction");
    }
    if (!in.whole("LOCAL_SIDE", 0, 1, out.local_side)) return false;
    // The weather may be left out: clear.
    out.weather = 0;
    if (in.parser.GetValue(QV_Util::String("WEATHER")) && !in.whole("WEATHER", 0, 5, out.weather)) return false;
    // No limit unless one is named: a limit of 0 would end the battle at once.
    out.time_limit = -1;
    if (in.parser.GetValue(QV_Util::String("TIME_LIMIT")) && !in.whole("TIME_LIMIT", -1, 0x7fffffff, out.time_limit))
        return false;
    for (int side = 0; side < 2; ++side) {
        const std::string name = "PLAYER_NAME_" + std::to_string(side);
        if (in.parser.GetValue(QV_Util::String(name.c_str())) && !in.text(name.c_str(), out.player_names[side]))
            return false;
        if (out.player_names[side].size() > MaxPlayerName) return in.fail(name + " is longer than 40 characters");
    }
    // The computer's players, "1" as in single play or "0 1"; left out, none.
    out.computer_players = -1;
    if (in.parser.GetValue(QV_Util::String("COMPUTER"))) {
        std::string list;
        std::vector<int32_t> players;
        if (!in.text("COMPUTER", list)) return false;
        // The group list parser serves here with a count of 2, so only 0 and 1 are accepted.
        if (!parse_group_list(list, 2, players)) return in.fail("COMPUTER must name players 0 and 1, each once");
        // The mask must start from 0, because -1 has every bit set and would stay -1. "1" gives 2
        // and "0 1" gives 3.
        out.computer_players = 0;
        for (int32_t p : players) out.computer_players |= 1 << p;
    }
    // Stays -1 when no start turn is named; a named one is at least 1.
    out.start_turn = -1;
    if (in.parser.GetValue(QV_Util::String("START_TURN")) &&
        !in.whole("START_TURN", 1, ScriptMaxStartTurn, out.start_turn))
        return false;
    for (int side = 0; side < 2; ++side) {
        const std::string name = "SUPPORT_" + std::to_string(side);
        if (!present(in, name.c_str())) continue;
        if (from_file) return in.fail(name + " goes without BATTLE_FILE (the file gives it)");
        std::string list;
        if (!in.text(name.c_str(), list)) return false;
        if (!parse_support_counts(list, out.support[side]))
            return in.fail(name + " must hold nine whole numbers from 0 to 9");
    }
    // The file's groups are the players' forces: orders may name any slot.
    groups = 0;
    if (!from_file && !in.whole("GROUPS", 1, ScriptMaxRecords, groups)) return false;
    return in.whole("ORDERS", 0, MaxOrders, orders);
}

// A count that may be left out: 0.
bool optional_count(Reader& in, const char* name, int32_t high, int32_t& out) {
    out = 0;
    return !in.parser.GetValue(QV_Util::String(name)) || in.whole(name, 0, high, out);
}

bool read_locations(Reader& in, battle_script& out) {
    int32_t controls = 0, victories = 0;
    // The result needs no check, as read_header has already found this section. Both counts are
    // read before the loops, which move the parser to other sections.
    in.select("Battle");
    if (!optional_count(in, "CONTROLS", ScriptMaxLocations, controls) ||
        !optional_count(in, "VICTORY_LOCATIONS", ScriptMaxLocations, victories))
        return false;
    for (int32_t n = 0; n < controls; ++n) {
        // Sections are numbered from 0, so CONTROLS 2 needs Control0 and Control1. With
        // BATTLE_FILE both counts were refused earlier and the two lists stay empty.
        battle_script_control& c = out.controls.emplace_back();
        if (!in.select("Control" + std::to_string(n)) || !in.whole("SIDE", 0, 1, c.side) ||
            !in.whole("X", 0, ScriptMaxCell, c.x) || !in.whole("Y", 0, ScriptMaxCell, c.y))
            return false;
    }
    for (int32_t n = 0; n < victories; ++n) {
        battle_script_victory& v = out.victories.emplace_back();
        if (!in.select("Victory" + std::to_string(n)) || !in.whole("X", 0, ScriptMaxCell, v.x) ||
            !in.whole("Y", 0, ScriptMaxCell, v.y) || !in.whole("CONTROL", 0, 2, v.control) ||
            !in.whole("POINTS", 0, ScriptMaxPoints, v.points))
            return false;
    }
    return true;
}

bool read_group(Reader& in, int32_t n, battle_script_group& g, ForceCount& total) {
    if (!in.select("Group" + std::to_string(n))) return false;
    if (!in.whole("SIDE", 0, 1, g.side) || !in.whole("PLAYER", 0, 1, g.player)) return false;
    if (!in.whole("TYPE", 0, 0x7fffffff, g.type_code)) return false;
    // Also adds the group's teams, men and vehicle to the running total.
    if (!count_group(g.type_code, total))
        return in.fail("TYPE " + std::to_string(g.type_code) + " is not a group type of the data bases");
    return in.real("X", g.x) && in.real("Z", g.z);
}

bool read_order(Reader& in, int32_t n, int32_t group_count, int32_t previous_turn, battle_script_order& o) {
    if (!in.select("Order" + std::to_string(n))) return false;
    if (!in.whole("TURN", 0, MaxTurn, o.turn) || !in.whole("PLAYER", 0, 1, o.player)) return false;
    // Equal turns are allowed, so several orders may share one.
    if (o.turn < previous_turn) return in.fail("TURN goes back (turns must ascend)");
    std::string name;
    if (!in.text("CLASS", name)) return false;
    static const struct {
        const char* name;
        script_order_class order_class;
        // The number of modes, so MODE runs from 0 to one less: 0 to 2 for move, 0 to 1 for
        // attack_group.
        int32_t modes;
    } classes[] = {{"move", script_order_class::move, 3},
                   {"defend", script_order_class::defend, 3},
                   {"attack_location", script_order_class::attack_location, 2},
                   {"attack_group", script_order_class::attack_group, 2},
                   {"support", script_order_class::support, 3}};
    // Remains -1 when no class name matches.
    int32_t modes = -1;
    for (const auto& c : classes)
        if (name == c.name) {
            o.order_class = c.order_class;
            modes = c.modes;
        }
    if (modes < 0) return in.fail("CLASS \"" + name + "\" is not an order class");
    if (!in.whole("MODE", 0, modes - 1, o.mode)) return false;
    int32_t append = 0;
    if (!in.whole("APPEND", 0, 1, append)) return false;
    o.append = uint8_t(append);
    // A support order names no groups; its GROUPS and PRIMARY keys are not looked at.
    if (o.order_class != script_order_class::support) {
        std::string list;
        if (!in.text("GROUPS", list)) return false;
        if (!parse_group_list(list, group_count, o.groups))
            return in.fail("GROUPS must name groups of the script, each once");
        if (!in.whole("PRIMARY", 0, group_count - 1, o.primary)) return false;
        bool listed = false;
        for (int32_t g : o.groups) listed = listed || g == o.primary;
        if (!listed) return in.fail("PRIMARY must be one of GROUPS");
    }
    // An attack on a group takes its place from TARGET, so X and Z are not read and the point
    // keeps its default.
    if (o.order_class == script_order_class::attack_group)
        return in.whole("TARGET", 0, group_count - 1, o.target_group);
    float x = 0, z = 0;
    if (!in.real("X", x) || !in.real("Z", z)) return false;
    o.point = {x, 0, z};
    return true;
}

}  // namespace

bool read_battle_script(const std::string& path, battle_script& out, std::string& error) {
    Reader in;
    // Clears what an earlier read left. After a failure the script may be partly filled, so it is
    // to be used only when the result is true.
    out = battle_script{};
    if (!in.parser.ParseFile(QV_Util::String(path.c_str()))) {
        error = path + ": cannot be read";
        return false;
    }
    // A file cut short lacks its end mark.
    if (!in.parser.FindKey(QV_Util::String("End"))) {
        error = path + ": [End] missing (the file is cut short)";
        return false;
    }
    int32_t groups = 0, orders = 0;
    ForceCount total;
    // The header must come first, since it selects the form of the script and fills the counts
    // that the loops below run on.
    bool ok = read_header(in, out, groups, orders) && read_locations(in, out);
    for (int32_t n = 0; ok && n < groups; ++n) {
        out.groups.emplace_back();
        ok = read_group(in, n, out.groups.back(), total);
    }
    // The totals concern all groups together, so their errors must not carry the name of the last
    // section read.
    in.key.clear();
    if (ok && (total.teams > ScriptMaxRecords || total.units > ScriptMaxRecords || total.vehicles > ScriptMaxRecords))
        ok = in.fail("the groups make " + std::to_string(total.units) + " units, " + std::to_string(total.teams) +
                     " teams and " + std::to_string(total.vehicles) + " vehicles; at most " +
                     std::to_string(ScriptMaxRecords) + " of each");
    if (ok && total.slots > ScriptMaxWeaponSlots)
        ok = in.fail("the groups may need " + std::to_string(total.slots) + " weapon-slot records; at most " +
                     std::to_string(ScriptMaxWeaponSlots));
    for (int32_t n = 0; ok && n < orders; ++n) {
        out.orders.emplace_back();
        // The new entry is already appended, so the previous order is at n - 1; the first is
        // compared with turn 0. With a battle file the script has no group count of its own, and
        // ScriptMaxRecords bounds the group numbers instead.
        ok = read_order(in, n, out.battle_file.empty() ? groups : ScriptMaxRecords, n > 0 ? out.orders[size_t(n) - 1].turn : 0, out.orders.back());
    }
    if (!ok) {
        error = path + ": " + in.error;
        return false;
    }
    return true;
}

// Makes sense only for a script that names WORLD; with BATTLE_FILE the name is empty and the
// result is the bare folder. The name is not checked again here.
std::string battle_script_world_path(const battle_script& script) { return "models\\world\\" + script.world; }
