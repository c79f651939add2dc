// The options record: its archive form, "options.sav" with its checks, the
// set-up streamer of save games, and the folders of each game mode.
#include "battle/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/command_run.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "temp_installation.h"
#include "win/debug.h"
#include "win/instance_lock.h"

namespace QV_Util {
// Texts in failure messages.
void PrintTo(const String& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }
}  // namespace QV_Util

using QV_AI::AIOptionsC;
using QV_Util::Archive;
using QV_Util::String;
using Bytes = std::vector<uint8_t>;

namespace {

// Every stored field away from its default.
void ChangeEveryStoredField(AIOptionsC& o) {
    // The version is set as well, but it is written as zero, so comparing stored forms does not
    // show it.
    o.version = 7;
    o.player_name = "Hauptmann";
    o.host_address = "10.1.2.3";
    // The numbers here lie inside the ranges that Load accepts, so a saved record comes back with
    // them unchanged: 250.5 is below the limit of 300, and the camera heights 11 and 222 fit 2 to
    // 25 and 100 to 300.
    o.draw_distance = 250.5f;
    o.texture_detail = 0;
    o.trees = 0;
    o.unit_marks = 0;
    o.casualty_decals = 0;
    o.weather_effects = 0;
    o.group_rings = 0;
    o.jump_map = 0;
    o.orders_menu = 0;
    o.camera_min_height = 11;
    o.camera_max_height = 222;
    o.update_while_paused = 0;
    o.auto_pause = 1;
    o.auto_pause_interval = 90;
    o.fire_modifier_level = 8;
    o.game_speed = 2;
    o.music = 0;
    o.unit_voices = 0;
    o.ambience = -1;
    o.german_voices = 0;
    o.french_voices = 0;
    o.side = 1;
    o.handicap[0] = 0;
    o.handicap[1] = 2;
    o.time_limit = 2;
    o.no_morale = 1;
    o.fixed_qualities = 1;
    o.enemy_always_visible = 1;
    o.all_locations_win = 1;
    o.air_delay = 5000;
    o.artillery_delay = 6000;
    o.naval_delay = 7000;
}

// Callers pass an object made with new and do not use it again afterwards, since it has been
// handed to the archive. A failed write is reported as a test failure, and whatever bytes there
// are still go back to the caller.
Bytes StreamOf(QV_Util::Object* object) {
    Archive archive;
    archive.Add(object);
    Bytes bytes;
    EXPECT_TRUE(archive.ToBytes(bytes));
    return bytes;
}

// The first object of a stream, read back (null when it does not parse).
template <class T>
T* ReadBack(Archive& archive, const Bytes& bytes) {
    if (!archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0)) return nullptr;
    // The cast gives null when the first object is of another class. The archive belongs to the
    // caller, so that the object read is still there while the test looks at it.
    return dynamic_cast<T*>(archive.GetObject(0));
}

// The stored form of a record, to compare two records field by field.
Bytes StoredForm(const AIOptionsC& o) { return StreamOf(new AIOptionsC(o)); }

