// The battle container: slot allocators, removal, the queries over its
// tables and its archive form, on a small data base made in memory.
#include "battle/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/custom_battle_file.h"
#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "core/archive.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_slot.h"
#include "support/recording_display.h"

namespace {

// The ids are looked up by the value stored in a row and are not row numbers: 12040 sits in row 1,
// and a unit made from it must report 1 as its unit_class.
constexpr int kRifleman = 1101;   // unit type row 0
constexpr int kGrenadier = 12040; // unit type row 1, a high id
constexpr int kHalfTrack = 2201;  // vehicle type row 0, class code 3
constexpr int kAtGun = 2202;      // vehicle type row 1, class code 4

// Fixture around one live battle. The battle keeps its records in global tables such as unit_table
// and team_table, so they are cleared before and after each test; a record left behind would shift
// the slot numbers the next test expects.
class Battle : public ::testing::Test {
protected:
    // The type tables have to be filled before a test calls new_unit, which copies from them.
    // Columns 9 and 17 and the rank differ between the two unit rows, so a copy taken from the
    // wrong row shows up as a wrong number.
    void SetUp() override {
        create_data_base_tables();
        UnitTypeRecord& rifleman = Unit_data_base->rows[0];
        rifleman[41] = kRifleman;
        rifleman[9] = 11;
        rifleman[17] = 3;
        Unit_data_base->facts[0][7] = 2;  // rank
        UnitTypeRecord& grenadier = Unit_data_base->rows[1];
        grenadier[41] = kGrenadier;
        grenadier[9] = 22;
        grenadier[17] = 4;
        Unit_data_base->facts[1][7] = 5;
        Unit_data_base->count = 2;
        Vehicle_data_base->rows[0][9] = kHalfTrack;
        // Column 24 decides the vehicle_kind of a unit made as a vehicle: 3 leads to 2 here, and
        // the 4 in the next row leads to 1.
        Vehicle_data_base->rows[0][24] = 3;
        Vehicle_data_base->rows[1][9] = kAtGun;
        Vehicle_data_base->rows[1][24] = 4;
        Vehicle_data_base->count = 2;

        clear_battle_tables();
        battle = create_battle_scenario();
        reset_battle_settings();
    }
    void TearDown() override {
        // TheScenario is tested, not the battle member: a test may have released the battle
        // itself, which nulls TheScenario but leaves the member pointing at the released object.
        if (TheScenario) {
            TheScenario->delete_all_units();
            TheScenario->delete_all_weapon_slots();
        }
        release_battle_scenario();
        clear_battle_tables();
        free_data_base_tables();
    }

    // Gives the table slots in the order of the battle's linked list. The two orders differ once a
    // slot has been reused, which is what the tests compare.
    std::vector<int> UnitOrder() const {
        std::vector<int> slots;
        for (soldier* u = battle->first_unit; u; u = u->next_in_battle) slots.push_back(u->index);
        return slots;
    }
    std::vector<int> TeamOrder() const {
        std::vector<int> slots;
        for (team* t = battle->first_team; t; t = t->next_team) slots.push_back(t->index);
        return slots;
    }
    soldier* Unit(int slot) const { return unit_table[slot]; }

