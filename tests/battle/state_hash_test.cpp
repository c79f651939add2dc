// The battle state hash: its byte stream, every listed field reaching it,
// the fields left out not reaching it, and the text dump of the same list.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/player.h"
#include "ai/task_force.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "support/current_campaign.h"
#include "support/padding.h"
#include "battle/scenario.h"
#include "battle/state_fields.h"
#include "battle/state_hash.h"
#include "battlefield/data_base.h"
#include "battlefield/buildings.h"
#include "battlefield/demo_installation.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "kit/random.h"
#include "shell/battle_seam.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_tables.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "tests/simulation/empty_battle.h"

namespace {

// Every field the list hands out with its place in the record.
struct Place {
    // The full path with indexes, such as "unit[1].health[-1]"; -1 stands for a field that was
    // listed without an index.
    std::string name;
    void* place;
    // The width in the hash stream, which is not the width in the record for a link or a
    // stopwatch.
    int size;
    // 'u' unsigned, 'i' signed, 'f' float, 't' text, 'l' a link written as an index, 'w' a
    // stopwatch.
    char kind;
    uint64_t bits;  // what the list read from the place
};

// Collects the whole state list in one pass, so the tests can change a field through its address
// or compare the addresses with a record's bytes. The addresses are good only while the records
// they lead into stay where they are.
class Places : public StateFieldVisitor {
public:
    // Each entry of the stack holds the complete prefix, not just its own part, so Leave has
    // nothing to take apart: entering unit 1 and then a point inside it gives "unit[1]." and
    // "unit[1].point[-1].".
    void Enter(const char* name, int32_t index) override {
        path_.push_back((path_.empty() ? "" : path_.back()) + name + "[" + std::to_string(index) + "].");
    }
    void Leave() override { path_.pop_back(); }
    void Number(const char* name, int32_t index, uint64_t bits, int size, char kind, void* place) override {
        // Values that are worked out, such as counts and presence bytes, come without an address.
        // There is nothing in memory to change for them, so they are dropped.
        if (place)
            places.push_back({(path_.empty() ? "" : path_.back()) + name + "[" + std::to_string(index) + "]", place,
                              size, kind, bits});
    }
    void Text(const char* name, char* bytes, size_t length) override {
        places.push_back({(path_.empty() ? "" : path_.back()) + name, bytes, int(length), 't', 0});
    }
    // Kept in the order of the list, which is also the order of the hash stream.
    std::vector<Place> places;

private:
    std::vector<std::string> path_;
};

// Every location held by side 1.
class OneLocation : public GameBattleLockStep {
public:
    int32_t CellOwner(int32_t, int32_t) override { return 1; }
};

// A small battle: a Sherman (its vehicle, crew and mounts) and an MG team,
// with a grid of each kind of two cells, a building, a victory flag and a
// running countdown.
class StateHash : public DemoData {
protected:
    // The base class comes first because Build reads its data base. The values set here are
    // distinct on purpose: the dump tests look for them by number.
    void SetUp() override {
        DemoData::SetUp();
        battle = StartEmptyBattle();
        Build(1006, 0);
        Build(13002, 1);
        TheTerrainMap = new terrain_map;
        // The map borrows the fixture's own array of two cells; TearDown takes the pointer away
        // again before deleting the map.
        TheTerrainMap->cells = cells;
        TheTerrainMap->cell_count = 2;
        TheSectorMap = new sector_map;
        TheSectorMap->cells.resize(2);
        TheRegionMap = new region_map;
        TheRegionMap->cells.resize(2);
        TheMovementGrid.cells.assign(2, movement_cell{});
        // Fixed seeds give the generators a known state in the hash and the dump, where the first
        // shows as "random.crt_state 5".
        SeedCrtRand(5);
        SeedKitRand(5);
        // Two rounds in flight, the second launched last.
        launch_round(-1, {1, 2, 3}, {40, 0, 60}, 2, 1);
        launch_round(-1, {5, 0, 5}, {8, 0, 9}, 0, 4);
        // The first round launched stays at the head of the list, so 500 belongs to the round of
        // shooter 1 and 250 to that of shooter 4.
        FirstRoundInFlight->time_left_ms = 500;
        FirstRoundInFlight->next->time_left_ms = 250;
        BuildingClass* house = new BuildingClass;
        house->index = 0;
        house->stage = 1;
        house->max_stage = 3;
        house->damage = 40;
        Buildings[0] = house;
        BuildingCount = 1;
        // The lock step is a global that may not be set at all. It is remembered here, null
        // included, and given back in TearDown, because location dies with the fixture.
        before = HasBattleLockStep() ? &LockStep() : nullptr;
        SetBattleLockStep(&location);
        // One victory location of 2 points.
        ASSERT_TRUE(test_campaign::MakeCurrent("[Environment]\nWORLDFILE = \"models\\world\\one.wld\"\n"
                                               "[VICTORY_LOCATIONS]\nNUM_VLOCS = 1\n"
                                               "[VLOC_0]\nLOCATION = <3 0 4>\nCONTROL = 2\nPOINT_VALUE = 2\n"));
        TheVictoryFlags = new VictoryFlagsClass;
        TheVictoryFlags->ReadLocations();
        CountdownTimers.init_templates();
        CountdownTimers.start(0);
        // Two support-fire entries: a call and a sound due before it.
        ASSERT_TRUE(battle->queue_support_fire({1.0f, 2.0f, 3.0f}, 900, -1, -1, 1, 39));
        // Queued second but due after 300 instead of 900, so it must come out as entry 0.
        ASSERT_TRUE(battle->queue_support_fire({4.0f, 0.0f, 6.0f}, 300, -1, -1, -1, 602));
    }
    void TearDown() override {
        // Assigning a fresh pool puts the timers back to their initial state, so the running
        // countdown does not reach the next test.
        CountdownTimers = countdown_timer_pool();
        delete TheVictoryFlags;
        TheVictoryFlags = nullptr;
        SetBattleLockStep(before);
        QV_GameSystem::SetCurrentCampaign(nullptr);
        CleanupAllBuildings();
        clear_rounds_in_flight();
        TheMovementGrid.cells.clear();
        // The cells are a member array of the fixture, so the map must not be left holding them
        // when it is deleted.
        TheTerrainMap->cells = nullptr;
        delete TheTerrainMap;
        TheTerrainMap = nullptr;
        delete TheSectorMap;
        TheSectorMap = nullptr;
        delete TheRegionMap;
        TheRegionMap = nullptr;
        // Units and weapon slots are removed while the battle still exists, since the removal goes
        // through its methods; the base class, whose data base was there first, goes last.
        battle->delete_all_units();
        battle->delete_all_weapon_slots();
        release_battle_scenario();
        clear_battle_tables();
        DemoData::TearDown();
    }
    // Makes a group in the next empty slot and fills it from the data base. It uses EXPECT because
    // the ASSERT macros return without a value, which a function with a result cannot do.
    full_group* Build(int code, int side) {
        full_group* g = group_table[battle->new_group()];
        g->reset_links();
        g->side = side;
        EXPECT_EQ(g->build_from_data_base(code, nullptr), 1) << code;
        return g;
    }
    scenario* battle = nullptr;
    uint32_t cells[2] = {0x00100005u, 0x00200011u};
    OneLocation location;
    BattleLockStep* before = nullptr;
};

// Applying it twice restores the place, so callers undo a change by calling it again.
void Flip(const Place& p) {
    auto* bytes = static_cast<uint8_t*>(p.place);
    // The lowest bit of a number, a float's lowest mantissa bit, a text's
    // first byte, a stopwatch's start: each a change no rounding hides.
    bytes[0] ^= 1;
}

// A stretch of a record that the state list leaves out on purpose, with the name a failure report
// should show for it.
struct Span {
    const char* name;
    const void* at;
    size_t size;
};

// An order list's own and its orders' object parts.
void OrderListSpans(const AIGroupOrderList& l, std::vector<Span>& out) {
    // The object part is what lies before the first member of the class itself, measured as the
    // distance between the two addresses. Each order in the list has such a part too, the list's
    // own order included.
    out.push_back({"order list object part", &l, size_t(reinterpret_cast<const char*>(&l.slots[0]) -
                                                       reinterpret_cast<const char*>(&l))});
    auto order = [&out](const AIGroupOrder& o) {
        out.push_back({"order object part", &o,
                       size_t(reinterpret_cast<const char*>(&o.valid) - reinterpret_cast<const char*>(&o))});
    };
    for (const AIGroupOrder& o : l.slots) order(o);
    order(l.own_order);
}

// Every byte of the record is read by the list, named as left out, or
// padding; the first byte that is none of these fails, named after the
// listed field before it.
template <class T>
void ExpectEveryByteAccountedFor(const char* what, const T& record, const std::vector<Place>& places,
                                 const std::vector<Span>& left_out) {
    const auto* base = reinterpret_cast<const uint8_t*>(&record);
    // Padding starts out as accounted for. Its content is not defined and no field can claim it,
    // so counting it would make each record with a gap fail.
    std::vector<bool> seen = PaddingBytes<T>();
    std::vector<std::string> names(sizeof(T));
    auto mark = [&](const void* at, size_t size, const std::string& name) {
        const auto* p = static_cast<const uint8_t*>(at);
        // The list covers the whole battle and this check one record, so places that start
        // elsewhere are passed over.
        if (p < base || p >= base + sizeof(T)) return;
        for (size_t i = size_t(p - base); i < size_t(p - base) + size && i < sizeof(T); ++i) {
            seen[i] = true;
            names[i] = name;
        }
    };
    for (const Place& p : places) {
        // The size noted for a link is that of the index in the stream, and the field in the
        // record is a pointer. A stopwatch takes up its whole object. Without this the rest of
        // their bytes would be reported as forgotten.
        const size_t size = p.kind == 'l' ? sizeof(void*) : p.kind == 'w' ? sizeof(Stopwatch) : size_t(p.size);
        mark(p.place, size, p.name);
    }
    for (const Span& s : left_out) mark(s.at, s.size, s.name);
    // Remembers the last named field passed, because an offset alone says little: the byte
    // reported usually belongs to a member newly added right behind that field.
    std::string before = "the start";
    for (size_t i = 0; i < sizeof(T); ++i) {
        if (!names[i].empty()) before = names[i];
        if (!seen[i]) {
            ADD_FAILURE() << what << " byte " << i << ", after " << before << ", is neither listed nor left out";
            return;
        }
    }
}

// What a unit record holds that the list leaves out, by name.
std::vector<Span> UnitLeftOut(soldier& u) {
    const anim_state& a = u.anim;
    std::vector<Span> unit_left_out = {
        {"object part", &u, size_t(reinterpret_cast<char*>(&u.index) - reinterpret_cast<char*>(&u))},
        {"visible", &u.visible, sizeof u.visible},
        {"model_visible", &u.model_visible, sizeof u.model_visible},
        // Only whether the missing model was already told.
        {"model_error_logged", &u.model_error_logged, sizeof u.model_error_logged},
        {"spotted_timer", &u.spotted_timer, sizeof u.spotted_timer},
        {"camera_distance", &a.camera_distance, sizeof a.camera_distance},
        {"marker_flag", &u.marker_flag, sizeof u.marker_flag},
        {"marker_effect", &u.marker_effect, sizeof u.marker_effect},
        {"marker_blink", &u.marker_blink, sizeof u.marker_blink},
        {"next_marker", &u.next_marker, sizeof u.next_marker},
        {"engine_sound", &u.engine_sound, sizeof u.engine_sound},
        {"engine_sound_state", &u.engine_sound_state, sizeof u.engine_sound_state},
        {"model_instances", &u.model_instances, sizeof u.model_instances},
        {"root_frame", &a.root_frame, sizeof a.root_frame},
        {"root_frames", &a.root_frames, sizeof a.root_frames},
        {"root_matrices", &a.root_matrices, sizeof a.root_matrices},
        {"clumps", &a.clumps, sizeof a.clumps},
        {"animations", &a.animations, sizeof a.animations},
        {"hierarchies", &a.hierarchies, sizeof a.hierarchies},
        // Who frees a holder's animation: the unit or the battle's file cache.
        {"owns_animation", &a.owns_animation, sizeof a.owns_animation},
        {"blend_animation", &a.blend_animation, sizeof a.blend_animation},
        {"blend_output", &a.blend_output, sizeof a.blend_output},
        {"blend_source", &a.blend_source, sizeof a.blend_source},
        {"blend_pending_holder", &a.blend_pending_holder, sizeof a.blend_pending_holder},
        {"weapon_node_matrix", &a.weapon_node_matrix, sizeof a.weapon_node_matrix},
        // Walked through: the path's record, the spline's presence, the cells.
        {"path", &u.path, sizeof u.path},
        {"path_spline", &u.path_spline, sizeof u.path_spline},
        {"path_cells", &u.path_cells, sizeof u.path_cells},
        {"idle_callback", &u.idle_callback, sizeof u.idle_callback},
    };
    // The orders sit inside the unit record, so their object parts would be reported as unlisted
    // bytes if they were not added here.
    OrderListSpans(u.orders, unit_left_out);
    return unit_left_out;
}

std::vector<Span> GroupLeftOut(full_group& g) {
    std::vector<Span> group_left_out = {
        {"object part", &g, size_t(reinterpret_cast<char*>(&g.archive_version) - reinterpret_cast<char*>(&g))},
        {"visibility", &g.visibility, sizeof g.visibility},
        {"ring_phase", &g.ring_phase, sizeof g.ring_phase},
    };
    OrderListSpans(g.orders, group_left_out);
    return group_left_out;
}

}  // namespace

