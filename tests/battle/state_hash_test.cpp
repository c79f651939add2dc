// The battle state hash: its byte stream, every listed field reaching it,
// the fields left out not reaching it, and the text dump of the same list.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "battlefield/demo_installation.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "kit/random.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"

namespace {

// Every field the list hands out with its place in the record.
struct Place {
    std::string name;
    void* place;
    int size;
    char kind;
    uint64_t bits;  // what the list read from the place
};

class Places : public StateFieldVisitor {
public:
    void Enter(const char* name, int32_t index) override {
        path_.push_back((path_.empty() ? "" : path_.back()) + name + "[" + std::to_string(index) + "].");
    }
    void Leave() override { path_.pop_back(); }
    void Number(const char* name, int32_t index, uint64_t bits, int size, char kind, void* place) override {
        if (place)
            places.push_back({(path_.empty() ? "" : path_.back()) + name + "[" + std::to_string(index) + "]", place,
                              size, kind, bits});
    }
    void Text(const char* name, char* bytes, size_t length) override {
        places.push_back({(path_.empty() ? "" : path_.back()) + name, bytes, int(length), 't', 0});
    }
    std::vector<Place> places;

private:
    std::vector<std::string> path_;
};

// A small battle: a Sherman (its vehicle, crew and mounts) and an MG team,
// with a grid of each kind of two cells.
class StateHash : public DemoData {
protected:
    void SetUp() override {
        DemoData::SetUp();
        clear_battle_tables();
        battle = create_battle_scenario();
        battle->team_count = battle->group_count = battle->unit_count = 0;
        battle->weapon_slot_count = battle->vehicle_count = 0;
        Build(9001, 0);
        Build(13002, 1);
        TheTerrainMap = new terrain_map;
        TheTerrainMap->cells = cells;
        TheTerrainMap->cell_count = 2;
        TheSectorMap = new sector_map;
        TheSectorMap->cells.resize(2);
        TheRegionMap = new region_map;
        TheRegionMap->cells.resize(2);
        TheMovementGrid.cells.resize(2);
        SeedCrtRand(5);
        SeedKitRand(5);
    }
    void TearDown() override {
        TheMovementGrid.cells.clear();
        TheTerrainMap->cells = nullptr;
        delete TheTerrainMap;
        TheTerrainMap = nullptr;
        delete TheSectorMap;
        TheSectorMap = nullptr;
        delete TheRegionMap;
        TheRegionMap = nullptr;
        battle->delete_all_units();
        battle->delete_all_weapon_slots();
        release_battle_scenario();
        clear_battle_tables();
        DemoData::TearDown();
    }
    full_group* Build(int code, int side) {
        full_group* g = group_table[battle->new_group()];
        g->reset_links();
        g->side = side;
        EXPECT_EQ(g->build_from_data_base(code, nullptr), 1) << code;
        return g;
    }
    scenario* battle = nullptr;
    uint32_t cells[2] = {0x00100005u, 0x00200011u};
};

void Flip(const Place& p) {
    auto* bytes = static_cast<uint8_t*>(p.place);
    // The lowest bit of a number, a float's lowest mantissa bit, a text's
    // first byte: each a change no rounding hides.
    bytes[0] ^= 1;
}

}  // namespace

TEST(StateHashStream, IsXxh64OfTheClocksAndGeneratorsLittleEndianWithoutABattle) {
    // The library's own known answer for no bytes.
    EXPECT_EQ(XXH64(nullptr, 0, 0), 0xEF46DB3751D8E999ull);
    ASSERT_EQ(TheScenario, nullptr);
    SetGameClock(0x01020304u);
    SeedCrtRand(0x0A0B0C0Du);
    RandDrawCount = 0x1122334455667788ull;
    SeedKitRand(9);
    KitRandomDrawCount = 3;
    uint32_t words[kit::kRandomWords];
    int front = 0, rear = 0;
    kit::RandomState(words, &front, &rear);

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
    SetGameClock(0);
    RandDrawCount = KitRandomDrawCount = 0;
}