// Runs each test in an empty installation folder of its own.
class OptionsFile : public TempInstallation {
protected:
    std::string OptionsPath() const { return install_.File("options.sav"); }
    void WriteBytes(const std::string& path, const Bytes& bytes) {
        // Binary mode keeps the bytes exact, and the stream closes the file on return, so the test
        // can load it straight away.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector here, not an error.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // "options.sav" holding the given record, written through the archive.
    void Store(const AIOptionsC& stored) {
        Archive archive;
        archive.Add(new AIOptionsC(stored));
        // The record goes to disk without passing through Save, so a test can put values there
        // that Load has to correct. A failed assertion leaves this helper but not the test that
        // called it.
        ASSERT_TRUE(archive.WriteFile(OptionsPath().c_str()));
    }
};

TEST(OptionsRecord, DefaultsAreTheDocumentedOnes) {
    AIOptionsC o;
    EXPECT_EQ(o.player_name, String("Player"));
    EXPECT_EQ(o.host_address, String("0.0.0.0"));
    EXPECT_EQ(o.draw_distance, 100.0f);
    // The switches are checked in two groups, those that start on and those that start off. A new
    // switch has to be added to one of the lists by hand to be covered.
    for (uint8_t on : {o.texture_detail, o.trees, o.unit_marks, o.casualty_decals, o.weather_effects, o.group_rings,
                       o.jump_map, o.message_panel, o.orders_menu, o.update_while_paused, o.music, o.unit_voices,
                       o.german_voices, o.french_voices})
        EXPECT_EQ(on, 1);
    for (uint8_t off : {o.overlay_map_shown, o.auto_pause, o.no_morale, o.fixed_qualities, o.enemy_always_visible,
                        o.all_locations_win, o.saved_games})
        EXPECT_EQ(off, 0);
    EXPECT_EQ(o.overlay_rotation, 0);
    EXPECT_EQ(o.camera_min_height, 2);
    EXPECT_EQ(o.camera_max_height, 300);
    EXPECT_EQ(o.auto_pause_interval, 60);
    EXPECT_EQ(o.ambience, 1);
    EXPECT_EQ(o.side, 0);
    EXPECT_EQ(o.handicap[0], 1);
    EXPECT_EQ(o.handicap[1], 1);
    EXPECT_EQ(o.time_limit, 0);
    EXPECT_EQ(o.game_mode, 0);
    EXPECT_EQ(o.fire_modifier_level, 5);
    EXPECT_EQ(o.game_speed, 1);
    EXPECT_TRUE(o.scenario_name.Empty() && o.chosen_entry.Empty() && o.save_name.Empty());
    EXPECT_EQ(o.air_delay, 30000u);
    EXPECT_EQ(o.artillery_delay, 30000u);
    EXPECT_EQ(o.naval_delay, 30000u);

    // SetDefaults undoes every change, the unstored states included.
    AIOptionsC changed;
    ChangeEveryStoredField(changed);
    changed.overlay_map_shown = 1;
    changed.scenario_name = "x";
    changed.SetDefaults();
    // The archive form covers the stored fields in one comparison; the two unstored ones changed
    // above are then checked by name.
    EXPECT_EQ(StoredForm(changed), StoredForm(o));
    EXPECT_EQ(changed.overlay_map_shown, 0);
    EXPECT_TRUE(changed.scenario_name.Empty());
}

TEST(OptionsRecord, CopyAndAssignmentTakeEveryField) {
    AIOptionsC source;
    // The stored fields are changed by the helper and the unstored ones below it, so a field
    // forgotten by the copy constructor or by the assignment would show its default.
    ChangeEveryStoredField(source);
    source.overlay_rotation = 2;
    source.message_panel = 0;
    source.overlay_map_shown = 1;
    source.game_mode = 2;
    source.saved_games = 1;
    source.scenario_name = "Bridge";
    source.chosen_entry = "Bridge.op";
    source.save_name = "Mine";
    AIOptionsC copied(source);
    AIOptionsC assigned;
    assigned = source;
    for (const AIOptionsC* o : {&copied, &assigned}) {
        // This comparison covers the stored fields apart from the version, which is written as
        // zero in both forms. The checks after it cover what the archive does not hold.
        EXPECT_EQ(StoredForm(*o), StoredForm(source));
        EXPECT_EQ(o->overlay_rotation, 2);
        EXPECT_EQ(o->message_panel, 0);
        EXPECT_EQ(o->overlay_map_shown, 1);
        EXPECT_EQ(o->game_mode, 2);
        EXPECT_EQ(o->saved_games, 1);
        EXPECT_EQ(o->scenario_name, String("Bridge"));
        EXPECT_EQ(o->chosen_entry, String("Bridge.op"));
        EXPECT_EQ(o->save_name, String("Mine"));
    }
}

TEST(OptionsRecord, RoundTripWritesTheSameBytesAndItsStreamSize) {
    auto* record = new AIOptionsC;
    ChangeEveryStoredField(*record);
    const int32_t size = record->GetStreamSize();
    Bytes first = StreamOf(record);
    // Class name and object name, 86 bytes of fields, and the two names.
    EXPECT_EQ(size, 4 + 10 + 4 + 86 + 9 + 8);
    // A stream from ToBytes has no file header; the same record in a file is 8 bytes longer.
    EXPECT_EQ(static_cast<int32_t>(first.size()), size);

    Archive archive;
    AIOptionsC* read = ReadBack<AIOptionsC>(archive, first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->player_name, String("Hauptmann"));
    EXPECT_EQ(read->naval_delay, 7000u);
    // The record read is assigned to a new one before writing, so equal bytes mean that reading,
    // assigning and writing each kept the stored fields.
    auto* fresh = new AIOptionsC;
    *fresh = *read;
    EXPECT_EQ(StreamOf(fresh), first);
}

TEST(OptionsRecord, VersionIsReadButAlwaysWrittenAsZero) {
    AIOptionsC record;
    // This shows the writing half: 7 goes in and 0 comes back. That the reader does take the
    // version from the bytes is shown by ReadsAHandMadeFile, where a 3 arrives in the record.
    record.version = 7;
    Bytes bytes = StoredForm(record);
    Archive archive;
    AIOptionsC* read = ReadBack<AIOptionsC>(archive, bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->version, 0);
}

TEST(ScenarioStreamer, FactoryDefaultsAndRoundTrip) {
    // The class is looked up by its name, which is also what a stream holds in front of each
    // object.
    QV_Util::MakeFunction make = QV_Util::ClassFactory::FindMake("_ScenarioOptionsStreamer");
    ASSERT_NE(make, nullptr);
    auto* made = dynamic_cast<_ScenarioOptionsStreamer*>(make());
    ASSERT_NE(made, nullptr);
    // The streamer starts these numbers at -1, whereas a record starts with usable values such as
    // a fire modifier of 5. The three delays alone start at the same 30000 in both classes.
    EXPECT_EQ(made->side, -1);
    EXPECT_EQ(made->handicap[0], -1);
    EXPECT_EQ(made->handicap[1], -1);
    EXPECT_EQ(made->time_limit, -1);
    EXPECT_EQ(made->game_mode, -1);
    EXPECT_EQ(made->fire_modifier_level, -1);
    EXPECT_EQ(made->game_speed, -1);
    EXPECT_EQ(made->no_morale + made->fixed_qualities + made->enemy_always_visible + made->all_locations_win, 0);
    EXPECT_TRUE(made->scenario_name.Empty() && made->chosen_entry.Empty() && made->save_name.Empty());
    EXPECT_EQ(made->air_delay, 30000u);
    EXPECT_EQ(made->artillery_delay, 30000u);
    EXPECT_EQ(made->naval_delay, 30000u);
    // This object was never given to an archive, so the test deletes it itself.
    delete made;

    auto* streamer = new _ScenarioOptionsStreamer;
    streamer->side = 1;
    streamer->handicap[0] = 2;
    streamer->handicap[1] = 0;
    streamer->time_limit = 3;
    streamer->no_morale = 1;
    streamer->all_locations_win = 1;
    streamer->game_mode = 2;
    streamer->fire_modifier_level = 4;
    streamer->game_speed = 0;
    streamer->scenario_name = "Normandy";
    streamer->chosen_entry = "Normandy.cpn";
    streamer->save_name = "Day2";
    streamer->air_delay = 1000;
    streamer->artillery_delay = 2000;
    streamer->naval_delay = 999000;
    // Taken before StreamOf, as for the options record. The sum is 112: 4 + 24 for the class name,
    // 4 for the object name's length, 56 for the fields with three string lengths among them, and
    // 8, 12 and 4 for the texts "Normandy", "Normandy.cpn" and "Day2".
    const int32_t size = streamer->GetStreamSize();
    Bytes first = StreamOf(streamer);
    EXPECT_EQ(size, 4 + 24 + 4 + 56 + 8 + 12 + 4);
    EXPECT_EQ(static_cast<int32_t>(first.size()), size);

    Archive archive;
    auto* read = ReadBack<_ScenarioOptionsStreamer>(archive, first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->chosen_entry, String("Normandy.cpn"));
    EXPECT_EQ(read->naval_delay, 999000u);
    // Writing the object just read must give the first stream again, which covers the fields not
    // checked by name above.
    EXPECT_EQ(StreamOf(read), first);
}

// One options file made byte by byte: the field order the game writes.
TEST_F(OptionsFile, ReadsAHandMadeFile) {
    Bytes b;
    // Appends n bytes as they lie in memory; the helpers below build on it, so numbers get the
    // byte order of the machine that runs the test.
    auto raw = [&](const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    auto i32 = [&](int32_t v) { raw(&v, 4); };
    auto u8 = [&](uint8_t v) { raw(&v, 1); };
    // A string is a 4-byte length and then its characters, with no terminator, so "Ivan" takes 8
    // bytes.
    auto str = [&](const std::string& s) {
        i32(static_cast<int32_t>(s.size()));
        raw(s.data(), s.size());
    };
    float distance = 150.0f;
    i32(1), i32(0);                    // archive file header
    str("AIOptionsC"), str("");        // class and object name
    i32(3);                            // version
    str("Ivan"), str("192.168.0.9");   // player name, host address
    raw(&distance, 4);                 // draw distance
    // The fifth and sixth switches, weather effects and group rings, have to be 1 here. Load turns
    // both on whatever the file says, so a 0 would come back from Save as a 1 and the byte
    // comparison at the end would fail.
    u8(0), u8(1), u8(0), u8(1), u8(1), u8(1), u8(0);  // texture detail .. jump map
    u8(0);                             // orders menu
    // These and the later numbers lie inside the ranges Load accepts, so that Save can give the
    // same bytes back. The camera heights 20 and 150 fit 2 to 25 and 100 to 300, and the pause
    // interval 45 fits 10 to 120.
    i32(20), i32(150);                 // camera heights
    u8(0), u8(1);                      // camera while paused, automatic pause
    i32(45), i32(3), i32(0);           // pause interval, fire modifier, speed
    u8(0), u8(1);                      // music, unit voices
    i32(0);                            // ambience
    u8(0), u8(1);                      // German, French voices
    i32(1), i32(2), i32(0), i32(1);    // side, handicaps, time limit
    u8(1), u8(0), u8(1), u8(0);        // realism switches
    i32(4000), i32(5000), i32(6000);   // support delays
    WriteBytes(OptionsPath(), b);

    AIOptionsC o;
    o.Load();
    // Load keeps the version found in the file; it is Save that turns it into zero.
    EXPECT_EQ(o.version, 3);
    EXPECT_EQ(o.player_name, String("Ivan"));
    EXPECT_EQ(o.host_address, String("192.168.0.9"));
    EXPECT_EQ(o.draw_distance, 150.0f);
    EXPECT_EQ(o.texture_detail, 0);
    EXPECT_EQ(o.trees, 1);
    EXPECT_EQ(o.unit_marks, 0);
    EXPECT_EQ(o.casualty_decals, 1);
    EXPECT_EQ(o.jump_map, 0);
    EXPECT_EQ(o.orders_menu, 0);
    EXPECT_EQ(o.camera_min_height, 20);
    EXPECT_EQ(o.camera_max_height, 150);
    EXPECT_EQ(o.update_while_paused, 0);
    EXPECT_EQ(o.auto_pause, 1);
    EXPECT_EQ(o.auto_pause_interval, 45);
    EXPECT_EQ(o.fire_modifier_level, 3);
    EXPECT_EQ(o.game_speed, 0);
    EXPECT_EQ(o.music, 0);
    EXPECT_EQ(o.unit_voices, 1);
    EXPECT_EQ(o.ambience, 0);
    EXPECT_EQ(o.german_voices, 0);
    EXPECT_EQ(o.french_voices, 1);
    EXPECT_EQ(o.side, 1);
    EXPECT_EQ(o.handicap[0], 2);
    EXPECT_EQ(o.handicap[1], 0);
    EXPECT_EQ(o.time_limit, 1);
    EXPECT_EQ(o.no_morale, 1);
    EXPECT_EQ(o.fixed_qualities, 0);
    EXPECT_EQ(o.enemy_always_visible, 1);
    EXPECT_EQ(o.all_locations_win, 0);
    EXPECT_EQ(o.air_delay, 4000u);
    EXPECT_EQ(o.artillery_delay, 5000u);
    EXPECT_EQ(o.naval_delay, 6000u);

    // Save writes the same layout back, with version 0.
    b[8 + 4 + 10 + 4] = 0;
    // The byte cleared above, at 8 + 4 + 10 + 4 = 26, is the start of the version: it follows the
    // file header, the class name with its length and the length of the object name. The other
    // three bytes of the version are zero already.
    ASSERT_TRUE(o.Save());
    EXPECT_EQ(FileBytes(OptionsPath()), b);
}

// One value or group of values to load: store puts it into the record that goes to the file, and
// check looks at the record that Load filled from that file.
struct LoadCase {
    const char* what;
    std::function<void(AIOptionsC&)> store;
    std::function<void(const AIOptionsC&)> check;
};

TEST_F(OptionsFile, LoadChecksEveryValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range values are not all treated alike. Draw distance, camera heights, delays, pause
    // interval, fire modifier and speed move to the nearest limit. A bad time limit becomes 3 from
    // either side, a side of 2 becomes 0 and an ambience of 5 becomes -1. A bad handicap is passed
    // over, and the record keeps the one it had.
    const LoadCase cases[] = {
        {"draw distance 500", [](AIOptionsC& o) { o.draw_distance = 500.0f; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.draw_distance, 300.0f); }},
        {"draw distance -1", [](AIOptionsC& o) { o.draw_distance = -1.0f; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.draw_distance, 0.0f); }},
        {"draw distance not a number", [nan](AIOptionsC& o) { o.draw_distance = nan; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.draw_distance, 100.0f); }},
        {"camera 1 and 50", [](AIOptionsC& o) { o.camera_min_height = 1, o.camera_max_height = 50; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.camera_min_height, 2); EXPECT_EQ(o.camera_max_height, 100); }},
        {"camera 30 and 400", [](AIOptionsC& o) { o.camera_min_height = 30, o.camera_max_height = 400; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.camera_min_height, 25); EXPECT_EQ(o.camera_max_height, 300); }},
        {"delays 0 and 10,000,000",
         [](AIOptionsC& o) { o.air_delay = 0, o.artillery_delay = 10000000, o.naval_delay = 0xFFFFFFFFu; },
         [](const AIOptionsC& o) {
             // The delays are held between 1000 and 999000. The naval value shows that they are
             // compared as unsigned numbers: 0xFFFFFFFF taken as -1 would have ended at 1000.
             EXPECT_EQ(o.air_delay, 1000u); EXPECT_EQ(o.artillery_delay, 999000u); EXPECT_EQ(o.naval_delay, 999000u);
         }},
        {"time limit 7", [](AIOptionsC& o) { o.time_limit = 7; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.time_limit, 3); }},
        {"time limit -1", [](AIOptionsC& o) { o.time_limit = -1; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.time_limit, 3); }},
        {"side 2", [](AIOptionsC& o) { o.side = 2; }, [](const AIOptionsC& o) { EXPECT_EQ(o.side, 0); }},
        {"side 1", [](AIOptionsC& o) { o.side = 1; }, [](const AIOptionsC& o) { EXPECT_EQ(o.side, 1); }},
        {"ambience 5", [](AIOptionsC& o) { o.ambience = 5; }, [](const AIOptionsC& o) { EXPECT_EQ(o.ambience, -1); }},
        {"ambience 0", [](AIOptionsC& o) { o.ambience = 0; }, [](const AIOptionsC& o) { EXPECT_EQ(o.ambience, 0); }},
        {"handicaps 3 and 2", [](AIOptionsC& o) { o.handicap[0] = 3, o.handicap[1] = 2; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.handicap[0], 0); EXPECT_EQ(o.handicap[1], 2); }},
        {"handicaps -1 and 0", [](AIOptionsC& o) { o.handicap[0] = -1, o.handicap[1] = 0; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.handicap[0], 0); EXPECT_EQ(o.handicap[1], 0); }},
        {"weather and rings off", [](AIOptionsC& o) { o.weather_effects = 0, o.group_rings = 0; },
         [](const AIOptionsC& o) { EXPECT_EQ(o.weather_effects, 1); EXPECT_EQ(o.group_rings, 1); }},
        {"pause interval 5, fire modifier 12, speed 3",
         [](AIOptionsC& o) { o.auto_pause_interval = 5, o.fire_modifier_level = 12, o.game_speed = 3; },
         [](const AIOptionsC& o) {
             // These are the upper limits, 9 and 2, for fire modifier and speed, and the lower
             // limit, 10, for the pause interval. The next case tests the opposite ends.
             EXPECT_EQ(o.auto_pause_interval, 10); EXPECT_EQ(o.fire_modifier_level, 9); EXPECT_EQ(o.game_speed, 2);
         }},
        {"pause interval 200, fire modifier -4, speed -1",
         [](AIOptionsC& o) { o.auto_pause_interval = 200, o.fire_modifier_level = -4, o.game_speed = -1; },
         [](const AIOptionsC& o) {
             EXPECT_EQ(o.auto_pause_interval, 120); EXPECT_EQ(o.fire_modifier_level, 0); EXPECT_EQ(o.game_speed, 0);
         }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        AIOptionsC stored;
        c.store(stored);
        // Each case replaces the file of the case before, and a new record then loads it, so no
        // value carries over from one case to the next.
        Store(stored);
        // The current record: handicap 0 set away from its default, so a
        // refused stored handicap is seen to leave it.
        AIOptionsC o;
        // With the default of 1 left in place, a Load that reset a bad handicap to its default
        // could not be told from one that left it alone. Expecting 0 tells them apart.
        o.handicap[0] = 0;
        o.Load();
        c.check(o);
    }
}

