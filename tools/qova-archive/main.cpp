// qova-archive dump FILE [--install DIR]: reads an archive file ("options.sav", a save game)
// and prints each object as its class name and quoted object name, then one
// field a line, indented, under the name the game's readers use. A class the
// tool does not know prints its name alone.
// Order events print their selection as a nested "SelectList" line; a
// replay file is an archive file of orders. A data sync prints one line per
// unit slot that holds a value: "slot", its index and its seven values.
// qova-archive dump-stream FILE: the same for raw stream bytes with no file
// header, such as a saved network packet; the events inside a frame print
// under it, one level deeper.
// A battle ("Battle", a world nested in it) and a "World" print what their
// queries answer, group lists by group id.
// Group lists name group types by their index in the data bases, which a
// reader checks, so the data bases of the installation DIR (default: the
// build's demo installation) are loaded first.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "ai/player.h"
#include "battle/battle_file.h"
#include "battle/group_list.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "core/object.h"
#include "network/battle_files.h"
#include "network/chat.h"
#include "network/data_sync.h"
#include "network/event.h"
#include "network/flow_events.h"
#include "network/file_xfer.h"
#include "network/frame.h"
#include "network/lobby_events.h"
#include "network/order_events.h"
#include "network/scenario_data.h"
#include "network/seed_and_ping.h"
#include "network/session_events.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "tools/lib/battle_dump.h"
#include "tools/lib/install_data_bases.h"
#include "tools/lib/tool_arguments.h"