TEST_F(StateHash, EveryListedFieldChangesTheHash) {
    Places list;
    visit_battle_state(list);
    ASSERT_GT(list.places.size(), 1000u);
    // Every field goes into the stream as its record holds it, at its width.
    for (const Place& p : list.places) {
        if (p.kind == 't') continue;
        uint64_t held = 0;
        std::memcpy(&held, p.place, size_t(p.size));
        EXPECT_EQ(p.bits & (p.size == 8 ? ~0ull : (1ull << (8 * p.size)) - 1), held) << p.name;
    }
    // And changing one changes the hash: every field of a unit and of the
    // vehicle, and a spread over the rest (all of them would take long).
    const uint64_t before = battle_state_hash();
    for (size_t i = 0; i < list.places.size(); ++i) {
        const Place& p = list.places[i];
        if (i % 7 != 0 && p.name.rfind("unit[1].", 0) != 0 && p.name.rfind("vehicle[0].", 0) != 0) continue;
        Flip(p);
        EXPECT_NE(battle_state_hash(), before) << p.name;
        Flip(p);
    }
    EXPECT_EQ(battle_state_hash(), before);
}

TEST_F(StateHash, LinksGoByIndexAndStopwatchesByTheirElapsedTime) {
    const uint64_t before = battle_state_hash();
    soldier* first = unit_table[0];
    soldier* gunner = unit_table[1];
    // A link to another unit changes the hash; the same link again does not.
    first->chosen_target = gunner;
    const uint64_t aimed = battle_state_hash();
    EXPECT_NE(aimed, before);
    first->chosen_target = unit_table[2];
    EXPECT_NE(battle_state_hash(), aimed);
    first->chosen_target = nullptr;
    EXPECT_EQ(battle_state_hash(), before);
    // A stopwatch started at another clock reading changes it.
    SetGameClock(1000);
    const uint64_t later = battle_state_hash();
    first->fire.stopwatch.Start();
    EXPECT_NE(battle_state_hash(), later);
    SetGameClock(0);
}

TEST_F(StateHash, WhatEachMachineSeesForItselfIsLeftOut) {
    const uint64_t before = battle_state_hash();
    soldier& u = *unit_table[3];
    struct Case {
        const char* name;
        void (*change)(soldier&, full_group&);
    } cases[] = {
        {"visible", [](soldier& s, full_group&) { s.visible ^= 1; }},
        {"model_visible", [](soldier& s, full_group&) { s.model_visible ^= 1; }},
        {"spotted_timer", [](soldier& s, full_group&) { s.spotted_timer += 500; }},
        {"camera distance", [](soldier& s, full_group&) { s.anim.camera_distance = 12.5f; }},
        {"marker", [](soldier& s, full_group&) { s.marker_flag ^= 1, s.marker_effect = 4; }},
        {"engine sound", [](soldier& s, full_group&) { s.engine_sound = 7, s.engine_sound_state = 2; }},
        {"group visibility", [](soldier&, full_group& g) { g.visibility = 3; }},
    };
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
    for (const char* line : {"scenario.group_count 2\n", "scenario.unit_count 10\n", "scenario.vehicle_count 1\n",
                             "group[0].type_name \"Sherman Tank\"\n", "group[1].type_name \"MG Trupp\"\n",
                             "unit[0].facing 1.5 (0x3fc00000)\n", "terrain_cell[1] 2097169\n",
                             "random.crt_state 5\n", "unit[0].next_in_battle 1\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    for (const char* left_out : {".visible ", ".spotted_timer ", ".camera_distance ", ".engine_sound "})
        EXPECT_EQ(dump.find(left_out), std::string::npos) << left_out;
    // One line a field: a dump of a changed field differs in that line alone.
    unit_table[4]->health = 3;
    const std::string changed = battle_state_dump();
    size_t differing = 0;
    for (size_t a = 0, b = 0; a < dump.size() && b < changed.size();) {
        const size_t ea = dump.find('\n', a), eb = changed.find('\n', b);
        if (dump.compare(a, ea - a, changed, b, eb - b) != 0) ++differing;
        a = ea + 1;
        b = eb + 1;
    }
    EXPECT_EQ(differing, 1u);
    EXPECT_NE(changed.find("unit[4].health 3\n"), std::string::npos);
}