TEST_F(OptionsFile, UnstoredFieldsStayAsTheyAre) {
    AIOptionsC stored;
    ChangeEveryStoredField(stored);
    Store(stored);
    AIOptionsC o;
    o.game_mode = 2;
    o.saved_games = 1;
    o.scenario_name = "A";
    o.chosen_entry = "B";
    o.save_name = "C";
    o.overlay_rotation = 3;
    o.message_panel = 0;
    o.overlay_map_shown = 1;
    o.Load();
    // This shows that the file really was loaded. Without it, a Load that did nothing would pass
    // the checks on the unstored fields below.
    EXPECT_EQ(o.player_name, String("Hauptmann"));
    EXPECT_EQ(o.game_mode, 2);
    EXPECT_EQ(o.saved_games, 1);
    EXPECT_EQ(o.scenario_name, String("A"));
    EXPECT_EQ(o.chosen_entry, String("B"));
    EXPECT_EQ(o.save_name, String("C"));
    EXPECT_EQ(o.overlay_rotation, 3);
    EXPECT_EQ(o.message_panel, 0);
    EXPECT_EQ(o.overlay_map_shown, 1);
}

// Missing, foreign, short or corrupt files leave the record untouched.
TEST_F(OptionsFile, UnreadableFilesChangeNothing) {
    AIOptionsC stored;
    // With the stored fields changed in the file, a Load that gave up halfway after copying some
    // of them would show against the defaults.
    ChangeEveryStoredField(stored);
    Store(stored);
    const Bytes whole = FileBytes(OptionsPath());

    Archive foreign;
    foreign.Add(new _ScenarioOptionsStreamer);
    // A good options record follows in second place, yet the file is still refused, because the
    // first object has to be the options record.
    foreign.Add(new AIOptionsC(stored));
    ASSERT_TRUE(foreign.WriteFile(install_.File("foreign.sav").c_str()));
    const Bytes foreignFirst = FileBytes(install_.File("foreign.sav"));

    Bytes nan = whole;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan[8 + 4 + 10 + 4 + 4 + 4 + 9 + 4 + 8], &notANumber, 4);

    // The record ends with three 4-byte delays, so cutting 5 bytes takes the naval delay and one
    // byte of the artillery delay. Eight bytes are a complete header with no object after it, and
    // six are not even a header.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut inside the record", Bytes(whole.begin(), whole.end() - 5)},
        {"header only", Bytes(whole.begin(), whole.begin() + 8)},
        {"shorter than the header", Bytes(whole.begin(), whole.begin() + 6)},
        {"first object not an options record", foreignFirst},
        {"wrong file version", [&] {
             Bytes v = whole;
             // The first number of the header is 1 in a file that can be read.
             v[0] = 12;
             return v;
         }()},
        {"trailing garbage", [&] {
             Bytes v = whole;
             // The added bytes look like a string length of 3 with one character after it. The
             // complete record in front of them does not save the file: it is refused as a whole.
             v.insert(v.end(), {3, 0, 0, 0, 'x'});
             return v;
         }()},
    };
    AIOptionsC defaults;
    const std::string refused = "options.sav cannot be read: the default options are used.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(OptionsPath(), c.bytes);
        AIOptionsC o;
        // The capture has to exist before Load, so that it holds the messages of this one call and
        // the comparison below can be exact.
        win::DebugOutputCapture log;
        o.Load();
        EXPECT_EQ(StoredForm(o), StoredForm(defaults));
        // Said once, so the player learns why the settings are gone; a
        // record of another class is refused before it is built.
        if (c.bytes == foreignFirst) {
            // Two messages come in this order: the archive names the class it refused, then Load
            // says that the defaults are used.
            EXPECT_EQ(log.Text(), "Archive: refused an object of class \"_ScenarioOptionsStreamer\", which this "
                                  "reader does not accept.\n" + refused);
        } else {
            EXPECT_EQ(log.Text(), refused);
        }
    }
    // A missing file is not treated like a damaged one: the record also keeps its defaults, but
    // nothing is logged.
    std::filesystem::remove(OptionsPath());
    AIOptionsC o;
    win::DebugOutputCapture log;
    o.Load();
    EXPECT_EQ(StoredForm(o), StoredForm(defaults));
    EXPECT_EQ(log.Text(), "");  // a first start

    // The whole file still loads, so the cases above failed for their fault.
    WriteBytes(OptionsPath(), whole);
    o.Load();
    EXPECT_EQ(o.player_name, String("Hauptmann"));
    // The capture has been running since the load of the missing file, so this covers both loads.
    EXPECT_EQ(log.Text(), "");
    // A draw distance that is not a number takes the default.
    WriteBytes(OptionsPath(), nan);
    // The value is moved away from 100 first. This shows that a draw distance that is not a number
    // gives the default and does not leave the current value, which the table in
    // LoadChecksEveryValue cannot show.
    o.draw_distance = 42.0f;
    o.Load();
    EXPECT_EQ(o.draw_distance, 100.0f);
}

