// The game options record, its file and its set-up streamer.
#include "battle/options.h"

#include <cmath>
#include <string>

#include "win/debug.h"
#include "win/file_writer.h"
#include "win/instance_lock.h"
#include "win/paths.h"

// Moves the game options between the live record, the options file and save games, and turns the
// chosen game mode into folders and paths. Each Read stores raw values in an object held by an
// archive; Load and ReadScenarioOptions then copy them into the live record through the range
// helpers near the top. Save writes a copy of the whole record, while WriteScenarioOptions copies
// the set-up fields into a _ScenarioOptionsStreamer. Fields are streamed by position, so a Read,
// its Write and its GetStreamSize have to change together. The path getters pick a row of a folder
// table by game_mode and join the stored names to it.
QV_AI::AIOptionsC* TheOptions = nullptr;

// The class factory finds a class by its quoted name, and archives name the classes they hold, so
// changing one of these strings would break the match with files already written.
QV_DEFINE_FACTORY_CLASS(QV_AI::AIOptionsC, "AIOptionsC", QV_Util::Object)
QV_DEFINE_FACTORY_CLASS(_ScenarioOptionsStreamer, "_ScenarioOptionsStreamer", QV_Util::Object)

namespace {

using QV_Util::Archive;
using QV_Util::String;

const char* const kOptionsFile = "options.sav";

// Both bounds are inclusive and low must not exceed high: with bounds 2 and 25, a value of 40
// gives 25 and a value of 1 gives 2.
template <typename T>
T Clamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// This is not a clamp: a side of 5 becomes 0, not the nearer 1, and so does the -1 a streamer
// starts with.
int32_t SideOrZero(int32_t side) { return side == 0 || side == 1 ? side : 0; }
// A bad value falls to 3, no limit, on either side of the range: -1 gives 3, not 0.
int32_t TimeLimitOrNone(int32_t limit) { return limit >= 0 && limit <= 3 ? limit : 3; }
// The template argument is spelled out because the plain int literals would otherwise clash with
// uint32_t when the type is deduced. A delay of 500 becomes 1000.
uint32_t SupportDelay(uint32_t delay) { return Clamp<uint32_t>(delay, 1000, 999000); }

// A handicap is taken only when it is one of the three levels.
void TakeHandicap(int32_t& current, int32_t stored) {
    // Any other stored value leaves current alone, so a streamer's initial -1 keeps the handicap
    // the record already had.
    if (stored >= 0 && stored <= 2) current = stored;
}

// Names from save games become paths: only a plain file name is kept.
String PlainFileName(const String& name) {
    // One bad character rejects the whole name instead of being cut out. The result is then empty,
    // which a caller cannot tell from a name that was empty to begin with.
    for (int i = 0; i < name.Length(); ++i) {
        char16_t c = name[i];
        // Separators would lead into another folder and a colon could name a drive. Control
        // characters and 0x7F are refused with them.
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':') return String();
        // Two dots in a row are refused anywhere in the name, so "a..b" is dropped while "a.b"
        // passes. The length test keeps the look-ahead inside the string.
        if (c == u'.' && i + 1 < name.Length() && name[i + 1] == u'.') return String();
    }
    return name;
}

// Side, handicaps, time limit and the realism switches: one block in both
// the options file and the save games' set-up.
template <class T>
void ReadSidesAndRealism(Archive& archive, T& o) {
    // The two record types share no base with these fields, only the field names, hence the
    // template. Values are stored unchecked here; the range checks come when they are copied into
    // the live record.
    o.side = archive.ReadInt32();
    o.handicap[0] = archive.ReadInt32();
    o.handicap[1] = archive.ReadInt32();
    o.time_limit = archive.ReadInt32();
    o.no_morale = archive.ReadByte();
    o.fixed_qualities = archive.ReadByte();
    o.enemy_always_visible = archive.ReadByte();
    o.all_locations_win = archive.ReadByte();
}
// Must keep the order and widths of ReadSidesAndRealism: four 32-bit words and then four bytes, 20
// bytes in all. A change here alters both the options file and save games.
template <class T>
void WriteSidesAndRealism(Archive& archive, const T& o) {
    archive.WriteInt32(o.side);
    archive.WriteInt32(o.handicap[0]);
    archive.WriteInt32(o.handicap[1]);
    archive.WriteInt32(o.time_limit);
    archive.WriteByte(o.no_morale);
    archive.WriteByte(o.fixed_qualities);
    archive.WriteByte(o.enemy_always_visible);
    archive.WriteByte(o.all_locations_win);
}

}  // namespace