    // A test that makes a second battle must point this at the new one, since creating it takes
    // the old one away.
    scenario* battle = nullptr;
};

TEST_F(Battle, ConstructionLeavesCountsAtMinusOne) {
    // Made by the constructor alone, without reset_battle_settings, which the fixture's battle has
    // been through. That is why the counts here are still -1 and not a number of records.
    scenario fresh;
    EXPECT_EQ(fresh.archive_word, -1);
    EXPECT_EQ(fresh.side_count, -1);
    EXPECT_EQ(fresh.reserved[0], -1);
    EXPECT_EQ(fresh.reserved[1], -1);
    for (int count : {fresh.team_count, fresh.group_count, fresh.unit_count, fresh.weapon_slot_count,
                      fresh.vehicle_count})
        EXPECT_EQ(count, -1);
    EXPECT_EQ(fresh.beaten_side, -1);
    EXPECT_FALSE(fresh.running || fresh.started || fresh.stopped || fresh.side_beaten || fresh.basic_training);
    EXPECT_EQ(fresh.first_group, nullptr);
    EXPECT_EQ(fresh.first_team, nullptr);
    EXPECT_EQ(fresh.first_unit, nullptr);
    EXPECT_EQ(fresh.first_marker, nullptr);
    EXPECT_STREQ(fresh.GetClassInfo()->GetClassName().GetNarrow(), "scenario");
    EXPECT_EQ(fresh.GetClassInfo()->GetParent(), &QV_Util::Object::StaticClassInfo());
}

// The number returned is the table slot. The linked lists are checked separately from the tables,
// because the two agree only while no slot has been reused.
TEST_F(Battle, AllocatorsTakeTheLowestEmptySlot) {
    EXPECT_EQ(battle->new_group(), 0);
    EXPECT_EQ(battle->new_group(), 1);
    EXPECT_EQ(battle->new_team(), 0);
    EXPECT_EQ(battle->new_team(), 1);
    EXPECT_EQ(battle->new_unit(kRifleman, false), 0);
    EXPECT_EQ(battle->new_unit(kRifleman, false), 1);
    EXPECT_EQ(battle->group_count, 2);
    EXPECT_EQ(battle->team_count, 2);
    EXPECT_EQ(battle->unit_count, 2);
    EXPECT_EQ(battle->first_group->index, 0);
    EXPECT_EQ(battle->first_group->next_group, group_table[1]);
    EXPECT_EQ(TeamOrder(), (std::vector<int>{0, 1}));
    EXPECT_EQ(team_table[1]->index, 1);

    // A freed slot is taken again, but the unit goes to the list's tail.
    battle->delete_unit(0);
    EXPECT_EQ(battle->unit_count, 1);
    EXPECT_EQ(unit_table[0], nullptr);
    EXPECT_EQ(battle->new_unit(kGrenadier, false), 0);
    // Unit 1 was left alone in the list, so the new unit in slot 0 follows it: the list reads 1, 0
    // while the table reads 0, 1.
    EXPECT_EQ(UnitOrder(), (std::vector<int>{1, 0}));
    EXPECT_EQ(battle->unit_count, 2);
}

// Removing the team in slot 1 has to follow three kinds of link: first_member and next_in_team to
// the men in slots 0 and 1, their weapon_slots, and vehicle_index. Unit 2, weapon slot 2 and the
// other two teams must survive, so unit_count goes from 3 to 1.
TEST_F(Battle, RemovingATeamRemovesItsMembersAndVehicle) {
    int first = battle->new_team();
    int second = battle->new_team();
    int third = battle->new_team();
    int a = battle->new_unit(kRifleman, false);
    int b = battle->new_unit(kRifleman, false);
    int other = battle->new_unit(kRifleman, false);
    team* crew = team_table[second];
    crew->first_member = Unit(a);
    Unit(a)->next_in_team = Unit(b);
    team_table[first]->first_member = Unit(other);
    // Entries 0 and 2 are filled and entry 1 is skipped, so a removal that looked at the first
    // entry alone, or gave up at a gap, would leave weapon_slot_table[1] filled.
    Unit(a)->weapon_slots[0] = battle->new_weapon_slots();
    Unit(a)->weapon_slots[2] = battle->new_weapon_slots();
    int spare = battle->new_weapon_slots();
    // The link is a table index, not a pointer. This is the first vehicle of the test, so it is
    // slot 0.
    crew->vehicle_index = battle->new_vehicle();

    battle->delete_team(second);
    EXPECT_EQ(battle->team_count, 2);
    EXPECT_EQ(team_table[second], nullptr);
    EXPECT_EQ(TeamOrder(), (std::vector<int>{first, third}));
    EXPECT_EQ(battle->unit_count, 1);
    EXPECT_EQ(UnitOrder(), (std::vector<int>{other}));
    EXPECT_EQ(unit_table[a], nullptr);
    EXPECT_EQ(unit_table[b], nullptr);
    EXPECT_EQ(weapon_slot_table[0], nullptr);
    EXPECT_EQ(weapon_slot_table[1], nullptr);
    EXPECT_NE(weapon_slot_table[spare], nullptr);
    EXPECT_EQ(vehicle_table[0], nullptr);
    EXPECT_EQ(battle->vehicle_count, 1) << "a high-water mark";
    EXPECT_EQ(battle->weapon_slot_count, 3) << "a high-water mark";
}

// The removal runs down three levels: the group's first_team, the teams chained by next_in_group,
// and their members. The unit hangs on the second team, so it goes only if the whole chain is
// walked. The group that stays becomes the head of the battle's list.
TEST_F(Battle, RemovingAGroupRemovesItsTeams) {
    int g = battle->new_group();
    int kept = battle->new_group();
    int t0 = battle->new_team();
    int t1 = battle->new_team();
    int u = battle->new_unit(kRifleman, false);
    group_table[g]->first_team = team_table[t0];
    team_table[t0]->next_in_group = team_table[t1];
    team_table[t1]->first_member = Unit(u);

    battle->delete_group(g);
    EXPECT_EQ(battle->group_count, 1);
    EXPECT_EQ(battle->first_group, group_table[kept]);
    EXPECT_EQ(group_table[g], nullptr);
    EXPECT_EQ(battle->team_count, 0);
    EXPECT_EQ(battle->first_team, nullptr);
    EXPECT_EQ(battle->unit_count, 0);
    EXPECT_EQ(unit_table[u], nullptr);
}

// Freeing slot 1 of three leaves the count at 3, so a loop up to vehicle_count still reaches slot
// 2 but has to expect null entries on the way. Only removing all of them brings the count back to
// 0.
TEST_F(Battle, VehicleCountIsAHighWaterMark) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(battle->new_vehicle(), i);
    battle->delete_vehicle(1);
    EXPECT_EQ(battle->vehicle_count, 3);
    EXPECT_EQ(vehicle_table[1], nullptr);
    battle->delete_all_vehicles();
    EXPECT_EQ(battle->vehicle_count, 0);
    for (vehicle* v : vehicle_table) EXPECT_EQ(v, nullptr);
}