TEST_F(OptionsFile, SaveReplacesTheFileWhole) {
    AIOptionsC o;
    ChangeEveryStoredField(o);
    ASSERT_TRUE(o.Save());
    AIOptionsC back;
    back.Load();
    // Everything stored comes back, except the two switches never taken.
    back.weather_effects = 0;
    back.group_rings = 0;
    EXPECT_EQ(StoredForm(back), StoredForm(o));
    // The record is a local, so no archive may still hold a reference to it once Save has
    // returned.
    EXPECT_EQ(o.GetRefCount(), 0);
    // Nothing but the file is left in the folder.
    int files = 0;
    // The folder was empty at the start, so a working file left behind by Save would raise the
    // count above one.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(install_.Path())) ++files;
    EXPECT_EQ(files, 1);
}

// A write that fails says why and keeps the file there before; a second
// game on an installation another game holds writes nothing, so the first
// game's options and the second's never replace each other unseen.
TEST_F(OptionsFile, AFailedOrHeldBackSaveSaysWhyAndKeepsTheFile) {
    AIOptionsC first;
    first.draw_distance = 120.0f;
    ASSERT_TRUE(first.Save());
    const Bytes before = FileBytes(OptionsPath());
    AIOptionsC second;
    // The two records differ in this value, so the bytes of the file tell which of them was saved
    // last.
    second.draw_distance = 200.0f;

    // Another game holds this folder: this one learns so, and saves nothing.
    ASSERT_TRUE(win::HoldFolderForTest(install_.Path().string()));
    // The folder is already taken, so this process fails to hold it and remembers that another
    // game has it; Save then refuses with that reason.
    EXPECT_FALSE(win::HoldInstallation());
    EXPECT_TRUE(win::AnotherGameHoldsInstallation());
    std::string why;
    EXPECT_FALSE(second.Save(&why));
    EXPECT_EQ(why, "another QOVA is running on this installation and keeps its own");
    EXPECT_EQ(FileBytes(OptionsPath()), before);
    // Once it has gone, a game started then holds the folder and saves.
    win::ReleaseFolderForTest(install_.Path().string());
    // The folder must be released first and the failed attempt forgotten after that; only then
    // does the next HoldInstallation stand for a newly started game.
    win::ForgetHoldForTest();
    EXPECT_TRUE(win::HoldInstallation());
    EXPECT_FALSE(win::AnotherGameHoldsInstallation());
    EXPECT_FALSE(win::HoldFolderForTest(install_.Path().string())) << "held by this process now";
    ASSERT_TRUE(second.Save(&why));
    EXPECT_NE(FileBytes(OptionsPath()), before);
    // The hold is given up again here, so that it does not last beyond this test.
    win::ForgetHoldForTest();

    // A folder where the file would go: the reason, and no file made.
    std::filesystem::remove(OptionsPath());
    // The file has to be removed first, because a directory cannot be made under a name that a
    // file still has.
    std::filesystem::create_directory(OptionsPath());
    EXPECT_FALSE(second.Save(&why));
    EXPECT_EQ(why, "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(OptionsPath()));
}

TEST(OptionsPaths, FoldersPathsAndMasksByGameMode) {
    // In mode 0 the saved flag changes the scenario folder itself, and there is no separate save
    // folder. In modes 1 and 2 both folders stay the same and the flag changes just the mask, for
    // example from "game\\operations\\*.op" to "game\\save\\operations\\*.sav". Mode 3 has a
    // scenario folder alone, and the modes 4 and -1 have nothing.
    const struct {
        int32_t mode;
        uint8_t saved;
        const char* scenarioFolder;
        const char* saveFolder;
        const char* mask;
    } cases[] = {
        {0, 0, "game\\battles\\", "", "game\\battles\\*.btl"},
        {0, 1, "game\\save\\custombattles\\", "", "game\\save\\custombattles\\*.btl"},
        {1, 0, "game\\operations\\", "game\\save\\operations\\", "game\\operations\\*.op"},
        {1, 1, "game\\operations\\", "game\\save\\operations\\", "game\\save\\operations\\*.sav"},
        {2, 0, "game\\campaigns\\", "game\\save\\campaigns\\", "game\\campaigns\\*.cpn"},
        {2, 1, "game\\campaigns\\", "game\\save\\campaigns\\", "game\\save\\campaigns\\*.sav"},
        {3, 0, "game\\Basic\\", "", ""},
        {3, 1, "game\\Basic\\", "", ""},
        {4, 1, "", "", ""},
        {-1, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.saved));
        AIOptionsC o;
        o.game_mode = c.mode;
        o.saved_games = c.saved;
        o.scenario_name = "Bridge";
        o.save_name = "Mine";
        EXPECT_EQ(o.GetScenarioFolder(), String(c.scenarioFolder));
        EXPECT_EQ(o.GetSaveFolder(), String(c.saveFolder));
        EXPECT_EQ(o.GetFileMask(), String(c.mask));
        // The path takes the extension ".scn" in each mode, even where the mask looks for ".btl",
        // ".op" or ".cpn". Where the mode has no folder, the bare file name is left.
        EXPECT_EQ(o.GetScenarioPath(), String(c.scenarioFolder) + String("Bridge.scn"));
        EXPECT_EQ(o.GetSavePath(), String(c.saveFolder) + String("Mine.sav"));
    }
    AIOptionsC o;
    o.game_mode = 1;
    o.saved_games = 1;
    o.save_name = "Day2";
    EXPECT_EQ(o.GetSavePath(), String("game\\save\\operations\\Day2.sav"));
    // The same record changes its mode, which shows that the path is worked out from the current
    // game_mode at each call and not kept from the earlier one.
    o.game_mode = 0;
    EXPECT_EQ(o.GetSavePath(), String("Day2.sav"));
}