TEST(StateHashStream, IsXxh64OfTheClocksAndGeneratorsLittleEndianWithoutABattle) {
    // The library's own known answer for no bytes.
    EXPECT_EQ(XXH64(nullptr, 0, 0), 0xEF46DB3751D8E999ull);
    ASSERT_EQ(TheScenario, nullptr);
    // Each byte of these values is different, so a wrong byte order or a field in the wrong place
    // cannot give the same stream.
    SetGameClock(0x01020304u);
    SeedCrtRand(0x0A0B0C0Du);
    RandDrawCount = 0x1122334455667788ull;
    SeedKitRand(9);
    KitRandomDrawCount = 3;
    uint32_t words[kit::kRandomWords];
    int front = 0, rear = 0;
    // Copies the generator's words and its two positions without drawing a number, so the state
    // noted here is still the one the hash reads.
    kit::RandomState(words, &front, &rear);

    // The expected stream is written out by hand, lowest byte first: 0x01020304 becomes 04 03 02
    // 01. The draw counters take eight bytes each.
    std::vector<uint8_t> b = {0, 0, 0, 0, 0, 0, 0, 0,  // turn: no net manager
                              0x04, 0x03, 0x02, 0x01,  // game clock
                              0x0D, 0x0C, 0x0B, 0x0A,  // C run-time generator state
                              0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    auto le32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    for (uint32_t w : words) le32(w);
    le32(uint32_t(front));
    le32(uint32_t(rear));
    for (uint8_t x : {3, 0, 0, 0, 0, 0, 0, 0}) b.push_back(x);
    EXPECT_EQ(battle_state_hash(), XXH64(b.data(), b.size(), 0));
    // These are globals that outlive the test, so they are put back to zero.
    SetGameClock(0);
    RandDrawCount = KitRandomDrawCount = 0;
}

// Every part writes through the one writer: each kind at its width, a
// field with its place, a worked-out value without one.
TEST(StateFieldsWriter, PutsEachKindAtItsWidthWithItsPlace) {
    struct Written {
        std::string path;
        uint64_t bits;  // the bytes the stream takes
        int size;
        char kind;
        const void* place;
        bool operator==(const Written&) const = default;
    };
    // Keeps just the bytes the stream would take. A negative number may arrive with its sign
    // spread over all 64 bits, so -2 as a two-byte value is cut down to 0xFFFE.
    struct Recorder : StateFieldVisitor {
        void Enter(const char* name, int32_t index) override { path = std::string(name) + std::to_string(index) + "."; }
        void Leave() override { path.clear(); }
        void Number(const char* name, int32_t index, uint64_t bits, int size, char kind, void* place) override {
            // Eight bytes are handled apart, since shifting a 64-bit number by 64 is undefined in
            // C++.
            const uint64_t mask = size == 8 ? ~0ull : (1ull << (8 * size)) - 1;
            out.push_back({path + name + std::to_string(index), bits & mask, size, kind, place});
        }
        void Text(const char* name, char* bytes, size_t size) override {
            // The length stands in for the value here, as a text has no bits of its own to
            // compare.
            out.push_back({path + name, size, int(size), 't', bytes});
        }
        std::string path;
        std::vector<Written> out;
    };
    struct Linked {
        // A link is written as the index of the record it leads to, so the target type needs this
        // member. With 4 here the link writes 4, and a null link writes -1, seen as 0xFFFFFFFF.
        int32_t index;
    } record{4};
    Linked* to = &record;
    Linked* none = nullptr;
    bool flag = true;
    uint8_t small = 200;
    int16_t half = -2;
    int32_t word = -3;
    uint32_t unsigned_word = 0x80000000u;
    uint64_t wide = 0x0102030405060708ull;
    float real = 1.0f;
    Vec3 point{2.0f, -2.0f, 0.5f};
    // A two-dimensional array is listed flat, row by row: grid[1][0] has the index 1 * 2 + 0 = 2.
    int32_t grid[2][2] = {{1, 2}, {3, 4}};
    DataRow<2> row;
    row[1] = 9;
    // The text goes in with its full buffer of 6 bytes, not just the 3 letters, so bytes behind
    // the end of the string count as state too.
    char name[6] = "abc";

    Recorder r;
    StateFields f(r);
    f("flag", flag);
    f("small", small, 2);
    f("half", half);
    f("word", word, 0);
    f("unsigned_word", unsigned_word);
    f("wide", wide);
    f("real", real);
    f("point", point, 1);
    f("grid", grid);
    f("row", row);
    f.text("name", name, sizeof name);
    // From here on come values without a field behind them: value takes four bytes, presence one
    // and wide_value eight, each with a null place.
    f.value("count", -1, 5);
    f.presence("present", true);
    f.wide_value("turn", -2);
    f.link("to", to);
    f.link("none", none, 3);
    // The number at the end of a name is the index passed in, or -1 when none was given. A point
    // is entered like a record, which gives it the prefix "point1." with x, y and z below it.
    const std::vector<Written> expected = {
        {"flag-1", 1, 1, 'u', &flag},
        {"small2", 200, 1, 'u', &small},
        {"half-1", 0xFFFE, 2, 'i', &half},
        {"word0", 0xFFFFFFFD, 4, 'i', &word},
        {"unsigned_word-1", 0x80000000, 4, 'u', &unsigned_word},
        {"wide-1", 0x0102030405060708ull, 8, 'u', &wide},
        {"real-1", 0x3F800000, 4, 'f', &real},
        {"point1.x-1", 0x40000000, 4, 'f', &point.x},
        {"point1.y-1", 0xC0000000, 4, 'f', &point.y},
        {"point1.z-1", 0x3F000000, 4, 'f', &point.z},
        {"grid0", 1, 4, 'i', &grid[0][0]},
        {"grid1", 2, 4, 'i', &grid[0][1]},
        {"grid2", 3, 4, 'i', &grid[1][0]},
        {"grid3", 4, 4, 'i', &grid[1][1]},
        {"row0", 0, 4, 'i', &row.pos[0]},
        {"row1", 9, 4, 'i', &row.pos[1]},
        {"name", 6, 6, 't', name},
        {"count5", 0xFFFFFFFF, 4, 'i', nullptr},
        {"present-1", 1, 1, 'i', nullptr},
        {"turn-1", 0xFFFFFFFFFFFFFFFEull, 8, 'i', nullptr},
        {"to-1", 4, 4, 'l', &to},
        {"none3", 0xFFFFFFFF, 4, 'l', &none},
    };
    // Has to stop the test on a mismatch, as the loop below indexes both vectors with the same
    // number.
    ASSERT_EQ(r.out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(r.out[i] == expected[i]) << expected[i].path;
}

TEST_F(StateHash, EveryListedFieldChangesTheHash) {
    Places list;
    visit_battle_state(list);
    // Guards against a list that came out nearly empty, which would let the loops below pass
    // without checking much.
    ASSERT_GT(list.places.size(), 1000u);
    // Every field goes into the stream as its record holds it, at its width.
    for (const Place& p : list.places) {
        // For these three kinds the stream does not hold the bytes of the record: a text has no
        // bits, a link goes by index, and a stopwatch is not written as it lies in memory.
        if (p.kind == 't' || p.kind == 'l' || p.kind == 'w') continue;
        uint64_t held = 0;
        // Copies just the field's own bytes into a zeroed 64-bit number, so that it can be
        // compared with the masked bits, with the low bytes first in memory.
        std::memcpy(&held, p.place, size_t(p.size));
        EXPECT_EQ(p.bits & (p.size == 8 ? ~0ull : (1ull << (8 * p.size)) - 1), held) << p.name;
    }
    // And changing one changes the hash: every field of a unit, a group, a
    // team, the vehicle, a weapon slot and the rounds in flight, and a
    // spread over the rest (all of them would take long). A link changes
    // by going to none.
    const uint64_t before = battle_state_hash();
    // Picks the fields to test without gaps by the start of their name, one sample record per
    // kind, and for the rounds, the scenario and the countdowns all that is listed.
    auto whole = [](const std::string& name) {
        for (const char* prefix : {"unit[1].", "group[0].", "team[0].", "vehicle[0].", "weapon_slot[0].", "round[",
                                   "scenario[", "building[0].", "victory_flag[0].", "countdowns["})
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    };
    for (size_t i = 0; i < list.places.size(); ++i) {
        const Place& p = list.places[i];
        // Outside the sample records each seventh place is tried, because a hash over the whole
        // battle has to be worked out for each one.
        if (i % 7 != 0 && !whole(p.name)) continue;
        if (p.kind == 'l') {
            // Flipping a bit of a pointer would make the list follow a bad address, so a link is
            // set to null and then put back. One that is null already has nothing to show.
            void*& link = *static_cast<void**>(p.place);
            if (!link) continue;
            void* const was = link;
            link = nullptr;
            EXPECT_NE(battle_state_hash(), before) << p.name;
            link = was;
            continue;
        }
        Flip(p);
        EXPECT_NE(battle_state_hash(), before) << p.name;
        Flip(p);
    }
    // Shows that the changes were all undone; a slip in restoring one would have made the later
    // comparisons meaningless.
    EXPECT_EQ(battle_state_hash(), before);
}

// Fails when a member is added to one of these records and neither listed nor named here. Whoever
// adds one has to decide: it belongs in the hash if both machines of a session must agree on it,
// otherwise in the left-out list.
TEST_F(StateHash, EveryFieldOfEachRecordIsListedOrLeftOutByName) {
    Places list;
    visit_battle_state(list);
    // One filled record stands for its kind, as the layout is the same for all of them.
    soldier& u = *unit_table[1];
    const std::vector<Span> unit_left_out = UnitLeftOut(u);
    ExpectEveryByteAccountedFor("unit", u, list.places, unit_left_out);

    full_group& g = *group_table[0];
    ExpectEveryByteAccountedFor("group", g, list.places, GroupLeftOut(g));

    team& t = *team_table[0];
    std::vector<Span> team_left_out;
    OrderListSpans(t.orders, team_left_out);
    ExpectEveryByteAccountedFor("team", t, list.places, team_left_out);

    scenario& b = *battle;
    const std::vector<Span> scenario_left_out = {
        // The object part ends where the battle's record begins, whose every
        // byte the list reads.
        {"object part", &b,
         size_t(reinterpret_cast<char*>(static_cast<battle_record*>(&b)) - reinterpret_cast<char*>(&b))},
        {"keyboard cycling", &b.cycle_unit, sizeof(int32_t) * 4},
        {"first_marker", &b.first_marker, sizeof b.first_marker},
        {"support_fire (its entries are listed one by one)", &b.support_fire, sizeof b.support_fire},
        {"link_names", &b.link_names, sizeof b.link_names},
        {"messages", &b.messages, sizeof b.messages},
        {"sight_walks_ (a memo of the map's reads)", &b.sight_walks_, sizeof b.sight_walks_},
        {"animation_lengths_ (a memo of the files' reads)", &b.animation_lengths_, sizeof b.animation_lengths_},
    };
    ExpectEveryByteAccountedFor("scenario", b, list.places, scenario_left_out);

    vehicle& v = *vehicle_table[0];
    std::vector<Span> vehicle_left_out = {
        {"path", &v.path, sizeof v.path},
        // References into the battle's model frames and the drawn model's
        // atomics, and the wheels' roll: only shown.
        {"turret_frame", &v.turret_frame, sizeof v.turret_frame},
        {"shot_frame", &v.shot_frame, sizeof v.shot_frame},
        {"further_frames", &v.further_frames, sizeof v.further_frames},
        {"wheels", &v.wheels, sizeof v.wheels},
        {"wheel_count", &v.wheel_count, sizeof v.wheel_count},
        {"crew_figures", &v.crew_figures, sizeof v.crew_figures},
        {"crew_figure_count", &v.crew_figure_count, sizeof v.crew_figure_count},
        {"special_atomics", &v.special_atomics, sizeof v.special_atomics},
    };
    // The mounts lie in two sets of MountsPerSet and one further array of VehicleMounts. The
    // address of the last tells the loop which length applies. Only the two frame references of
    // each mount are left out; the rest of it must be listed.
    for (auto* group : {&v.mount_groups[0][0], &v.mount_groups[1][0], &v.mounts[0]})
        for (int32_t k = 0; k < (group == &v.mounts[0] ? VehicleMounts : MountsPerSet); ++k) {
            vehicle_mount& m = group[k];
            vehicle_left_out.push_back({"mount frame", &m.frame, sizeof m.frame});
            vehicle_left_out.push_back({"mount muzzle_frame", &m.muzzle_frame, sizeof m.muzzle_frame});
        }
    ExpectEveryByteAccountedFor("vehicle", v, list.places, vehicle_left_out);
    ExpectEveryByteAccountedFor("weapon slot", *weapon_slot_table[0], list.places, {});
    // The entries are read by position below, so both must be there.
    ASSERT_EQ(b.support_fire.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) ExpectEveryByteAccountedFor("support-fire entry", b.support_fire.At(i), list.places, {});
    ASSERT_NE(FirstRoundInFlight, nullptr);
    ExpectEveryByteAccountedFor("round in flight", *FirstRoundInFlight, list.places,
                                {{"next", &FirstRoundInFlight->next, sizeof(void*)}});
}

// The after-battle copies go through the same record lists, each copy
// followed by its men; the medal bookkeeping is the scenario's.
TEST_F(StateHash, TheAfterBattleCopiesAndTheMedalsAreListedByteForByte) {
    // Run after the fixture has built both groups, so there are two copies, one for the tank and
    // one for the MG team.
    battle->copy_groups_to_task_forces(nullptr);
    ASSERT_NE(battle->first_saved_group, nullptr);
    Places list;
    visit_battle_state(list);
    full_group& copy = *battle->first_saved_group;
    ExpectEveryByteAccountedFor("copied group", copy, list.places, GroupLeftOut(copy));
    ASSERT_NE(copy.first_unit, nullptr);
    // The second man is taken and not the head, so the check also shows that the list walks on
    // along the copy's chain.
    soldier& man = *copy.first_unit->next_in_group;
    ExpectEveryByteAccountedFor("copied man", man, list.places, UnitLeftOut(man));
    const std::string dump = battle_state_dump();
    // The copy's men are those of the group's chain, the vehicle's unit too.
    int men = 0;
    // Counted from the original group, so the expected number follows the data base and is not
    // written down here.
    for (const soldier* m = group_table[0]->first_unit; m; m = m->next_in_group) ++men;
    const std::string count = "saved_group[0].men " + std::to_string(men) + "\n";
    for (const std::string& line : {std::string("saved_groups 2\n"), count, std::string("saved_group[1].index 1\n"),
                                    std::string("scenario.medals.level[0] 6\n"),
                                    std::string("scenario.medals.log_unit[31] -1\n")})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    const uint64_t before = battle_state_hash();
    battle->set_medal_allotment(1, -1, 2, true);
    // Taken as a new starting point, so that the next comparison proves the change in the copied
    // man alone.
    const uint64_t allotted = battle_state_hash();
    EXPECT_NE(allotted, before);
    man.facts.results[2] = 1;
    EXPECT_NE(battle_state_hash(), allotted);
}

// The fixture queued the entry due after 900 first and the one due after 300 second. The dump
// shows them the other way round, since the list is kept by due time and not by the order of the
// calls.
TEST_F(StateHash, SupportFireEntriesGoInLandingOrder) {
    const std::string dump = battle_state_dump();
    for (const char* line : {"scenario.support_fire 2\n", "scenario.support_fire[0].message_code 602\n",
                             "scenario.support_fire[0].delay 300\n", "scenario.support_fire[1].side 1\n",
                             "scenario.support_fire[1].point.z 3 (0x40400000)\n",
                             "scenario.support_fire[1].due_timer.interval 900\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    // One landed: another state.
    const uint64_t before = battle_state_hash();
    // Taking one entry out changes the count as well as the entries, and the hash has to notice.
    battle->support_fire.PopFront();
    EXPECT_NE(battle_state_hash(), before);
}

TEST_F(StateHash, RoundsInFlightGoInLaunchOrder) {
    const std::string dump = battle_state_dump();
    for (const char* line : {"rounds_in_flight 2\n", "round[0].time_left_ms 500\n", "round[0].from.y 2 (0x40000000)\n",
                             "round[0].ammo_type 2\n", "round[0].shooter 1\n", "round[1].time_left_ms 250\n",
                             "round[1].to.z 9 (0x41100000)\n", "round[1].shooter 4\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    // The same rounds the other way round are another state.
    const uint64_t before = battle_state_hash();
    round_in_flight* first = FirstRoundInFlight;
    round_in_flight* second = first->next;
    // Swapping the records whole also swaps their links, which leaves the second round pointing at
    // itself. Swapping next back mends the chain, so only the contents have changed places;
    // without it the walk over the list would not end.
    std::swap(*first, *second);
    std::swap(first->next, second->next);
    EXPECT_NE(battle_state_hash(), before);
    // The same two steps restore the old order, as the comparison below confirms.
    std::swap(*first, *second);
    std::swap(first->next, second->next);
    EXPECT_EQ(battle_state_hash(), before);
}

TEST_F(StateHash, LinksGoByIndexAndStopwatchesByTheirElapsedTime) {
    const uint64_t before = battle_state_hash();
    soldier* first = unit_table[0];
    soldier* gunner = unit_table[1];
    // A link to another unit changes the hash; the same link again does not.
    first->chosen_target = gunner;
    // Links are hashed by index and not by address, since addresses differ from one run and one
    // machine to the next while the slots agree.
    const uint64_t aimed = battle_state_hash();
    EXPECT_NE(aimed, before);
    first->chosen_target = unit_table[2];
    EXPECT_NE(battle_state_hash(), aimed);
    first->chosen_target = nullptr;
    EXPECT_EQ(battle_state_hash(), before);
    // A stopwatch started at another clock reading changes it.
    SetGameClock(1000);
    // Taken after the clock was moved, because the clock itself is part of the hash; compared with
    // the first value, the test would pass without the stopwatch playing any part.
    const uint64_t later = battle_state_hash();
    first->fire.stopwatch.Start();
    EXPECT_NE(battle_state_hash(), later);
    // The clock is global, so it goes back to zero for the tests that follow.
    SetGameClock(0);
}

TEST_F(StateHash, WhatEachMachineSeesForItselfIsLeftOut) {
    const uint64_t before = battle_state_hash();
    soldier& u = *unit_table[3];
    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas below captures anything.
        void (*change)(soldier&, full_group&);
    } cases[] = {
        {"visible", [](soldier& s, full_group&) { s.visible ^= 1; }},
        {"model_visible", [](soldier& s, full_group&) { s.model_visible ^= 1; }},
        {"spotted_timer", [](soldier& s, full_group&) { s.spotted_timer += 500; }},
        {"camera distance", [](soldier& s, full_group&) { s.anim.camera_distance = 12.5f; }},
        {"marker", [](soldier& s, full_group&) { s.marker_flag ^= 1, s.marker_effect = 4; }},
        {"engine sound", [](soldier& s, full_group&) { s.engine_sound = 7, s.engine_sound_state = 2; }},
        {"marker blink", [](soldier& s, full_group&) { s.marker_blink = 2; }},
        {"group visibility", [](soldier&, full_group& g) { g.visibility = 3; }},
        {"ring phase", [](soldier&, full_group& g) { g.ring_phase = 3; }},
    };
    // The changes are not undone and pile up, and the hash must equal the first one after each of
    // them. The first failure names the guilty field; those after it may just be repeating it.
    for (const Case& c : cases) {
        c.change(u, *group_table[0]);
        EXPECT_EQ(battle_state_hash(), before) << c.name;
    }
    // Messages are the local player's.
    battle->messages.queue_message(QV_Util::String("seen here"), 0, 2);
    EXPECT_EQ(battle_state_hash(), before);
}

TEST_F(StateHash, TheDumpNamesTheSameFieldsAsTheHashReads) {
    unit_table[0]->facing = 1.5f;
    const std::string dump = battle_state_dump();
    // The lines are searched with their line end, so "scenario.vehicle_count 1" cannot match a
    // count of 10. A float shows its value and its bits, a link the index it leads to, and the
    // cell 0x00200011 appears as 2097169.
    for (const char* line : {"scenario.group_count 2\n", "scenario.unit_count 10\n", "scenario.vehicle_count 1\n",
                             "group[0].type_name \"Sherman Tank\"\n", "group[1].type_name \"MG Trupp\"\n",
                             "unit[0].facing 1.5 (0x3fc00000)\n", "terrain_cell[1] 2097169\n",
                             "random.crt_state 5\n", "unit[0].next_in_battle 1\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    // The dot in front and the space behind keep the search to the exact field name.
    for (const char* left_out : {".visible ", ".spotted_timer ", ".camera_distance ", ".engine_sound "})
        EXPECT_EQ(dump.find(left_out), std::string::npos) << left_out;
    // One line a field: a dump of a changed field differs in that line alone.
    unit_table[4]->health = 3;
    const std::string changed = battle_state_dump();
    size_t differing = 0;
    // Steps through both dumps line by line. It relies on each line ending in a line break:
    // without one, find returns npos, and adding 1 would wrap round to the start. The health
    // change alters a line but not the number of lines, so the two stay in step.
    for (size_t a = 0, b = 0; a < dump.size() && b < changed.size();) {
        const size_t ea = dump.find('\n', a), eb = changed.find('\n', b);
        if (dump.compare(a, ea - a, changed, b, eb - b) != 0) ++differing;
        a = ea + 1;
        b = eb + 1;
    }
    EXPECT_EQ(differing, 1u);
    EXPECT_NE(changed.find("unit[4].health 3\n"), std::string::npos);
}

// A battle whose drives wrote no stride hashes as before strides were kept;
// each one written is listed, last, by row, and its row and value count.
TEST_F(StateHash, TheStridesTheDrivesWroteGoLastAndNoneAddNothing) {
    // The strides are a global, so this has to hold before the test; entries left by another
    // battle would spoil the comparison.
    ASSERT_TRUE(anim_row::StrideWrites.rows.empty()) << "a new battle has none";
    const std::string dump = battle_state_dump();
    const uint64_t before = battle_state_hash();
    anim_row::StrideWrites.rows = {{8001, 2.021f}, {8004, 2.021f}};
    const std::string written = battle_state_dump();
    // The old dump must be an exact prefix of the new one, which shows that the strides are added
    // behind it and that nothing, not even a count of zero, is written when there are none.
    ASSERT_EQ(written.compare(0, dump.size(), dump), 0) << "the list as before, then the strides";
    // 2.021 cannot be held exactly in a float, so the dump shows 2.02099991 along with its bits.
    EXPECT_EQ(written.substr(dump.size()),
              "stride_write[0].row 8001\nstride_write[0].stride 2.02099991 (0x40015810)\n"
              "stride_write[1].row 8004\nstride_write[1].stride 2.02099991 (0x40015810)\n");
    const uint64_t two = battle_state_hash();
    EXPECT_NE(two, before);
    // First the row alone is changed, then the row is put back and the stride changed, so each of
    // the two is shown to count by itself.
    anim_row::StrideWrites.rows[1].first = 8005;
    EXPECT_NE(battle_state_hash(), two);
    anim_row::StrideWrites.rows[1] = {8004, 1.0f};
    EXPECT_NE(battle_state_hash(), two);
    // Emptied by hand so that nothing is left for the next test.
    anim_row::StrideWrites.rows.clear();
    EXPECT_EQ(battle_state_hash(), before);
}

TEST_F(StateHash, ABuildingsStageAndFireAndAFlagsOwnerChangeTheHash) {
    const uint64_t before = battle_state_hash();
    struct Case {
        const char* name;
        // Points straight into the live building and flag, so both must exist before the table is
        // set up; the fixture makes one of each.
        int* field;
        int to;
    } cases[] = {
        {"stage", &Buildings[0]->stage, 2},
        {"damage", &Buildings[0]->damage, 41},
        {"fire", &Buildings[0]->burning, 1},
        {"flag owner", &TheVictoryFlags->Get(0).owner, 0},
    };
    ASSERT_EQ(TheVictoryFlags->Count(), 1);
    for (const Case& c : cases) {
        // Each field is put back before the next case, so a difference can come from that one
        // field alone.
        const int was = *c.field;
        *c.field = c.to;
        EXPECT_NE(battle_state_hash(), before) << c.name;
        *c.field = was;
    }
    // What each side is shown of the flag and of the house is its own.
    TheVictoryFlags->Get(0).shown_owner = 0;
    Buildings[0]->opened = 1;
    EXPECT_EQ(battle_state_hash(), before);
    const std::string dump = battle_state_dump();
    for (const char* line : {"building 1\n", "building[0].stage 1\n", "building[0].max_stage 3\n",
                             "victory_flags 1\n", "victory_flag[0].owner 1\n", "victory_flag[0].value 2\n",
                             "countdowns.slot[0].template_index 0\n", "countdowns.active_count 1\n",
                             "scenario.schedule.period.interval 0\n", "part[0].present 0\n", "part[3].present 0\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
}

namespace {
// Outside the test because the visitor is registered as a plain function, which cannot carry state
// of its own.
int32_t g_part_value = 7;
void VisitTestPart(StateFieldVisitor& v) {
    StateFields f(v);
    f("value", g_part_value);
}
}  // namespace

TEST_F(StateHash, APartOwnedAboveTheBattleIsVisitedAfterItsPresenceByteUntilTheBattleGoes) {
    // Even without a part the stream holds a presence byte of 0 for it. Registering one turns the
    // byte to 1 and adds the part's own fields behind it.
    const uint64_t without = battle_state_hash();
    register_battle_state_part(battle_state_part::ownership_map, VisitTestPart);
    const uint64_t with = battle_state_hash();
    EXPECT_NE(with, without);
    g_part_value = 8;
    EXPECT_NE(battle_state_hash(), with);
    g_part_value = 7;
    const std::string dump = battle_state_dump();
    // The parts stand in a fixed order, whether registered or not, so part 1 appears between the
    // presence lines of 0 and 2, and its value follows directly behind its own.
    EXPECT_NE(dump.find("part[0].present 0\npart[1].present 1\npart[1].value 7\npart[2].present 0\n"),
              std::string::npos);
    // The battle's teardown drops it; the next battle starts without it.
    battle->delete_all_units();
    battle->delete_all_weapon_slots();
    release_battle_scenario();
    // TearDown works through the battle member, so there has to be a live battle again before the
    // test ends.
    battle = StartEmptyBattle();
    EXPECT_EQ(battle_state_dump().find("part[1].present 1"), std::string::npos);
}

// The computer player's records, with the fields the state list leaves out
// and why. Left out as the battle's set-up: a player's name, side, army,
// lists and points are fixed before the battle starts and alike on both
// machines of a session; in single play the local side's choice sets them,
// which the replay stamp and the two sides' dumps must not tell apart.
struct StateListAccess {
    using Spans = std::vector<Span>;
    // Takes the address and size from the field itself, so an entry stays right when the field
    // changes its type. It needs a reference to the member, as the address of a copy would lie
    // outside the record.
    template <class T>
    static Span Of(const char* name, const T& field) {
        return {name, &field, sizeof field};
    }
    // "Walked" marks a container whose content is listed although its own bytes are not: those
    // hold addresses and sizes of memory that differ from run to run.
    static Spans Player(const QAI::CPlayer& p) {
        return {
            {"object part", &p, size_t(reinterpret_cast<const char*>(&p.index_) - reinterpret_cast<const char*>(&p))},
            Of("side_ (set-up)", p.side_),
            Of("army_ (set-up)", p.army_),
            Of("name_ (set-up)", p.name_),
            Of("force_ (set-up)", p.force_),
            Of("reserve_ (set-up)", p.reserve_),
            Of("points_ (set-up)", p.points_),
            Of("ownGroups_ (walked: each group's index)", p.ownGroups_),
            Of("idleFlags_ (walked: each group and its flag)", p.idleFlags_),
            Of("taskForces_ (the task forces' own part)", p.taskForces_),
            Of("pendingOrders_ (walked: the count; orders hash when they run)", p.pendingOrders_),
            Of("buckets_ (scratch while task forces are built)", p.buckets_),
            Of("machine_ (walked: its state)", p.machine_),
        };
    }
    // The role of the machine is left out because host and client differ in it by nature;
    // including it would give two equal battles different hashes.
    static Spans Manager(const QAI::CPlayerManager& m) {
        return {
            Of("machine_ (walked: its state)", m.machine_),
            Of("players_ (walked: each player)", m.players_),
            Of("multiplayer_ (the machine's own role)", m.multiplayer_),
            Of("host_ (the machine's own role)", m.host_),
            Of("resultLevels_ (walked: each level)", m.resultLevels_),
            Of("computerMask_ (a seam only the tools and tests set)", m.computerMask_),
            Of("dropOrders_ (the replay seam of the tools)", m.dropOrders_),
        };
    }
    // Divides the map into what play depends on, which is walked cell by cell or index by index,
    // and what serves the local drawing, which another machine need not share.
    static Spans Map(const QAI::COwnershipMap& m) {
        return {
            {"object part", &m, size_t(reinterpret_cast<const char*>(&m.width_) - reinterpret_cast<const char*>(&m))},
            Of("cells_ (walked: each cell)", m.cells_),
            Of("chosenObjectives_ (walked: each index)", m.chosenObjectives_),
            Of("frontLines_ (walked: each cell)", m.frontLines_),
            Of("debugLineIds_ (the local drawing's outlines)", m.debugLineIds_),
            Of("victoryLocations_ (walked: each index)", m.victoryLocations_),
            Of("lineBatch_ (the local drawing's batch)", m.lineBatch_),
            Of("scratch_ (what a grid without cells hands out; never read back)", m.scratch_),
        };
    }
    static Spans MapManager(const QAI::CMapManager& m) {
        return {Of("maps_ (walked: the current map)", m.maps_), Of("current_ (walked)", m.current_)};
    }
    // Needs a grid that has cells, which the fixture makes with CreateGrid.
    static const QAI::CMapCell& FirstCell(const QAI::COwnershipMap& m) { return m.cells_.at(0); }
    // Covers only the part that all task forces have in common. A field that one kind adds must be
    // in the state list, since no entry here excuses it.
    static Spans TaskForce(const QAI::CTaskForce& t) {
        return {
            {"object part", &t, size_t(reinterpret_cast<const char*>(&t.target_) - reinterpret_cast<const char*>(&t))},
            Of("life_ (walked: its state)", t.life_),
            Of("mission_ (walked: its state)", t.mission_),
            Of("readiness_ (walked: its state)", t.readiness_),
            Of("members_ (walked: each group's index)", t.members_),
        };
    }
};

namespace {

// The padding of a manager, whose construction takes the global pointer:
// it is put back.
template <class T>
std::vector<bool> ManagerPadding(T*& global) {
    // PaddingBytes constructs objects of the type, and a manager's constructor writes itself into
    // the global. Without putting the old pointer back, the tests would go on with an object that
    // no longer exists.
    T* const kept = global;
    std::vector<bool> pad = PaddingBytes<T>();
    global = kept;
    return pad;
}

class StateHashWithComputerPlayer : public StateHash {
protected:
    void SetUp() override {
        // The base fixture comes first, as the players and task forces below refer to group 1, the
        // MG team it builds on side 1.
        StateHash::SetUp();
        QAI::CPlayerManager::CreatePlayers();
        QAI::CPlayerManager::Init();
        group_table[1]->owning_player = 1;
        QAI::CPlayerManager::GetPlayer(1)->AddOwnGroup(1);
        QAI::CPlayerManager::NotifyGroupIdle(1);
        // One task force of each kind that adds fields.
        auto fire = std::make_unique<QAI::CIndirectFireTF>();
        // The task force gets its group before Init, so the member list that the state walks is
        // not empty and shows group 1 in the dump.
        fire->AddGroup(1);
        fire->Init(1, 1, 1, 1);
        QAI::CPlayerManager::GetPlayer(1)->AddTaskForce(std::move(fire));
        auto commander = std::make_unique<QAI::CCommanderTF>();
        commander->Init(2, 1, 1, 1);
        QAI::CPlayerManager::GetPlayer(1)->AddTaskForce(std::move(commander));
        QAI::CMapManager::Init();
        // Three columns by two rows make six cells, numbered column by column: the cell at (2, 1)
        // is 2 * 2 + 1 = 5 and the one at (1, 1) is 1 * 2 + 1 = 3.
        QAI::CMapManager::CreateGrid(3, 2);
        QAI::CMapManager::AddControlLocation({0, 0, 1, 0}, 0);
        QAI::CMapManager::SetVictoryLocation(2, 1, {2, 2, 5});
        // 4 is the number of a group put into the cell, not that of the cell.
        QAI::CMapManager::GetCurrentMap()->GetCellAt(1, 1).assignedGroups.push_back(4);
        // The battle's life cycle registers them as it makes them.
        register_battle_state_part(battle_state_part::players, QAI::CPlayerManager::VisitState);
        register_battle_state_part(battle_state_part::ownership_map, QAI::CMapManager::VisitState);
    }
    void TearDown() override {
        // The players and their task forces refer to groups of the battle, so they go before the
        // base class releases it.
        QAI::CPlayerManager::Shutdown();
        QAI::CMapManager::Init();
        StateHash::TearDown();
    }
};

}  // namespace

TEST_F(StateHashWithComputerPlayer, EveryFieldOfThePlayersAndTheMapIsListedOrLeftOutByName) {
    Places list;
    visit_battle_state(list);
    ExpectEveryByteAccountedFor("player", *QAI::CPlayerManager::GetPlayer(0), list.places,
                                StateListAccess::Player(*QAI::CPlayerManager::GetPlayer(0)));
    const auto& taskForces = QAI::CPlayerManager::GetPlayer(1)->GetTaskForces();
    // The cast to the concrete kind matters: the check measures sizeof of the type it is given,
    // and with the base type the fields added by the kind would not be looked at.
    ExpectEveryByteAccountedFor("indirect-fire task force", static_cast<const QAI::CIndirectFireTF&>(*taskForces[0]),
                                list.places, StateListAccess::TaskForce(*taskForces[0]));
    ExpectEveryByteAccountedFor("commander task force", static_cast<const QAI::CCommanderTF&>(*taskForces[1]),
                                list.places, StateListAccess::TaskForce(*taskForces[1]));
    const QAI::COwnershipMap& map = *QAI::CMapManager::GetCurrentMap();
    ExpectEveryByteAccountedFor("ownership map", map, list.places, StateListAccess::Map(map));
    ExpectEveryByteAccountedFor("map cell", StateListAccess::FirstCell(map), list.places,
                                {StateListAccess::Of("assignedGroups (walked: each group)",
                                                     StateListAccess::FirstCell(map).assignedGroups)});
    // The managers: their construction takes the global pointer, so their
    // padding is found with it put back.
    auto manager_bytes = [&list](const char* what, const auto& record, const std::vector<bool>& padding,
                                 const std::vector<Span>& left_out) {
        const auto* base = reinterpret_cast<const uint8_t*>(&record);
        // Starts from padding handed in by the caller. The general check works the padding out
        // itself, which for a manager would replace the global pointer.
        std::vector<bool> seen = padding;
        for (const Place& p : list.places) {
            const auto* at = static_cast<const uint8_t*>(p.place);
            const size_t size = p.kind == 'w' ? sizeof(Stopwatch) : size_t(p.size);
            if (at >= base && at < base + seen.size())
                for (size_t i = size_t(at - base); i < size_t(at - base) + size; ++i) seen[i] = true;
        }
        for (const Span& s : left_out) {
            const auto* at = static_cast<const uint8_t*>(s.at);
            for (size_t i = size_t(at - base); i < size_t(at - base) + s.size; ++i) seen[i] = true;
        }
        // Stops at the first byte without an owner, like the general check, so one missing member
        // gives one message and not one per byte.
        for (size_t i = 0; i < seen.size(); ++i)
            if (!seen[i]) {
                ADD_FAILURE() << what << " byte " << i << " is neither listed nor left out";
                return;
            }
    };
    // The global is back in place when ManagerPadding returns, so the record passed beside it is
    // the real manager in whichever order the arguments are evaluated.
    manager_bytes("player manager", *QAI::ThePlayerManager, ManagerPadding(QAI::ThePlayerManager),
                  StateListAccess::Manager(*QAI::ThePlayerManager));
    manager_bytes("map manager", *QAI::TheMapManager, ManagerPadding(QAI::TheMapManager),
                  StateListAccess::MapManager(*QAI::TheMapManager));
}

TEST_F(StateHashWithComputerPlayer, EveryListedFieldOfThePlayersAndTheMapChangesTheHash) {
    Places list;
    visit_battle_state(list);
    const uint64_t before = battle_state_hash();
    size_t flipped = 0;
    for (const Place& p : list.places) {
        // Keeps to the parts owned above the battle; the fields of the battle itself are tried in
        // the test of the same kind without a computer player.
        if (p.name.rfind("part[", 0) != 0) continue;
        Flip(p);
        EXPECT_NE(battle_state_hash(), before) << p.name;
        Flip(p);
        ++flipped;
    }
    // Shows that the parts were really visited. If they had not been registered, the loop would
    // skip everything and pass.
    EXPECT_GT(flipped, 150u);
    EXPECT_EQ(battle_state_hash(), before);
    // What each machine has for itself does not change it.
    QAI::CPlayerManager::SetupClient();
    // The name belongs to the set-up, which may differ between machines, and the role was changed
    // just before. Neither may show in the hash.
    QAI::CPlayerManager::SetPlayerName(0, "Someone else");
    EXPECT_EQ(battle_state_hash(), before);
    // Puts the role back to single play, so the changed role does not stay with the manager.
    QAI::CPlayerManager::SetupSinglePlayer();
    const std::string dump = battle_state_dump();
    // The cell numbers follow from the column order of the grid: the group put at (1, 1) shows up
    // in cell 3 and the victory location at (2, 1) in cell 5, which is also the index kept in the
    // list of victory locations.
    for (const char* line : {"part[0].present 1\n", "part[0].players 2\n", "part[0].player[1].idle[0].flag 1\n",
                             "part[0].current_state 0\n", "part[0].pending_input 8\n", "part[1].present 1\n",
                             "part[1].width 3\n", "part[1].cell[0].owner 0\n", "part[1].cell[5].victory_controller 2\n",
                             "part[1].cell[3].assigned_group[0] 4\n", "part[1].victory_location[0] 5\n",
                             "part[2].present 1\n", "part[2].player[1].task_forces 2\n",
                             "part[2].player[1].task_force[0].member[0] 1\n",
                             "part[2].player[1].task_force[1].followed -1\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
}