TEST_F(Battle, NewVehicleAndWeaponSlotDefaults) {
    vehicle* v = vehicle_table[battle->new_vehicle()];
    // The record does not learn its slot: it sits in slot 0 of vehicle_table and still holds -1,
    // unlike units and teams, whose index is set when they are made. Whoever makes a vehicle must
    // fill it in if it is needed.
    EXPECT_EQ(v->index, -1);
    EXPECT_EQ(v->vehicle_kind, 2);
    EXPECT_EQ(v->unit, nullptr);
    EXPECT_EQ(v->unit_index, -1);
    EXPECT_EQ(v->group, -1);
    EXPECT_EQ(v->side, -1);
    EXPECT_EQ(v->immobilised, 0);
    EXPECT_EQ(v->destroyed, 0);
    EXPECT_EQ(weapon_slot_table[battle->new_weapon_slots()]->weapon, -1);
    EXPECT_EQ(battle->weapon_slot_count, 1);
}

// With false as second argument the id is looked up among the unit types and its row is copied.
// With true it is looked up among the vehicle types: the row number goes to unit_class, while the
// record and the facts template come from unit type 0.
TEST_F(Battle, NewUnitsCopyTheirTypes) {
    soldier* man = Unit(battle->new_unit(kRifleman, false));
    EXPECT_EQ(man->vehicle_kind, 0);
    EXPECT_EQ(man->unit_record[9], 11);
    EXPECT_EQ(man->unit_record[17], 3);
    EXPECT_EQ(man->facts.rank, 2);
    EXPECT_EQ(man->facts.unit_class, 0);
    EXPECT_EQ(man->facts.unit_code, kRifleman);
    EXPECT_EQ(man->facts.side1_type, 0);
    // These compare exactly, without a tolerance, because the heights are plain copies with no
    // arithmetic done on them.
    const float heights[4] = {0.67f, 1.5f, 2.0f, 3.0f};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(man->eye_height[s], heights[s]);

    soldier* high = Unit(battle->new_unit(kGrenadier, false));
    EXPECT_EQ(high->vehicle_kind, 0);
    EXPECT_EQ(high->unit_record[9], 22);
    EXPECT_EQ(high->facts.rank, 5);
    EXPECT_EQ(high->facts.unit_class, 1);
    EXPECT_EQ(high->facts.side1_type, 1);

    struct Case { int id; int crewRole; int row; };
    // The id with class code 4 gives vehicle_kind 1 and the one with class code 3 gives 2. The
    // last member is the row in the vehicle table, so the gun in row 1 expects 1.
    for (Case c : {Case{kAtGun, 1, 1}, Case{kHalfTrack, 2, 0}}) {
        soldier* unit = Unit(battle->new_unit(c.id, true));
        EXPECT_EQ(unit->vehicle_kind, c.crewRole) << c.id;
        EXPECT_EQ(unit->facts.unit_class, c.row) << c.id;
        EXPECT_EQ(unit->facts.unit_code, c.id);
        EXPECT_EQ(unit->unit_record[9], 11) << "unit type 0's record";
        EXPECT_EQ(unit->facts.rank, 2) << "unit type 0's template";
    }
}