TEST(OptionsPaths, SetGameModeAndTimeLimitRefuseOtherValues) {
    AIOptionsC o;
    const struct {
        int32_t given, mode, limit;
    } cases[] = {{0, 0, 0}, {3, 3, 3}, {2, 2, 2}, {7, 0, 3}, {-1, 0, 3}, {4, 0, 3}};
    for (const auto& c : cases) {
        // Both fields start at accepted values that a refusal does not give, so the test can tell
        // a replaced value from one left alone. Given 7, the mode goes from 2 to 0 and the time
        // limit from 1 to 3.
        o.game_mode = 2;
        o.time_limit = 1;
        o.SetGameMode(c.given);
        o.SetTimeLimit(c.given);
        EXPECT_EQ(o.game_mode, c.mode) << c.given;
        EXPECT_EQ(o.time_limit, c.limit) << c.given;
    }
}

// The set-up part of a record as it goes into a save game.
void SetUpOf(AIOptionsC& o) {
    // The values are within the accepted ranges and, apart from enemy_always_visible, differ from
    // the defaults, so a field lost on the way would be seen.
    o.side = 1;
    o.handicap[0] = 2;
    o.handicap[1] = 0;
    o.time_limit = 1;
    o.no_morale = 1;
    o.fixed_qualities = 1;
    o.enemy_always_visible = 0;
    o.all_locations_win = 1;
    o.game_mode = 1;
    o.fire_modifier_level = 7;
    o.game_speed = 2;
    o.scenario_name = "Bridge";
    o.chosen_entry = "Bridge.op";
    o.save_name = "Day2";
    o.air_delay = 1500;
    o.artillery_delay = 2500;
    o.naval_delay = 3500;
}