namespace QV_AI {

// The base is built fresh and SetDefaults is not run, so every plain field gets its value from the
// assignment alone.
AIOptionsC::AIOptionsC(const AIOptionsC& other) : QV_Util::Object() { *this = other; }

// A new field has to be added here too. Save writes a copy made through this operator, so a field
// left out would reach the file without ever having been set. The Object part is not assigned.
AIOptionsC& AIOptionsC::operator=(const AIOptionsC& other) {
    if (this == &other) return *this;
    version = other.version;
    player_name = other.player_name;
    host_address = other.host_address;
    draw_distance = other.draw_distance;
    texture_detail = other.texture_detail;
    trees = other.trees;
    unit_marks = other.unit_marks;
    casualty_decals = other.casualty_decals;
    weather_effects = other.weather_effects;
    group_rings = other.group_rings;
    jump_map = other.jump_map;
    // The interface states are copied along with the rest, although Write leaves them out of the
    // file.
    overlay_rotation = other.overlay_rotation;
    message_panel = other.message_panel;
    overlay_map_shown = other.overlay_map_shown;
    orders_menu = other.orders_menu;
    camera_min_height = other.camera_min_height;
    camera_max_height = other.camera_max_height;
    update_while_paused = other.update_while_paused;
    auto_pause = other.auto_pause;
    auto_pause_interval = other.auto_pause_interval;
    music = other.music;
    unit_voices = other.unit_voices;
    ambience = other.ambience;
    german_voices = other.german_voices;
    french_voices = other.french_voices;
    side = other.side;
    handicap[0] = other.handicap[0];
    handicap[1] = other.handicap[1];
    time_limit = other.time_limit;
    no_morale = other.no_morale;
    fixed_qualities = other.fixed_qualities;
    enemy_always_visible = other.enemy_always_visible;
    all_locations_win = other.all_locations_win;
    game_mode = other.game_mode;
    fire_modifier_level = other.fire_modifier_level;
    saved_games = other.saved_games;
    game_speed = other.game_speed;
    scenario_name = other.scenario_name;
    chosen_entry = other.chosen_entry;
    save_name = other.save_name;
    air_delay = other.air_delay;
    artillery_delay = other.artillery_delay;
    naval_delay = other.naval_delay;
    return *this;
}

// The constructor runs this, so these values stand wherever Load finds no usable file and for the
// fields Load does not take.
void AIOptionsC::SetDefaults() {
    version = 0;
    player_name = "Player";
    host_address = "0.0.0.0";
    draw_distance = 100.0f;
    texture_detail = 1;
    trees = 1;
    unit_marks = 1;
    casualty_decals = 1;
    weather_effects = 1;
    group_rings = 1;
    jump_map = 1;
    overlay_rotation = 0;
    message_panel = 1;
    overlay_map_shown = 0;
    orders_menu = 1;
    // Both camera heights lie inside the ranges Load enforces, 2 to 25 and 100 to 300, so defaults
    // that are saved come back unchanged.
    camera_min_height = 2;
    camera_max_height = 300;
    update_while_paused = 1;
    auto_pause = 0;
    auto_pause_interval = 60;
    music = 1;
    unit_voices = 1;
    ambience = 1;
    german_voices = 1;
    french_voices = 1;
    side = 0;
    handicap[0] = 1;
    handicap[1] = 1;
    time_limit = 0;
    no_morale = 0;
    fixed_qualities = 0;
    enemy_always_visible = 0;
    all_locations_win = 0;
    game_mode = 0;
    fire_modifier_level = 5;
    saved_games = 0;
    game_speed = 1;
    scenario_name = String();
    chosen_entry = String();
    save_name = String();
    air_delay = 30000;
    artillery_delay = 30000;
    naval_delay = 30000;
}

// Fills the record from the stream without any range check. Load reads into a separate object this
// way and checks the values afterwards, so out-of-range numbers do not reach the live record
// through it.
void AIOptionsC::Read(Archive& archive) {
    Object::Read(archive);
    version = archive.ReadInt32();
    archive.ReadString(player_name);
    archive.ReadString(host_address);
    draw_distance = archive.ReadFloat();
    texture_detail = archive.ReadByte();
    trees = archive.ReadByte();
    unit_marks = archive.ReadByte();
    casualty_decals = archive.ReadByte();
    weather_effects = archive.ReadByte();
    group_rings = archive.ReadByte();
    jump_map = archive.ReadByte();
    // The stream order is not the declaration order: orders_menu follows jump_map directly,
    // because the three interface states declared between them are not in the file.
    orders_menu = archive.ReadByte();
    camera_min_height = archive.ReadInt32();
    camera_max_height = archive.ReadInt32();
    update_while_paused = archive.ReadByte();
    auto_pause = archive.ReadByte();
    auto_pause_interval = archive.ReadInt32();
    fire_modifier_level = archive.ReadInt32();
    game_speed = archive.ReadInt32();
    music = archive.ReadByte();
    unit_voices = archive.ReadByte();
    // A full word among single bytes, since ambience can be -1. Reading it as a byte would shift
    // every later field.
    ambience = archive.ReadInt32();
    german_voices = archive.ReadByte();
    french_voices = archive.ReadByte();
    ReadSidesAndRealism(archive, *this);
    air_delay = archive.ReadUInt32();
    artillery_delay = archive.ReadUInt32();
    naval_delay = archive.ReadUInt32();
}

// Game mode, the saved-games flag and the scenario, entry and save names are left out, so they do
// not outlast the session through this file.
void AIOptionsC::Write(Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(0);
    archive.WriteString(player_name);
    archive.WriteString(host_address);
    archive.WriteFloat(draw_distance);
    archive.WriteByte(texture_detail);
    archive.WriteByte(trees);
    archive.WriteByte(unit_marks);
    archive.WriteByte(casualty_decals);
    archive.WriteByte(weather_effects);
    archive.WriteByte(group_rings);
    archive.WriteByte(jump_map);
    archive.WriteByte(orders_menu);
    archive.WriteInt32(camera_min_height);
    archive.WriteInt32(camera_max_height);
    archive.WriteByte(update_while_paused);
    archive.WriteByte(auto_pause);
    archive.WriteInt32(auto_pause_interval);
    archive.WriteInt32(fire_modifier_level);
    archive.WriteInt32(game_speed);
    archive.WriteByte(music);
    archive.WriteByte(unit_voices);
    archive.WriteInt32(ambience);
    archive.WriteByte(german_voices);
    archive.WriteByte(french_voices);
    WriteSidesAndRealism(archive, *this);
    archive.WriteUInt32(air_delay);
    archive.WriteUInt32(artillery_delay);
    archive.WriteUInt32(naval_delay);
}

int32_t AIOptionsC::GetStreamSize() const {
    // 86 bytes of fields and the two names' length words.
    return Object::GetStreamSize() + 86 + player_name.Length() + host_address.Length();
}

// Every refusal returns before the first assignment below, so the record is either updated from a
// whole file or not touched at all.
void AIOptionsC::Load() {
    // A missing file is the first start; one that is there but refused is
    // worth a line, since the player's settings are lost with it.
    auto refuse = [] {
        if (win::FileExists(kOptionsFile))
            win::DebugOutput(std::string(kOptionsFile) + " cannot be read: the default options are used.\n");
    };
    // The file holds the options record alone: nothing else is built.
    static const QV_Util::ClassKinds options{&StaticClassInfo()};
    Archive archive;
    if (!archive.ReadFile(kOptionsFile, nullptr, options)) return refuse();
    // Save adds a single object, so the record is at index 0. Its class is tested before the cast,
    // because the static_cast itself checks nothing.
    QV_Util::Object* first = archive.GetObject(0);
    if (!first || !first->IsKindOf(&StaticClassInfo())) return refuse();
    const AIOptionsC& file = *static_cast<const AIOptionsC*>(first);

    // From here on the live record changes. The file object belongs to the local archive's
    // contents, so everything needed is copied out before the function ends.
    version = file.version;
    player_name = file.player_name;
    host_address = file.host_address;
    // A value that is not a number would pass both bounds.
    draw_distance = std::isnan(file.draw_distance) ? 100.0f : Clamp(file.draw_distance, 0.0f, 300.0f);
    texture_detail = file.texture_detail;
    trees = file.trees;
    unit_marks = file.unit_marks;
    casualty_decals = file.casualty_decals;
    // weather_effects and group_rings are passed over just before this, so they keep the values
    // the record had, which is 1 after SetDefaults.
    jump_map = file.jump_map;
    orders_menu = file.orders_menu;
    // The two ranges do not overlap, so the minimum stays below the maximum without comparing
    // them: stored heights of 40 and 50 become 25 and 100.
    camera_min_height = Clamp(file.camera_min_height, 2, 25);
    camera_max_height = Clamp(file.camera_max_height, 100, 300);
    update_while_paused = file.update_while_paused;
    auto_pause = file.auto_pause;
    auto_pause_interval = Clamp(file.auto_pause_interval, 10, 120);
    fire_modifier_level = Clamp(file.fire_modifier_level, 0, 9);
    game_speed = Clamp(file.game_speed, 0, 2);
    music = file.music;
    unit_voices = file.unit_voices;
    // An unknown value turns ambience off instead of moving to the nearest choice: 7 becomes -1,
    // not 1.
    ambience = file.ambience >= -1 && file.ambience <= 1 ? file.ambience : -1;
    german_voices = file.german_voices;
    french_voices = file.french_voices;
    side = SideOrZero(file.side);
    TakeHandicap(handicap[0], file.handicap[0]);
    TakeHandicap(handicap[1], file.handicap[1]);
    time_limit = TimeLimitOrNone(file.time_limit);
    no_morale = file.no_morale;
    fixed_qualities = file.fixed_qualities;
    enemy_always_visible = file.enemy_always_visible;
    all_locations_win = file.all_locations_win;
    air_delay = SupportDelay(file.air_delay);
    artillery_delay = SupportDelay(file.artillery_delay);
    naval_delay = SupportDelay(file.naval_delay);
}

bool AIOptionsC::Save(std::string* why) const {
    // Tested before anything is built or written, so a second game leaves the file alone.
    if (win::AnotherGameHoldsInstallation()) {
        if (why) *why = "another QOVA is running on this installation and keeps its own";
        return false;
    }
    // The archive holds a copy, so the record's own count is untouched.
    Archive archive;
    archive.Add(new AIOptionsC(*this));
    if (archive.WriteFile(kOptionsFile)) return true;
    // This reports the latest failed write, so it is fetched before another write can take its
    // place.
    if (why) *why = win::LastWriteFailure();
    return false;
}

// Puts a snapshot of the set-up into the archive; later changes to the record do not reach it. The
// result is true in every case and says nothing about the file, which the caller still has to
// write.
bool AIOptionsC::WriteScenarioOptions(Archive& archive) const {
    // The streamer is handed over with Add and not deleted here. A new set-up field needs a line
    // here, in ReadScenarioOptions and in the streamer's Read, Write and GetStreamSize.
    auto* streamer = new _ScenarioOptionsStreamer;
    streamer->side = side;
    streamer->handicap[0] = handicap[0];
    streamer->handicap[1] = handicap[1];
    streamer->time_limit = time_limit;
    streamer->no_morale = no_morale;
    streamer->fixed_qualities = fixed_qualities;
    streamer->enemy_always_visible = enemy_always_visible;
    streamer->all_locations_win = all_locations_win;
    streamer->game_mode = game_mode;
    streamer->fire_modifier_level = fire_modifier_level;
    streamer->game_speed = game_speed;
    streamer->scenario_name = scenario_name;
    streamer->chosen_entry = chosen_entry;
    streamer->save_name = save_name;
    streamer->air_delay = air_delay;
    streamer->artillery_delay = artillery_delay;
    streamer->naval_delay = naval_delay;
    archive.Add(streamer);
    return true;
}

// Without a streamer it returns false before changing anything. Once one is found the result is
// true, even if some values had to be replaced by the checks.
bool AIOptionsC::ReadScenarioOptions(const Archive& archive) {
    const _ScenarioOptionsStreamer* found = nullptr;
    // The search ends at the first match, so a second streamer in the same archive is ignored.
    for (int32_t i = 0; i < archive.GetCount() && !found; ++i) {
        QV_Util::Object* object = archive.GetObject(static_cast<uint32_t>(i));
        if (object->IsKindOf(&_ScenarioOptionsStreamer::StaticClassInfo()))
            found = static_cast<const _ScenarioOptionsStreamer*>(object);
    }
    if (!found) return false;
    // Save games come from outside: the same checks as the options file.
    side = SideOrZero(found->side);
    TakeHandicap(handicap[0], found->handicap[0]);
    TakeHandicap(handicap[1], found->handicap[1]);
    time_limit = TimeLimitOrNone(found->time_limit);
    no_morale = found->no_morale;
    fixed_qualities = found->fixed_qualities;
    enemy_always_visible = found->enemy_always_visible;
    all_locations_win = found->all_locations_win;
    // Goes through the setter, so a mode outside 0-3 becomes 0. saved_games is not in the streamer
    // and keeps its value, which still decides the folder GetScenarioFolder returns.
    SetGameMode(found->game_mode);
    fire_modifier_level = Clamp(found->fire_modifier_level, 0, 9);
    game_speed = Clamp(found->game_speed, 0, 2);
    // The scenario and save names are later joined straight onto a folder by GetScenarioPath and
    // GetSavePath. A name such as "..\x" is replaced by an empty one and the restore goes on.
    scenario_name = PlainFileName(found->scenario_name);
    chosen_entry = PlainFileName(found->chosen_entry);
    save_name = PlainFileName(found->save_name);
    air_delay = SupportDelay(found->air_delay);
    artillery_delay = SupportDelay(found->artillery_delay);
    naval_delay = SupportDelay(found->naval_delay);
    return true;
}

// The archive lives only for this call, which works because ReadScenarioOptions copies the values
// out. On false the record is as it was.
bool AIOptionsC::LoadScenarioOptions(const String& path) {
    Archive archive;
    if (!archive.ReadFile(path)) return false;
    return ReadScenarioOptions(archive);
}

void AIOptionsC::SetGameMode(int32_t mode) { game_mode = mode >= 0 && mode <= 3 ? mode : 0; }

// The setters use the same helpers as Load, so a value set here comes back unchanged from a save
// and a load.
void AIOptionsC::SetTimeLimit(int32_t timeLimit) { time_limit = TimeLimitOrNone(timeLimit); }

void AIOptionsC::SetArtillerySupportDelay(uint32_t ms) { artillery_delay = SupportDelay(ms); }
void AIOptionsC::SetAirSupportDelay(uint32_t ms) { air_delay = SupportDelay(ms); }
void AIOptionsC::SetNavalSupportDelay(uint32_t ms) { naval_delay = SupportDelay(ms); }

namespace {

// Where each game mode keeps its files; empty where it has none.
struct ModeFolders {
    // Folders end in a backslash because the path getters append the file name with no separator
    // of their own.
    const char* scenarioFolder;
    const char* savedScenarioFolder;  // with saved games listed
    const char* saveFolder;
    // A full search pattern with its folder, not just an extension.
    const char* mask;
    const char* savedMask;
};

// The row number is the game mode, so the order of the rows matters, and a new mode also needs the
// limits in FoldersOf and SetGameMode raised. Only the first row has a separate scenario folder
// for saved games.
const ModeFolders kModeFolders[] = {
    {"game\\battles\\", "game\\save\\custombattles\\", "", "game\\battles\\*.btl", "game\\save\\custombattles\\*.btl"},
    {"game\\operations\\", "game\\operations\\", "game\\save\\operations\\", "game\\operations\\*.op",
     "game\\save\\operations\\*.sav"},
    {"game\\campaigns\\", "game\\campaigns\\", "game\\save\\campaigns\\", "game\\campaigns\\*.cpn",
     "game\\save\\campaigns\\*.sav"},
    {"game\\Basic\\", "game\\Basic\\", "", "", ""},
};
// A static object, since FoldersOf returns a reference that must outlive the call.
const ModeFolders kNoFolders = {"", "", "", "", ""};

// The range is tested again here because game_mode is a public field and can be set without
// SetGameMode.
const ModeFolders& FoldersOf(int32_t mode) { return mode >= 0 && mode <= 3 ? kModeFolders[mode] : kNoFolders; }

}  // namespace

// In mode 0 the flag switches from "game\battles\" to "game\save\custombattles\"; in the other
// modes both columns hold the same folder.
String AIOptionsC::GetScenarioFolder() const {
    const ModeFolders& f = FoldersOf(game_mode);
    return saved_games ? f.savedScenarioFolder : f.scenarioFolder;
}

// The extension is .scn in every mode, whatever the file mask lists: mode 1 with the name "abc"
// gives "game\operations\abc.scn".
String AIOptionsC::GetScenarioPath() const { return GetScenarioFolder() + scenario_name + ".scn"; }

String AIOptionsC::GetSaveFolder() const { return FoldersOf(game_mode).saveFolder; }

// Mode 2 with the save name "abc" gives "game\save\campaigns\abc.sav".
String AIOptionsC::GetSavePath() const { return GetSaveFolder() + save_name + ".sav"; }

// With saved games listed, modes 1 and 2 search the save folder, while GetScenarioFolder still
// returns the installed one, so the two must not be taken for the same place.
String AIOptionsC::GetFileMask() const {
    const ModeFolders& f = FoldersOf(game_mode);
    return saved_games ? f.savedMask : f.mask;
}

}  // namespace QV_AI