// An unknown id is not refused: the unit is still made and takes a slot. Callers that need a type
// must look at unit_class, which is -1. As a vehicle it gets kind 2, the same as the half-track.
TEST_F(Battle, UnknownTypeIdsMakeUnitsWithoutAType) {
    soldier* man = Unit(battle->new_unit(999, false));
    EXPECT_EQ(man->facts.unit_class, -1);
    EXPECT_EQ(man->unit_record[9], 0);
    soldier* unit = Unit(battle->new_unit(999, true));
    EXPECT_EQ(unit->facts.unit_class, -1);
    EXPECT_EQ(unit->vehicle_kind, 2);
}

TEST_F(Battle, FullTablesRefuseNewRecords) {
    // Pointers to members let one loop run four allocators that share a signature. new_unit takes
    // arguments, so units are filled in a loop of their own below.
    struct Case {
        const char* table;
        int capacity;
        int32_t (scenario::*make)();
        int32_t scenario::*count;
    };
    const Case cases[] = {
        {"groups", 280, &scenario::new_group, &scenario::group_count},
        {"teams", 280, &scenario::new_team, &scenario::team_count},
        {"vehicles", 280, &scenario::new_vehicle, &scenario::vehicle_count},
        {"weapon slots", 2000, &scenario::new_weapon_slots, &scenario::weapon_slot_count},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.capacity; ++i) ASSERT_EQ((battle->*c.make)(), i) << c.table;
        // A refused call must leave the count as it was, otherwise the count would drift from the
        // number of filled slots.
        EXPECT_EQ((battle->*c.make)(), -1) << c.table;
        EXPECT_EQ(battle->*c.count, c.capacity) << c.table;
    }
    for (int i = 0; i < 280; ++i) ASSERT_EQ(battle->new_unit(kRifleman, false), i);
    soldier* tail = Unit(279);
    EXPECT_EQ(battle->new_unit(kRifleman, false), -1);
    EXPECT_EQ(battle->unit_count, 280);
    // The refused unit must not have been linked behind the last one either.
    EXPECT_EQ(tail->next_in_battle, nullptr);
}

// The count grows with each new vehicle, also when it goes into a freed slot: 280 made, slot 7
// freed and filled again gives 281 for a table of 280. A loop that trusts the count alone would
// read one entry past the end.
TEST_F(Battle, HighWaterCountsPastTheTableStayInside) {
    for (int i = 0; i < 280; ++i) battle->new_vehicle();
    battle->delete_vehicle(7);
    EXPECT_EQ(battle->new_vehicle(), 7);
    EXPECT_EQ(battle->vehicle_count, 281);
    battle->delete_all_vehicles();  // runs to the table's end, not to 281
    EXPECT_EQ(battle->vehicle_count, 0);
    for (vehicle* v : vehicle_table) EXPECT_EQ(v, nullptr);
}

TEST_F(Battle, RemovalIgnoresSlotsOutsideOrEmpty) {
    battle->new_group();
    battle->new_team();
    battle->new_unit(kRifleman, false);
    battle->new_vehicle();
    battle->new_weapon_slots();
    // -1 lies below the tables and 5 is inside but empty. 280 is past the end of the smaller
    // tables yet an empty slot among the 2000 weapon slots, and 2000 is past the end there too.
    for (int slot : {-1, 5, 280, 2000}) {
        battle->delete_unit(slot);
        battle->delete_team(slot);
        battle->delete_group(slot);
        battle->delete_vehicle(slot);
        battle->delete_weapon_slots(slot);
    }
    EXPECT_EQ(battle->group_count, 1);
    EXPECT_EQ(battle->team_count, 1);
    EXPECT_EQ(battle->unit_count, 1);
    EXPECT_NE(vehicle_table[0], nullptr);
    EXPECT_NE(weapon_slot_table[0], nullptr);
}