TEST_F(OptionsFile, SetUpTravelsThroughASaveGame) {
    AIOptionsC source;
    SetUpOf(source);
    // Set so that the check at the end can show that the flag stays behind.
    source.saved_games = 1;
    Archive save;
    EXPECT_TRUE(source.WriteScenarioOptions(save));
    // The set-up goes in as a single object, and the archive may hold others beside it.
    ASSERT_EQ(save.GetCount(), 1);
    EXPECT_STREQ(save.GetObject(0)->GetClassInfo()->GetClassName().GetNarrow(), "_ScenarioOptionsStreamer");
    ASSERT_TRUE(save.WriteFile(install_.File("game.sav").c_str()));

    AIOptionsC o;
    ASSERT_TRUE(o.LoadScenarioOptions(install_.File("game.sav").c_str()));
    // This is a default record with the same set-up, so the comparison also shows that loading
    // left the other options, such as the player name, at their defaults.
    AIOptionsC want;
    SetUpOf(want);
    EXPECT_EQ(StoredForm(o), StoredForm(want));
    EXPECT_EQ(o.game_mode, 1);
    EXPECT_EQ(o.scenario_name, String("Bridge"));
    EXPECT_EQ(o.chosen_entry, String("Bridge.op"));
    EXPECT_EQ(o.save_name, String("Day2"));
    // The saved-games flag is not carried.
    EXPECT_EQ(o.saved_games, 0);

    EXPECT_FALSE(o.LoadScenarioOptions(install_.File("missing.sav").c_str()));
}