namespace {

using QV_Util::String;

// Two spaces per level.
template <typename T>
void FieldAt(int depth, const char* name, const T& value) {
    // The width argument pads an empty string, so depth 2 writes four spaces and depth 0 writes
    // none.
    std::printf("%*s", depth * 2, "");
    // The branch is chosen at compile time because GetNarrow exists on String and not on numbers.
    // A value that is neither a String nor floating point is widened to long long, so bools, enums
    // and integers of different widths share one format. With %g a floating value keeps six
    // significant digits: 1234567.0 prints as 1.23457e+06.
    if constexpr (std::is_same_v<T, String>)
        std::printf("%s \"%s\"\n", name, value.GetNarrow());
    else if constexpr (std::is_floating_point_v<T>)
        std::printf("%s %g\n", name, static_cast<double>(value));
    else
        std::printf("%s %lld\n", name, static_cast<long long>(value));
}

// The fixed depth suits the printers reached through kPrinters, whose class line Print writes at
// depth 0. Events use FieldAt with a depth passed down, because a frame can nest them further.
template <typename T>
void Field(const char* name, const T& value) {
    FieldAt(1, name, value);
}

// The block both classes write alike.
template <class T>
void SidesAndRealism(const T& o) {
    // This is a template because it relies only on the member names, so a type passed here must
    // have them all, with handicap indexable by 0 and 1.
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
    // The cast is unchecked. It holds because Print calls a printer only after the object's class
    // info matched the one paired with it in kPrinters; the other printers rely on the same match.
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

// The depth is a parameter because a list appears in two places: as an object of its own, with its
// fields at depth 1, and inside an order, one level below the order's fields. The group numbers
// share one line, so an empty list prints the bare word "groups".
void SelectionFields(int depth, const QV_AI::SelectList& list) {
    std::printf("%*sgroups", depth * 2, "");
    for (int32_t i = 0; i < list.GetCount(); ++i) std::printf(" %d", list.GetAt(i));
    std::printf("\n");
    FieldAt(depth, "primary_group", list.GetPrimaryIndex());
    FieldAt(depth, "selected_soldier", list.GetSelectedIndex());
}

void PrintSelectList(const QV_Util::Object& object) {
    SelectionFields(1, static_cast<const QV_AI::SelectList&>(object));
}

void PrintSoldier(const QV_Util::Object& object) {
    const auto& u = static_cast<const soldier&>(object);
    Field("archive_format", u.archive_format);
    Field("unit_code", u.facts.unit_code);
    Field("group", u.group);
    // The name goes straight to %s, so it is plain characters and not a String. FieldAt would send
    // it to the integer branch, where the cast to long long does not compile.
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
    // The leading newline ends the statistics line, which the loop above leaves open.
    std::printf("\n  results");
    for (int32_t v : u.facts.results) std::printf(" %d", v);
    std::printf("\n");
}

void PrintGroup(const QV_Util::Object& object) {
    const auto& g = static_cast<const full_group&>(object);
    Field("version", g.archive_version);
    Field("type_code", g.type_code);
    Field("group", g.index);
    Field("strength_count", g.strength_count);
}

// The record a save game carries the number of surviving groups in.
void PrintScenario(const QV_Util::Object& object) {
    const auto& s = static_cast<const scenario&>(object);
    Field("archive_word", s.archive_word);
    Field("group_count", s.group_count);
}

// One line per entry: type (its first name), count, second count.
void PrintGroupList(const char* name, const QAI::GroupList& list) {
    // The entry count shares the line with the list's name, so an empty force prints "force 0" and
    // no entry lines.
    FieldAt(1, name, list.GetNumEntries());
    for (int32_t i = 0; i < list.GetNumEntries(); ++i) {
        const QAI::GroupListEntry& e = list.GetEntry(i);
        // The four spaces are the level below the depth 1 line above. The type is an index, and
        // its name is looked up in the type table, so the data bases have to be loaded before
        // anything is printed.
        std::printf("    type %d \"%s\" count %d second_count %d\n", e.type, GroupTypeTable::GetFirstName(e.type),
                    e.count, e.second_count);
    }
}

void PrintPlayer(const QV_Util::Object& object) {
    const auto& p = static_cast<const QAI::CPlayer&>(object);
    Field("index", p.GetIndex());
    Field("name", p.GetPlayerName());
    Field("side", p.GetSide());
    Field("army", p.GetArmy());
    PrintGroupList("force", p.GetForceList());
    PrintGroupList("reserve", p.GetReserveList());
    Field("points", p.GetPoints());
}

// This wrapper and the next give the shared dump functions the signature that Printer expects, and
// start them at depth 1, under the class line.
void PrintWorld(const QV_Util::Object& object) { tool::PrintWorld(1, static_cast<const QV_GameSystem::World&>(object)); }

void PrintBattle(const QV_Util::Object& object) {
    tool::PrintBattle(1, static_cast<const QV_GameSystem::Battle&>(object));
}

// Ties a class to the function that prints it. The class info is held by reference because Print
// compares its address, and the function must cast to that same class.
struct Printer {
    const QV_Util::ClassInfo& info;
    void (*print)(const QV_Util::Object&);
};

// To support another class that is not an event, add its pair here. Events need no entry, because
// Print hands them to PrintEvent before it looks at this table.
const Printer kPrinters[] = {
    {QV_AI::AIOptionsC::StaticClassInfo(), PrintOptions},
    {_ScenarioOptionsStreamer::StaticClassInfo(), PrintScenarioOptions},
    {QV_AI::SelectList::StaticClassInfo(), PrintSelectList},
    {soldier::StaticClassInfo(), PrintSoldier},
    {full_group::StaticClassInfo(), PrintGroup},
    {scenario::StaticClassInfo(), PrintScenario},
    {QAI::CPlayer::StaticClassInfo(), PrintPlayer},
    {QV_GameSystem::World::StaticClassInfo(), PrintWorld},
    {QV_GameSystem::Battle::StaticClassInfo(), PrintBattle},
};

void PrintHeader(int depth, const QV_Util::Object& object) {
    std::printf("%*s%s \"%s\"\n", depth * 2, "", object.GetClassInfo()->GetClassName().GetNarrow(),
                object.GetName().GetNarrow());
}

// The selection prints under its own class line, one level deeper.
void PrintOrder(int depth, const QV_Net::Order& order) {
    // The selection is a whole object inside the order, so it gets its own class line at the
    // order's depth and its fields one level deeper. The order's remaining fields then return to
    // the order's depth.
    PrintHeader(depth, order.GetSelection());
    SelectionFields(depth + 1, order.GetSelection());
    FieldAt(depth, "append", order.GetAppend());
    FieldAt(depth, "kind", order.GetMode());
    // An attack on a group carries a target group where the other orders carry a position. The
    // return keeps such an order away from the PointOrder cast below, which is unchecked; an order
    // class that is not a PointOrder needs its own branch ahead of that cast.
    if (order.IsKindOf(&QV_Net::OrderAttackGroup::StaticClassInfo())) {
        FieldAt(depth, "target_group", static_cast<const QV_Net::OrderAttackGroup&>(order).GetTargetGroup());
        return;
    }
    const Vec3& p = static_cast<const QV_Net::PointOrder&>(order).GetPosition();
    FieldAt(depth, "x", p.x);
    FieldAt(depth, "y", p.y);
    FieldAt(depth, "z", p.z);
}

// A line per unit slot that holds any value: the slot, then its seven
// values in wire order.
void PrintDataSync(int depth, const QV_Net::DataSync& sync) {
    for (int32_t slot = 0; slot < QV_Net::DataSync::kSlots; ++slot) {
        // The values are read twice: once to learn whether one of them is nonzero, then again to
        // print them. Zeros within a printed slot are kept so that each column keeps its meaning.
        // A slot 12 holding only a 5 as its third value prints "slot 12 0 0 5 0 0 0 0", and a slot
        // with no line holds seven zeros.
        bool any = false;
        for (int32_t v = 0; v < QV_Net::DataSync::ValueCount; ++v)
            any = any || sync.Get(static_cast<QV_Net::DataSync::Value>(v), slot) != 0;
        if (!any) continue;
        std::printf("%*sslot %d", depth * 2, "", slot);
        for (int32_t v = 0; v < QV_Net::DataSync::ValueCount; ++v)
            std::printf(" %d", sync.Get(static_cast<QV_Net::DataSync::Value>(v), slot));
        std::printf("\n");
    }
}

void PrintScenarioData(int depth, const QV_Net::ScenarioData& data) {
    const QV_Net::ScenarioSetUp& b = data.GetSetUp();
    FieldAt(depth, "game_mode", b.game_mode);
    FieldAt(depth, "time_limit", b.time_limit);
    FieldAt(depth, "game_speed", b.game_speed);
    // The handicaps are spelled with an underscore here but with brackets in SidesAndRealism, so a
    // script that searches the output has to look for both forms.
    FieldAt(depth, "handicap_0", b.handicap[0]);
    FieldAt(depth, "handicap_1", b.handicap[1]);
    FieldAt(depth, "no_morale", int(b.no_morale));
    FieldAt(depth, "fixed_qualities", int(b.fixed_qualities));
    FieldAt(depth, "enemy_always_visible", int(b.enemy_always_visible));
    FieldAt(depth, "all_locations_win", int(b.all_locations_win));
    FieldAt(depth, "side", b.side);
    FieldAt(depth, "fire_level", b.fire_level);
    FieldAt(depth, "saved_games", int(b.saved_games));
    FieldAt(depth, "auto_pause", int(b.auto_pause));
    FieldAt(depth, "auto_pause_interval", b.auto_pause_interval);
    FieldAt(depth, "camera_while_paused", int(b.camera_while_paused));
    FieldAt(depth, "air_delay", b.air_delay);
    FieldAt(depth, "artillery_delay", b.artillery_delay);
    FieldAt(depth, "naval_delay", b.naval_delay);
    FieldAt(depth, "name", data.GetName());
    // The cast to int prints the checksum as a signed decimal, so 0xFFFFFFFF shows as -1.
    FieldAt(depth, "checksum", int(data.GetFileChecksum()));
}

// Differs from PrintGroupList in two ways: it takes a depth, since the event may sit inside a
// frame, and it prints the type index without looking up a name.
void PrintEventGroupList(int depth, const char* name, const QAI::GroupList& list) {
    FieldAt(depth, name, list.GetNumEntries());
    for (int32_t i = 0; i < list.GetNumEntries(); ++i) {
        const QAI::GroupListEntry& e = list.GetEntry(i);
        std::printf("%*stype %d count %d second_count %d\n", (depth + 1) * 2, "", e.type, e.count, e.second_count);
    }
}

// An event's part and payload; a frame's events follow one level deeper.
void PrintEvent(int depth, const QV_Net::Event& event) {
    FieldAt(depth, "phase", event.GetPhase());
    FieldAt(depth, "turn", event.GetTurn());
    FieldAt(depth, "player", event.GetPlayer());
    // The tests form a series of separate ifs, not an else chain, since IsKindOf also accepts
    // derived classes and one event may pass several. A ClientFrame, for example, passes both the
    // Frame test and its own. An event that passes none of them still has its phase, turn and
    // player printed.
    if (event.IsKindOf(&QV_Net::SeedRandom::StaticClassInfo()))
        FieldAt(depth, "seed", static_cast<const QV_Net::SeedRandom&>(event).GetSeed());
    if (event.IsKindOf(&QV_Net::Ping::StaticClassInfo()))
        FieldAt(depth, "counter", static_cast<const QV_Net::Ping&>(event).GetCounter());
    if (event.IsKindOf(&QV_Net::Order::StaticClassInfo()))
        PrintOrder(depth, static_cast<const QV_Net::Order&>(event));
    if (event.IsKindOf(&QV_Net::Chat::StaticClassInfo())) {
        FieldAt(depth, "text", static_cast<const QV_Net::Chat&>(event).GetText());
        FieldAt(depth, "target", static_cast<const QV_Net::Chat&>(event).GetTarget());
    }
    if (event.IsKindOf(&QV_Net::DataSync::StaticClassInfo()))
        PrintDataSync(depth, static_cast<const QV_Net::DataSync&>(event));
    if (event.IsKindOf(&QV_Net::ClientWelcome::StaticClassInfo())) {
        FieldAt(depth, "host_name", static_cast<const QV_Net::ClientWelcome&>(event).GetHostName());
        FieldAt(depth, "host_side", static_cast<const QV_Net::ClientWelcome&>(event).GetHostSide());
    }
    if (event.IsKindOf(&QV_Net::DataChecksum::StaticClassInfo())) {
        const auto& sum = static_cast<const QV_Net::DataChecksum&>(event);
        const std::vector<uint8_t>& bytes = sum.GetBytes();
        // The byte count comes first, then each byte in decimal on the same line. An empty vector
        // prints "bytes 0".
        std::printf("%*sbytes %zu", depth * 2, "", bytes.size());
        for (uint8_t b : bytes)
            std::printf(" %d", b);
        std::printf("\n");
        std::vector<QV_Net::BattleFileEntry> files;
        // The file list travels encoded as a block of bytes. If it does not decode, only the size
        // of the block is printed and no entries are shown, so a damaged list cannot be mistaken
        // for a short one.
        if (QV_Net::DecodeBattleFiles(sum.GetFiles(), files)) {
            std::printf("%*sfiles %zu\n", depth * 2, "", files.size());
            // Each entry sits one level below the count. The hash is padded to sixteen hexadecimal
            // digits, so 0x1f prints as 000000000000001f and hashes line up for comparison.
            for (const QV_Net::BattleFileEntry& f : files)
                std::printf("%*s%s %016llx\n", depth * 2 + 2, "", f.path.c_str(), static_cast<unsigned long long>(f.hash));
        } else {
            std::printf("%*sfiles damaged, %zu bytes\n", depth * 2, "", sum.GetFiles().size());
        }
    }
    if (event.IsKindOf(&QV_Net::EventFileMismatch::StaticClassInfo()))
        FieldAt(depth, "file", static_cast<const QV_Net::EventFileMismatch&>(event).GetFile());
    if (event.IsKindOf(&QV_Net::ScenarioData::StaticClassInfo()))
        PrintScenarioData(depth, static_cast<const QV_Net::ScenarioData&>(event));
    if (event.IsKindOf(&QV_Net::TaskForceData::StaticClassInfo())) {
        const auto& force = static_cast<const QV_Net::TaskForceData&>(event);
        PrintEventGroupList(depth, "force", force.GetForce());
        PrintEventGroupList(depth, "reserve", force.GetReserve());
        FieldAt(depth, "points", force.GetPoints());
        FieldAt(depth, "owner", force.GetOwner());
    }
    if (event.IsKindOf(&QV_Net::FileXfer::StaticClassInfo())) {
        FieldAt(depth, "path", static_cast<const QV_Net::FileXfer&>(event).GetPath());
        // Only the length of the data is printed; the transferred contents do not appear in the
        // dump.
        FieldAt(depth, "size", static_cast<const QV_Net::FileXfer&>(event).GetData().size());
    }
    // The recursion ends here for an event that is not a frame. A payload test added below this
    // line would run for frames only.
    if (!event.IsKindOf(&QV_Net::Frame::StaticClassInfo()))
        return;
    const auto& frame = static_cast<const QV_Net::Frame&>(event);
    FieldAt(depth, "events", frame.Count());
    for (int32_t i = 0; i < frame.Count(); ++i) {
        // The class line of an inner event goes at the frame's field depth and its fields one
        // level deeper. For a frame at the top level, whose own fields are at depth 1, an inner
        // event's class line has two spaces and its fields have four. A frame within a frame goes
        // through the same steps, one level further in.
        PrintHeader(depth, *frame.Get(i));
        PrintEvent(depth + 1, *frame.Get(i));
    }
    // The trailer is printed after the inner events, back at the frame's own depth. The test can
    // stand here, past the return above, because a ClientFrame is itself a Frame.
    if (event.IsKindOf(&QV_Net::ClientFrame::StaticClassInfo()))
        FieldAt(depth, "trailer", static_cast<const QV_Net::ClientFrame&>(event).GetTrailer());
}

void Print(const QV_Util::Object& object) {
    PrintHeader(0, object);
    // Events are tested by kind and come first, so an event class that PrintEvent has no branch
    // for still gets its common fields.
    if (object.IsKindOf(&QV_Net::Event::StaticClassInfo())) {
        PrintEvent(1, static_cast<const QV_Net::Event&>(object));
        return;
    }
    for (const Printer& printer : kPrinters) {
        // This compares for the exact class, unlike the kind test above. An object of a class
        // derived from a listed one does not match and prints its class line alone.
        if (object.GetClassInfo() == &printer.info) {
            printer.print(object);
            return;
        }
    }
}

constexpr char kTool[] = "qova-archive";

// A file of stream bytes with no header; false when it cannot be read whole
// or does not parse to its end.
bool ReadStream(const std::string& path, QV_Util::Archive& archive) {
    // Binary mode matters on Windows, where text mode would translate line ends and alter the
    // stream bytes.
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // The extra parentheses around the first iterator are required. Without them the line would
    // declare a function named bytes instead of building a vector.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal, so only bad(), a real read error, counts as failure.
    // The size is checked before the cast below because FromBytes is given a 32-bit signed length:
    // 2147483647 bytes pass, and one more is refused instead of turning negative.
    if (file.bad() || bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    return archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

}  // namespace

int main(int argc, char** argv) {
    // With fewer than two arguments the command stays empty, which matches neither name below and
    // leads to the usage text, so argv[1] is not read when it may be absent.
    const std::string command = argc >= 3 ? argv[1] : "";
    // The count is tested first, so argv[3] is read only when it exists. Together with the next
    // test this allows exactly two or four arguments; "dump FILE --install" with no folder prints
    // the usage.
    const bool withInstall = argc == 5 && std::string(argv[3]) == "--install";
    if ((command != "dump" && command != "dump-stream") || (argc != 3 && !withInstall)) {
        std::printf("usage: qova-archive dump FILE | dump-stream FILE [--install DIR]\n");
        return tool::kBadUsage;
    }
    // The game resolves relative paths from its installation folder; a file
    // named to the tool is taken from the working folder.
    const std::string path = tool::Absolute(argv[2]);
    // The file is checked before the data bases are loaded, so a wrong file name is reported
    // without waiting for that load.
    if (!tool::CheckInputFile(kTool, path)) return tool::kBadInput;
    // A folder from the command line is made absolute for the same reason as the file. The default
    // is a path fixed at build time and is used as it stands.
    const std::string install = withInstall ? tool::Absolute(argv[4]) : std::string(QOVA_GAME_DIR);
    if (!tool::CheckInputFolder(kTool, install)) return tool::kBadInput;
    std::string error;
    if (!tool::LoadDataBases(install, error)) return tool::Fail(kTool, install, error);
    QV_Util::Archive archive;
    const bool read = command == "dump" ? archive.ReadFile(path.c_str()) : ReadStream(path, archive);
    // Nothing has been printed by this point, so a file that fails to read gives an error and no
    // partial dump.
    if (!read) return tool::Fail(kTool, path, "cannot be read as an archive");
    // Objects print in the order of their index in the archive. An archive with no objects prints
    // nothing and still returns 0, as does one holding classes the tool does not know.
    for (int32_t i = 0; i < archive.GetCount(); ++i) Print(*archive.GetObject(static_cast<uint32_t>(i)));
    return 0;
}