TEST_F(Battle, DeleteAllUnitsEmptiesTheirSlots) {
    for (int i = 0; i < 3; ++i) battle->new_unit(kRifleman, false);
    // Built first so that the global side list holds pointers to the units. The removal has to
    // clear its head as well, or the list would lead to freed records.
    battle->build_side_unit_list(0);
    battle->delete_all_units();
    EXPECT_EQ(battle->unit_count, 0);
    EXPECT_EQ(battle->first_unit, nullptr);
    for (soldier* u : unit_table) EXPECT_EQ(u, nullptr);
    EXPECT_EQ(SideUnitLists[0].first, nullptr);
}

// A new entry goes behind those at the same distance, so equal units stay in the order of the
// battle's list. From the distances 9, 9, 7, 5, 5 the slots come out as 1, 6, 5, 0, 2; the mounted
// man and the hidden one are left out.
TEST_F(Battle, MarkerListRunsFromFarthestToNearest) {
    struct Case { float distance; bool visible; bool mounted; };
    const Case units[] = {
        {5.0f, true, false},   // 0
        {9.0f, true, false},   // 1
        {5.0f, true, false},   // 2: equal to 0, after it
        {9.5f, true, true},    // 3: a mounted man
        {20.0f, false, false}, // 4: not shown
        {7.0f, true, false},   // 5
        {9.0f, true, false},   // 6: equal to 1, after it
    };
    for (const Case& c : units) {
        soldier* u = Unit(battle->new_unit(kRifleman, false));
        u->anim.camera_distance = c.distance;
        u->visible = c.visible;
        u->aboard_vehicle = c.mounted;
    }
    battle->build_marker_list();
    std::vector<int> order;
    for (soldier* u = battle->first_marker; u; u = u->next_marker) order.push_back(u->index);
    EXPECT_EQ(order, (std::vector<int>{1, 6, 5, 0, 2}));
}