TEST(ScenarioStreamer, SaveWithoutStreamerChangesNothing) {
    Archive save;
    // An options record in the save is not accepted in place of the streamer, although it has many
    // of the same fields.
    save.Add(new AIOptionsC);
    AIOptionsC o;
    SetUpOf(o);
    // The copy is taken after the set-up is filled in, so a reader that reset the fields on
    // failure would be noticed.
    const AIOptionsC before(o);
    EXPECT_FALSE(o.ReadScenarioOptions(save));
    EXPECT_FALSE(o.ReadScenarioOptions(Archive()));
    EXPECT_EQ(StoredForm(o), StoredForm(before));
    EXPECT_EQ(o.save_name, String("Day2"));
    EXPECT_EQ(o.game_mode, 1);
}

TEST(ScenarioStreamer, HostileSetUpIsCheckedLikeTheOptionsFile) {
    auto* hostile = new _ScenarioOptionsStreamer;
    hostile->side = 5;
    hostile->handicap[0] = 9;
    hostile->handicap[1] = -2;
    hostile->time_limit = 40;
    hostile->game_mode = 7;
    hostile->fire_modifier_level = 100;
    hostile->game_speed = 9;
    hostile->scenario_name = "..\\..\\etc";
    hostile->chosen_entry = "ok.btl";
    hostile->save_name = "..\\x";
    hostile->air_delay = 0;
    hostile->artillery_delay = 50000000;
    hostile->naval_delay = 0xFFFFFFFFu;
    Archive save;
    save.Add(new AIOptionsC);  // a streamer need not come first
    save.Add(hostile);
    auto* later = new _ScenarioOptionsStreamer;
    // The side tells which streamer was used: the 5 of the first is corrected to 0, while this one
    // would have given 1. The first streamer found is the one that counts.
    later->side = 1;
    save.Add(later);

    AIOptionsC o;
    // Both handicaps in the save are out of range, so these current values must remain. Neither is
    // the default of 1, so a reset would show.
    o.handicap[0] = 2;
    o.handicap[1] = 0;
    ASSERT_TRUE(o.ReadScenarioOptions(save));
    EXPECT_EQ(o.side, 0);
    EXPECT_EQ(o.handicap[0], 2);
    EXPECT_EQ(o.handicap[1], 0);
    EXPECT_EQ(o.time_limit, 3);
    // An unknown mode becomes 0, as it does in SetGameMode.
    EXPECT_EQ(o.game_mode, 0);
    EXPECT_EQ(o.fire_modifier_level, 9);
    EXPECT_EQ(o.game_speed, 2);
    EXPECT_TRUE(o.scenario_name.Empty());
    // The names are judged one by one: this one is kept although the other two are refused.
    EXPECT_EQ(o.chosen_entry, String("ok.btl"));
    EXPECT_TRUE(o.save_name.Empty());
    EXPECT_EQ(o.air_delay, 1000u);
    EXPECT_EQ(o.artillery_delay, 999000u);
    EXPECT_EQ(o.naval_delay, 999000u);
}