// Keeps the stored values as they are; ReadScenarioOptions checks them when it copies them into
// the options.
void _ScenarioOptionsStreamer::Read(Archive& archive) {
    Object::Read(archive);
    ReadSidesAndRealism(archive, *this);
    game_mode = archive.ReadInt32();
    fire_modifier_level = archive.ReadInt32();
    game_speed = archive.ReadInt32();
    archive.ReadString(scenario_name);
    archive.ReadString(chosen_entry);
    archive.ReadString(save_name);
    air_delay = archive.ReadUInt32();
    artillery_delay = archive.ReadUInt32();
    naval_delay = archive.ReadUInt32();
}

// The names vary in length, so a field moved on one side only would misplace everything after it
// in save games.
void _ScenarioOptionsStreamer::Write(Archive& archive) const {
    Object::Write(archive);
    WriteSidesAndRealism(archive, *this);
    archive.WriteInt32(game_mode);
    archive.WriteInt32(fire_modifier_level);
    archive.WriteInt32(game_speed);
    archive.WriteString(scenario_name);
    archive.WriteString(chosen_entry);
    archive.WriteString(save_name);
    archive.WriteUInt32(air_delay);
    archive.WriteUInt32(artillery_delay);
    archive.WriteUInt32(naval_delay);
}

// The 56 bytes are 13 four-byte words, the three length words among them, and the four realism
// bytes.
int32_t _ScenarioOptionsStreamer::GetStreamSize() const {
    // 56 bytes of fields and the three names' length words.
    return Object::GetStreamSize() + 56 + scenario_name.Length() + chosen_entry.Length() + save_name.Length();
}

// Before the options record exists the answer is false, so callers need no null test of their own.
bool OverlayMapShown() { return TheOptions && TheOptions->overlay_map_shown; }