// Each side's list runs through its own entry of side_list_links, so the two can be built one
// after the other without breaking each other.
TEST_F(Battle, SideUnitListsKeepUnitOrder) {
    for (int side : {0, 1, 0, 1, 0}) Unit(battle->new_unit(kRifleman, false))->side = side;
    battle->build_side_unit_list(0);
    battle->build_side_unit_list(1);
    auto order = [](int side) {
        std::vector<int> slots;
        for (soldier* u = SideUnitLists[side].first; u; u = u->side_list_links[side]) slots.push_back(u->index);
        return slots;
    };
    EXPECT_EQ(order(0), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(order(1), (std::vector<int>{1, 3}));
    EXPECT_EQ(SideUnitLists[1].side, 1);

    // A list is a snapshot: unit 4 has changed sides but stays in list 0 until that is rebuilt.
    // After list 1 is rebuilt, the unit stands in both.
    Unit(4)->side = 1;
    battle->build_side_unit_list(2);  // no such side: nothing changes
    battle->build_side_unit_list(-1);
    EXPECT_EQ(order(0), (std::vector<int>{0, 2, 4}));
    battle->build_side_unit_list(1);
    EXPECT_EQ(order(1), (std::vector<int>{1, 3, 4}));
}

// The spotting pass walks the side lists only while they hold the battle's
// units exactly; any unit made, freed or off sides 0 and 1 sends it back to
// the battle's own list.
TEST_F(Battle, SideListsHoldOnlyUntilTheUnitsChange) {
    for (int side : {0, 1, 1}) Unit(battle->new_unit(kRifleman, false))->side = side;
    // Both lists have to be rebuilt before the question is asked, since a unit change makes the
    // pair stale, not just one side.
    auto rebuilt = [this] {
        battle->build_side_unit_list(0);
        battle->build_side_unit_list(1);
        return side_lists_hold(*battle);
    };
    EXPECT_FALSE(side_lists_hold(*battle)) << "never built";
    EXPECT_TRUE(rebuilt());
    const int32_t made = battle->new_unit(kRifleman, false);
    Unit(made)->side = 0;
    EXPECT_FALSE(side_lists_hold(*battle)) << "a unit made";
    EXPECT_TRUE(rebuilt());
    battle->delete_unit(made);
    EXPECT_FALSE(side_lists_hold(*battle)) << "a unit freed";
    // Rebuilding does not help here: a unit on side 2 goes into neither list, so together they
    // cannot cover all of the battle's units.
    Unit(2)->side = 2;
    EXPECT_FALSE(rebuilt()) << "a unit on neither side";
    Unit(2)->side = 1;
    EXPECT_TRUE(rebuilt());
    battle->delete_all_units();
    EXPECT_FALSE(side_lists_hold(*battle)) << "every unit freed";
}

// The target search reads the tracked positions instead of the records: they
// must follow every noted move and be offered only while the lists hold.
TEST_F(Battle, TrackedPositionsFollowNotedMovesWhileTheListsHold) {
    // Unit 0 goes to side 0 and units 1 and 2 to side 1, so entry 0 of the enemies' arrays is unit
    // 1 with x 4, and entry 1 is unit 2 with x 7.
    const Vec3 placed[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int i = 0; i < 3; ++i) {
        soldier* u = Unit(battle->new_unit(kRifleman, false));
        u->side = i == 0 ? 0 : 1;
        u->position = placed[i];
    }
    battle->build_side_unit_list(0);
    battle->build_side_unit_list(1);
    EXPECT_EQ(tracked_side_list(1), nullptr) << "not tracking";

    track_side_positions(true);
    const side_unit_list* enemies = tracked_side_list(1);
    ASSERT_NE(enemies, nullptr);
    ASSERT_EQ(enemies->count, 2);
    EXPECT_EQ(enemies->xs[1], 7.0f);
    EXPECT_EQ(enemies->zs[1], 9.0f);
    // Writing the position alone does not reach the arrays; each move must be followed by
    // note_unit_position for as long as the lists are tracked.
    Unit(2)->position = {-3, 0.5f, 11};
    note_unit_position(*Unit(2));
    EXPECT_EQ(enemies->xs[1], -3.0f);
    EXPECT_EQ(enemies->ys[1], 0.5f);
    EXPECT_EQ(enemies->zs[1], 11.0f);
    EXPECT_EQ(enemies->xs[0], 4.0f) << "only the noted unit's entry changes";
    EXPECT_EQ(tracked_side_list(2), nullptr);

    Unit(battle->new_unit(kRifleman, false))->side = 1;
    EXPECT_EQ(tracked_side_list(1), nullptr) << "a unit made";
    battle->build_side_unit_list(0);
    battle->build_side_unit_list(1);
    EXPECT_EQ(tracked_side_list(1), nullptr) << "rebuilt lists start untracked";
    // Tracking has to be asked for again after each rebuild. Until then callers get null and must
    // read the units' own records.
    track_side_positions(true);
    EXPECT_NE(tracked_side_list(0), nullptr);
    track_side_positions(false);
    EXPECT_EQ(tracked_side_list(0), nullptr);
}

// A man is found within r and a vehicle within 2r, both limits excluded, so with r 1.25 a vehicle
// at 2.5 is already out. Health 4 counts as dead. The expected slot equals the place in the case's
// list because the tables are emptied before each case.
TEST_F(Battle, UnitNearPoint) {
    struct Placed { bool vehicle; float x; float z; int health; };
    struct Case {
        const char* what;
        std::vector<Placed> units;
        int expected;  // slot, -1 none
    };
    const Case cases[] = {
        {"equal distances give the vehicle", {{false, 1.0f, 0.0f, 1}, {true, 0.0f, -1.0f, 1}}, 1},
        {"the nearer man wins", {{false, 1.0f, 0.0f, 1}, {true, 1.1f, 0.0f, 1}}, 0},
        {"a vehicle at exactly 2r is out", {{true, 2.5f, 0.0f, 1}}, -1},
        {"a vehicle alone within 2r", {{true, 2.4f, 1.0f, 2}}, 0},
        {"a man at exactly r is out", {{false, 0.0f, 1.25f, 1}}, -1},
        {"the dead are never found", {{false, 0.1f, 0.0f, 4}, {true, 0.2f, 0.0f, 4}}, -1},
        {"incapacitated men count", {{false, 0.5f, 0.0f, 3}}, 0},
        {"distance is planar Chebyshev", {{false, 1.0f, 1.0f, 1}, {false, 0.0f, 1.2f, 1}}, 0},
        {"an equal later man does not replace", {{false, 0.0f, 0.5f, 1}, {false, 0.5f, 0.0f, 1}}, 0},
    };
    for (const Case& c : cases) {
        battle->delete_all_units();
        clear_battle_tables();
        for (const Placed& p : c.units) {
            soldier* u = Unit(battle->new_unit(p.vehicle ? kHalfTrack : kRifleman, p.vehicle));
            // The units stand at height 40 and the point at height 0, so a distance that included
            // the height would find none of them.
            u->position = {p.x, 40.0f, p.z};
            u->health = p.health;
        }
        // The distance is the larger of the x and z offsets: a man at (1, 1) is at 1.0 and beats
        // one at (0, 1.2), although his straight-line distance is about 1.41.
        soldier* found = battle->unit_near_point({0.0f, 0.0f, 0.0f}, 1.25f);
        EXPECT_EQ(found ? found->index : -1, c.expected) << c.what;
    }
}

TEST_F(Battle, MountedMenAreNeverNear) {
    // He stands right on the point and is alive, so being aboard a vehicle is the one thing that
    // keeps him from being found.
    soldier* crewman = Unit(battle->new_unit(kRifleman, false));
    crewman->health = 1;
    crewman->aboard_vehicle = 1;
    EXPECT_EQ(battle->unit_near_point({0, 0, 0}, 1.25f), nullptr);
}

TEST_F(Battle, UnitNearCameraWidensWithDistance) {
    RecordingDisplay display;
    display.has_eye = true;
    // The eye's height does not enter the distance. The straight line to it is about 111.8, which
    // would give a radius near 3.24 and still find the man at 3.0, where null is expected.
    display.eye = {100.0f, 50.0f, 0.0f};
    DisplaySeamScope scope(&display);
    soldier* man = Unit(battle->new_unit(kRifleman, false));
    man->health = 1;
    man->position = {0.0f, 0.0f, 2.9f};  // r = 100 / 50 + 1 = 3
    EXPECT_EQ(battle->unit_near_camera({0, 0, 0}), man);
    man->position = {0.0f, 0.0f, 3.0f};
    EXPECT_EQ(battle->unit_near_camera({0, 0, 0}), nullptr);
}

// -2 marks a cursor that is not in use. Unit, team and group are looked at in that order, and the
// first one not at -2 is set to -1 while those after it keep their value: -2, 4, 7 becomes -2, -1,
// 7.
TEST_F(Battle, FocusResetClearsTheFirstActiveCyclingCursor) {
    struct Case { int unit, team, group; int expected[3]; };
    const Case cases[] = {
        {-2, -2, 0, {-2, -2, -1}},
        {-2, 4, 7, {-2, -1, 7}},
        {3, 4, 7, {-1, 4, 7}},
        {-2, -2, -2, {-2, -2, -2}},
    };
    for (const Case& c : cases) {
        battle->cycle_unit = c.unit;
        battle->cycle_team = c.team;
        battle->cycle_group = c.group;
        battle->reset_unit_cycling();
        EXPECT_EQ(battle->cycle_unit, c.expected[0]);
        EXPECT_EQ(battle->cycle_team, c.expected[1]);
        EXPECT_EQ(battle->cycle_group, c.expected[2]);
    }
}

// Class name "scenario", empty object name, archive word, group count.
std::vector<uint8_t> ScenarioBytes(int32_t word, int32_t groups) {
    // Both strings are stored as a four-byte length, lowest byte first, followed by the characters
    // without a closing zero; the empty name is its length alone.
    std::vector<uint8_t> bytes = {8, 0, 0, 0, 's', 'c', 'e', 'n', 'a', 'r', 'i', 'o', 0, 0, 0, 0};
    for (int32_t value : {word, groups})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return bytes;
}

TEST_F(Battle, ArchiveFormCarriesTheGroupCount) {
    QV_Util::Archive in;
    std::vector<uint8_t> bytes = ScenarioBytes(7, 5);
    ASSERT_TRUE(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    auto* read = static_cast<scenario*>(in.GetObject(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->archive_word, 7);
    EXPECT_EQ(read->group_count, 5);
    // 4 bytes of length, 8 of class name, 4 for the empty object name and twice 4 for the numbers
    // make 24.
    EXPECT_EQ(read->GetStreamSize(), 24);

    std::vector<uint8_t> written;
    ASSERT_TRUE(in.ToBytes(written));
    EXPECT_EQ(written, ScenarioBytes(0, 5)) << "the archive word is written as 0";
    EXPECT_EQ(static_cast<int32_t>(written.size()), read->GetStreamSize());
}

// The group count is still the constructor's -1 here. It is written as 0, since a stream holding
// -1 would be refused when read back.
TEST_F(Battle, AScenarioNoBattleResetWritesNoGroups) {
    QV_Util::Archive out;
    out.Add(new scenario());
    std::vector<uint8_t> written;
    ASSERT_TRUE(out.ToBytes(written));
    EXPECT_EQ(written, ScenarioBytes(0, 0));
}

// The accepted range runs from 0 to 280, both included, 280 being the capacity of the group table.
// When the count is refused, the archive must not keep a half-read object, so its own count stays
// 0.
TEST_F(Battle, ArchiveRefusesGroupCountsOutsideTheTable) {
    struct Case { int32_t groups; bool accepted; };
    for (Case c : {Case{281, false}, Case{-1, false}, Case{280, true}, Case{0, true}}) {
        QV_Util::Archive in;
        std::vector<uint8_t> bytes = ScenarioBytes(0, c.groups);
        EXPECT_EQ(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0), c.accepted) << c.groups;
        EXPECT_EQ(in.GetCount(), c.accepted ? 1 : 0) << c.groups;
    }
}

// The tables are global and belong to the current battle, not to whichever scenario object goes
// away. If the destructor cleared them, loading an archive would wipe the running battle's
// vehicles.
TEST_F(Battle, AReadScenarioLeavesTheBattlesVehicles) {
    for (int i = 0; i < 3; ++i) battle->new_vehicle();
    {
        QV_Util::Archive in;
        std::vector<uint8_t> bytes = ScenarioBytes(0, 2);
        ASSERT_TRUE(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    }  // the archive releases the scenario it read
    for (int i = 0; i < 3; ++i) EXPECT_NE(vehicle_table[i], nullptr) << i;
    {
        scenario local;  // nor does one made any other way
    }
    for (int i = 0; i < 3; ++i) EXPECT_NE(vehicle_table[i], nullptr) << i;
}

TEST_F(Battle, ReleasingTheBattleFreesItsRecords) {
    battle->new_group();
    battle->new_team();
    for (int i = 0; i < 3; ++i) battle->new_vehicle();
    // The battle starts with a single reference, so the one release below is enough to destroy it.
    EXPECT_EQ(battle->GetRefCount(), 1);
    release_battle_scenario();
    EXPECT_EQ(TheScenario, nullptr);
    for (vehicle* v : vehicle_table) EXPECT_EQ(v, nullptr);
    EXPECT_EQ(group_table[0], nullptr);
    EXPECT_EQ(team_table[0], nullptr);
}

TEST_F(Battle, TheBattleWiresTheLayersBelowAndItsTeardownUndoesIt) {
    // The layers below hold a pointer into the battle object itself, not a copy of the heights, so
    // it would dangle if the teardown did not take it back.
    EXPECT_EQ(LineOfFireEyeHeights, battle->posture_heights);
    EXPECT_FLOAT_EQ(LineOfFireEyeHeights[2], 2.0f);
    EXPECT_NE(CraterRoundLauncher, nullptr);
    {
        // One made by the class factory (a save game's) or on its own
        // wires nothing and unwires nothing.
        QV_Util::Archive in;
        std::vector<uint8_t> bytes = ScenarioBytes(0, 2);
        ASSERT_TRUE(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
        scenario local;
    }
    EXPECT_EQ(LineOfFireEyeHeights, battle->posture_heights);
    EXPECT_NE(CraterRoundLauncher, nullptr);
    // The old battle's teardown must not undo the wiring of the new one: after the exchange the
    // pointer has to lead to the new battle's heights and not be null.
    scenario* next = create_battle_scenario();
    EXPECT_EQ(LineOfFireEyeHeights, next->posture_heights);
    battle = next;
    release_battle_scenario();
    EXPECT_EQ(LineOfFireEyeHeights, nullptr);
    EXPECT_EQ(CraterRoundLauncher, nullptr);
}

TEST_F(Battle, ANewBattleReplacesTheOld) {
    battle->new_vehicle();
    scenario* next = create_battle_scenario();
    EXPECT_EQ(TheScenario, next);
    EXPECT_EQ(next->GetRefCount(), 1);
    EXPECT_EQ(vehicle_table[0], nullptr) << "the old battle's records went with it";
    // Keeps the fixture's member on the live battle; the old object is gone by now.
    battle = next;
}

}  // namespace