TEST(ScenarioStreamer, OnlyPlainFileNamesAreKept) {
    // A name is dropped when it holds a slash, a backslash, a colon, a control character such as a
    // tab, or two dots in a row, even in the middle as in "x..y". Single dots, a leading dot and
    // spaces are allowed.
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"Day2", true},          {"my save.v2", true}, {"..\\x", false},   {"..", false},
        {"a/b", false},          {"c:x", false},       {"a\\b", false},    {"x..y", false},
        {"tab\there", false},    {"", true},           {".hidden", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* streamer = new _ScenarioOptionsStreamer;
        streamer->scenario_name = c.name;
        streamer->chosen_entry = c.name;
        streamer->save_name = c.name;
        Archive save;
        save.Add(streamer);
        AIOptionsC o;
        // An old name is in place so that a refused one can be seen to clear it. This differs from
        // the handicaps, where a refused value leaves the current one.
        o.save_name = "old";
        // A refused name does not make the read fail: the result says that a streamer was found.
        ASSERT_TRUE(o.ReadScenarioOptions(save));
        const String want = c.kept ? String(c.name) : String();
        EXPECT_EQ(o.scenario_name, want);
        EXPECT_EQ(o.chosen_entry, want);
        EXPECT_EQ(o.save_name, want);
    }
}

TEST(OptionsRecord, OverlayMapShownFollowsTheRecord) {
    AIOptionsC* saved = TheOptions;
    // With no current record the function answers false, so it can be called before one has been
    // set.
    TheOptions = nullptr;
    EXPECT_FALSE(OverlayMapShown());
    AIOptionsC o;
    TheOptions = &o;
    EXPECT_FALSE(OverlayMapShown());
    o.overlay_map_shown = 1;
    EXPECT_TRUE(OverlayMapShown());
    // The pointer has to be put back before the local record goes out of scope. The checks above
    // do not end the test when they fail, so this line is still reached.
    TheOptions = saved;
}

// qova-archive from the build, beside the demo installation.
CommandRun RunArchiveTool(const std::string& arguments) {
    // The tool is found from the demo folder's parent, so it must have been built in the same tree
    // as the tests.
    const std::filesystem::path tool = DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive";
    return RunCommand(tool.string() + " " + arguments);
}

TEST_F(OptionsFile, ArchiveToolDumpsTheRecordAndTheStreamer) {
    AIOptionsC o;
    o.player_name = "Ivan";
    o.draw_distance = 250.5f;
    o.handicap[1] = 2;
    o.save_name = "Day2";
    Archive archive;
    archive.Add(new AIOptionsC(o));
    // The streamer is added after the options record, and the dump is expected to list the two in
    // that order.
    o.WriteScenarioOptions(archive);
    ASSERT_TRUE(archive.WriteFile(install_.File("game.sav").c_str()));

    CommandRun run = RunArchiveTool("dump " + install_.File("game.sav"));
    EXPECT_EQ(run.status, 0) << run.output;
    // Most of these texts span several lines, so they check the order as well as the values. The
    // third, for instance, needs the streamer to begin directly after the last field of the
    // options record.
    for (const char* line : {"AIOptionsC \"\"\n  version 0\n  player_name \"Ivan\"\n  host_address \"0.0.0.0\"\n"
                             "  draw_distance 250.5\n",
                             "  handicap[1] 2\n", "  naval_delay 30000\n_ScenarioOptionsStreamer \"\"\n  side 0\n",
                             "  save_name \"Day2\"\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;

    // A file it cannot read: one line, a non-zero exit.
    const Bytes whole = FileBytes(install_.File("game.sav"));
    // Three bytes less leaves the last delay of the streamer incomplete, which is enough for the
    // tool to refuse the whole file.
    WriteBytes(install_.File("cut.sav"), Bytes(whole.begin(), whole.end() - 3));
    for (const auto& [name, why] : {std::pair<std::string, std::string>{"cut.sav", "cannot be read as an archive"},
                                    {"missing.sav", "no such file"}}) {
        run = RunArchiveTool("dump " + install_.File(name));
        // Status 1 means that the file could not be used, and 2, further down, that the command
        // itself was not understood. The output is compared whole, so not even a partial dump may
        // come before the message.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "qova-archive: " + install_.File(name) + ": " + why + "\n");
    }
    run = RunArchiveTool("show");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "usage: qova-archive dump FILE | dump-stream FILE [--install DIR]\n");
}

}  // namespace
