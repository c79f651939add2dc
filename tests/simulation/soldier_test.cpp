// Units: archive form, set-up for a battle, ammunition and the action queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "core/archive.h"
#include "core/random.h"
#include "simulation/weapon_slot.h"
#include "unit_fixture.h"
#include "win/message_box.h"

namespace {

// A unit's archive bytes by hand: class "soldier", empty object name, then
// format, unit code, group, name, rank and seven skills (10..17),
// statistics (20..24) and results (30..35).
std::vector<uint8_t> UnitBytes(int32_t format, int32_t group, const std::string& name) {
    std::vector<uint8_t> b;
    PutText(b, "soldier");
    PutText(b, "");
    PutInt(b, format);
    PutInt(b, 1101);
    PutInt(b, group);
    PutText(b, name);
    // Consecutive values give each field its own number, so a swapped or skipped field shows up as
    // a wrong value after reading.
    for (int32_t v = 10; v < 18; ++v) PutInt(b, v);
    for (int32_t v = 20; v < 25; ++v) PutInt(b, v);
    for (int32_t v = 30; v < 36; ++v) PutInt(b, v);
    return b;
}

// Archives the objects in list order. The write is checked with EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
std::vector<uint8_t> ToBytes(std::initializer_list<QV_Util::Object*> objects) {
    QV_Util::Archive archive;
    for (QV_Util::Object* o : objects) archive.Add(o);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(archive.ToBytes(bytes));
    return bytes;
}

// Gives the career fields distinct values, so a round trip that mixes two of them up is noticed.
// The name is copied without a length check; keep it within the 27 characters that a read keeps.
soldier* Career(const char* name) {
    soldier* u = new soldier;
    std::strcpy(u->facts.name, name);
    u->facts.unit_code = 1101;
    u->group = 12;
    u->facts.rank = 3;
    u->facts.skill = 410;
    u->facts.experience = 555;
    u->facts.marksmanship = 601;
    u->facts.skill_11 = 602;
    u->facts.skill_12 = 603;
    u->facts.close_combat_skill = 604;
    u->facts.weapon_handling = 605;
    for (int i = 0; i < 5; ++i) u->facts.statistics[i] = 70 + i;
    for (int i = 0; i < 6; ++i) u->facts.results[i] = 80 + i;
    return u;
}

}  // namespace

TEST(SoldierArchive, RoundTripKeepsTheCareerAndTheBytes) {
    const std::vector<uint8_t> written = ToBytes({Career("Walter Brennan")});
    QV_Util::Archive read;
    ASSERT_TRUE(read.FromBytes(written.data(), static_cast<int32_t>(written.size()), 0));
    ASSERT_EQ(read.GetCount(), 1);
    auto* u = static_cast<soldier*>(read.GetObject(0));
    // The static_cast checks nothing itself, so the class is confirmed here before any field is
    // relied on.
    ASSERT_TRUE(u->IsKindOf(&soldier::StaticClassInfo()));
    EXPECT_STREQ(u->facts.name, "Walter Brennan");
    EXPECT_EQ(u->facts.unit_code, 1101);
    EXPECT_EQ(u->group, 12);
    EXPECT_EQ(u->archive_format, 0);
    EXPECT_EQ(u->has_model, 0);
    const int32_t career[8] = {u->facts.rank, u->facts.skill, u->facts.experience, u->facts.marksmanship,
                               u->facts.skill_11, u->facts.skill_12, u->facts.close_combat_skill, u->facts.weapon_handling};
    const int32_t expected[8] = {3, 410, 555, 601, 602, 603, 604, 605};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(career[i], expected[i]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(u->facts.statistics[i], 70 + i);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u->facts.results[i], 80 + i);

    std::vector<uint8_t> again;
    ASSERT_TRUE(read.ToBytes(again));
    // Comparing the second write with the first also covers bytes that no field check above looks
    // at.
    EXPECT_EQ(again, written);
}

TEST(SoldierArchive, PayloadFollowsTheLayout) {
    // Bytes written by hand: format 7 is read into archive_format.
    const std::vector<uint8_t> bytes = UnitBytes(7, 4, "Anna");
    // 15 is "soldier" with its 4-byte length (11) plus the length of the empty object name (4). 92
    // is 22 integers (88) plus the length of the unit's name (4). The last 4 are the letters of
    // "Anna".
    ASSERT_EQ(bytes.size(), 15u + 92u + 4u);
    QV_Util::Archive read;
    ASSERT_TRUE(read.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    auto* u = static_cast<soldier*>(read.GetObject(0));
    EXPECT_EQ(u->archive_format, 7);
    EXPECT_EQ(u->group, 4);
    EXPECT_STREQ(u->facts.name, "Anna");
    EXPECT_EQ(u->facts.rank, 10);
    EXPECT_EQ(u->facts.weapon_handling, 17);
    EXPECT_EQ(u->facts.statistics[0], 20);
    EXPECT_EQ(u->facts.results[5], 35);
    // The stream size covers the class name and object name as well as the unit's own fields, so
    // it equals the whole 111 bytes.
    EXPECT_EQ(u->GetStreamSize(), 15 + 92 + 4);

    // Written again, only the format changes: it is always written 0.
    std::vector<uint8_t> expected = UnitBytes(0, 4, "Anna");
    std::vector<uint8_t> written;
    ASSERT_TRUE(read.ToBytes(written));
    EXPECT_EQ(written, expected);
    // The checksum is the XOR of the bytes as they would be written, not as they were read. With
    // format 7 instead of 0 in the stream the result would differ.
    uint8_t sum = 0;
    for (uint8_t b : expected) sum ^= b;
    EXPECT_EQ(u->GetChecksum(), sum);
}

// A unit with a vehicle kind set leaves no trace in an archive, not even its class name. Size,
// checksum and the written bytes have to agree on this, so all three are checked.
TEST(SoldierArchive, VehicleUnitAddsNoBytes) {
    soldier* vehicle = Career("Lorry");
    vehicle->vehicle_kind = 2;
    EXPECT_EQ(vehicle->GetStreamSize(), 0);
    EXPECT_EQ(vehicle->GetChecksum(), 0);
    const std::vector<uint8_t> alone = ToBytes({Career("Karl")});
    EXPECT_EQ(ToBytes({Career("Karl"), vehicle}), alone);
}

// A name that is too long is cut, but a bad group fails the whole read: 40 letters come back as
// 27, groups -1 and 279 are accepted, and -2 and 280 are refused.
TEST(SoldierArchive, HostileNamesAndGroups) {
    struct Case {
        std::string name;
        int32_t group;
        bool ok;
        std::string kept;
    } cases[] = {
        {std::string(27, 'a'), 0, true, std::string(27, 'a')},
        {std::string(40, 'b'), 279, true, std::string(27, 'b')},
        {"Erwin", -1, true, "Erwin"},
        {"Erwin", 280, false, ""},
        {"Erwin", -2, false, ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = UnitBytes(0, c.group, c.name);
        QV_Util::Archive read;
        EXPECT_EQ(read.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0), c.ok) << c.name.size() << " " << c.group;
        // After a refused read there is no unit to look at, so the checks on the kept values are
        // skipped.
        if (!c.ok) continue;
        auto* u = static_cast<soldier*>(read.GetObject(0));
        EXPECT_EQ(std::string(u->facts.name), c.kept);
        EXPECT_EQ(u->group, c.group);
        std::vector<uint8_t> written;
        EXPECT_TRUE(read.ToBytes(written)) << "the cut name is what goes out";
    }
}

TEST(SoldierArchive, TruncatedStreamFails) {
    const std::vector<uint8_t> bytes = UnitBytes(0, 3, "Fritz");
    // The names before the payload take 15 bytes, so 16 cuts inside the format. The name's length
    // occupies bytes 27 to 30, so 30 cuts inside that, and the last cut takes one byte off the
    // final result.
    for (size_t cut : {size_t{16}, size_t{30}, bytes.size() - 1}) {
        QV_Util::Archive read;
        EXPECT_FALSE(read.FromBytes(bytes.data(), static_cast<int32_t>(cut), 0)) << cut;
    }
}

using ScenInitUnit = UnitFixture;

TEST_F(ScenInitUnit, LoadsDrawTwicePerPositiveBase) {
    battle->supply_status[0] = 2;  // factor 600
    // A large base shows every unit of the draws in the load.
    Unit_data_base->rows[0][21] = 1000;
    soldier& u = NewUnit(kRifleman, false);
    SeedCrtRand(77);
    u.reset_for_scenario();
    // Two draws set the timers, then the rifle magazines and the grenades take two each, six in
    // all. An extra or missing draw would shift all random numbers that follow.
    EXPECT_EQ(RandDrawCount, 2u + 2u * 2u) << "rifle magazines and grenades";

    // Replays the same seed to predict the loads. The draws must be taken in the order the set-up
    // makes them: both timers, then the magazines, then the grenades.
    CrtSrand(77);
    const int t1 = CrtRand(), t2 = CrtRand();
    const int r1 = CrtRand(), r2 = CrtRand();
    const int g1 = CrtRand(), g2 = CrtRand();
    EXPECT_EQ(u.behaviour_timer.period, t1 % 5000);
    EXPECT_EQ(u.area_fire_timer.period, t2 % 90000);
    EXPECT_EQ(u.resupply_timer.period, 0);
    // The factor is 600 plus one draw minus the other, so it lies between 401 and 799 thousandths,
    // and the 500 rounds to the nearest whole. A base of 1000 yields the factor itself, while a
    // base of 2 can only yield 1 or 2 grenades.
    const int magazines = (1000 * (r2 % 200 + 600 - r1 % 200) + 500) / 1000;
    const int grenades = (2 * (g2 % 200 + 600 - g1 % 200) + 500) / 1000;
    EXPECT_EQ(u.unit_record[21], magazines);
    EXPECT_EQ(u.unit_record[36], grenades);
    EXPECT_EQ(u.ammo[3][0], grenades);
    // One magazine went into the rifle.
    EXPECT_EQ(u.ammo[0][0], magazines - 1);
    // The value is used as an index into the slot table below, so -1 has to stop the test here.
    ASSERT_GE(u.weapon_slots[0], 0);
    const weapon_slot& rifle = *weapon_slot_table[u.weapon_slots[0]];
    EXPECT_EQ(rifle.weapon, kRifle);
    EXPECT_EQ(rifle.loaded_ammo, 0);
    EXPECT_EQ(rifle.magazine_rounds, 2);
    // The low level is a quarter of the magazines left after loading, rounded down.
    EXPECT_EQ(rifle.low_ammo_level, (magazines - 1) / 4);
    EXPECT_EQ(rifle.flags & (SlotMagazineLoaded | SlotMade), SlotMagazineLoaded | SlotMade);
    EXPECT_EQ(rifle.owner_unit, u.index);
    EXPECT_EQ(u.preferred_slot, 0);
    EXPECT_EQ(u.fire.fire_slot, 0);
    EXPECT_EQ(u.forced_ammo, 0);
    EXPECT_EQ(u.weapon_slots[1], -1);
    EXPECT_EQ(u.weapon_slots[3], 1);
    EXPECT_EQ(u.weapon_slots[4], 0);
    EXPECT_EQ(u.protection[0], 7);
    EXPECT_EQ(u.further_values[2], 13);
    EXPECT_EQ(u.unit_type_code, kRifleman + 5);
    EXPECT_EQ(u.anim_class, 0);
    EXPECT_FLOAT_EQ(u.eye_height[2], 1.6f);
    EXPECT_EQ(u.status, 1);
    EXPECT_EQ(u.morale_value, 500);
    EXPECT_EQ(u.anim.stance, 1);
    EXPECT_EQ(u.engagement_range, 50);
    EXPECT_EQ(u.action, 1);
    EXPECT_EQ(u.last_cell, -1000);
}

TEST_F(ScenInitUnit, ZeroBaseDrawsNothingAndSlotThreeIsNeverChosen) {
    soldier& unarmed = NewUnit(kUnarmed, false);
    SeedCrtRand(5);
    unarmed.reset_for_scenario();
    EXPECT_EQ(RandDrawCount, 2u);
    EXPECT_EQ(unarmed.preferred_slot, -1);

    soldier& grenadier = NewUnit(kGrenadier, false);
    // Seeding also restarts the draw count. The 4 expected below are therefore the grenadier's
    // own: two for the timers and two for his grenades.
    SeedCrtRand(5);
    grenadier.reset_for_scenario();
    EXPECT_EQ(RandDrawCount, 4u);
    EXPECT_GT(grenadier.ammo[3][0], 0);
    // His grenades sit in slot 3, which the choice of a preferred slot passes over, so he ends up
    // with no slot although he has something to throw.
    EXPECT_EQ(grenadier.preferred_slot, -1);
    EXPECT_EQ(grenadier.fire.fire_slot, -1);
    EXPECT_EQ(grenadier.forced_slot, -1);
    ASSERT_GE(grenadier.weapon_slots[0], 0);
    // The weapon record is made even without ammunition; -1 marks that no type is loaded.
    EXPECT_EQ(weapon_slot_table[grenadier.weapon_slots[0]]->loaded_ammo, -1) << "no magazine to load";
}

TEST_F(ScenInitUnit, VehicleUnitTakesRecordZerosWeaponsAndNoLoads) {
    for (int id : {kLorry, kGun}) {
        soldier& v = NewUnit(id, true);
        SeedCrtRand(9);
        v.reset_for_scenario();
        // Just the two timer draws: a vehicle unit skips the loads entirely and does not draw for
        // them and then discard the result.
        EXPECT_EQ(RandDrawCount, 2u) << id;
        for (int i = 0; i < 5; ++i)
            for (int t = 0; t < 5; ++t) EXPECT_EQ(v.ammo[i][t], 0);
        EXPECT_EQ(v.unit_record[21], 0);
        ASSERT_GE(v.weapon_slots[0], 0);
        EXPECT_EQ(weapon_slot_table[v.weapon_slots[0]]->weapon, kRifle) << "the rifleman's rifle";
    }
}

TEST_F(ScenInitUnit, NegativeClassShowsBothBoxesAndArmsNothing) {
    // The capture has to exist before the reset, because it collects the boxes that the reset
    // raises.
    win::MessageBoxCapture boxes;
    soldier& u = NewUnit(999, false);  // no such type
    ASSERT_EQ(u.facts.unit_class, -1);
    u.reset_for_scenario();
    // Two separate places use the class as an index and each reports it, so the first report does
    // not end the set-up. The count is asserted because both entries are read below.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "soldier::scen_init_unit (a) - facts.unit_class was less than zero! (used as an array index)");
    EXPECT_EQ(boxes.Boxes()[1].text,
              "soldier::scen_init_unit (b) - facts.unit_class was less than zero! (used as an array index)");
    for (const win::MessageBoxRecord& b : boxes.Boxes()) {
        EXPECT_EQ(b.title, "FIX");
        EXPECT_EQ(b.icon, win::MessageBoxIcon::Error);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u.weapon_slots[i], -1);
    EXPECT_EQ(u.ammo[0][0], 0);
    EXPECT_EQ(battle->weapon_slot_count, 0);
}

TEST_F(ScenInitUnit, FullWeaponSlotTableLeavesTheSlotEmpty) {
    // Uses up the whole table first, so the unit's own request for a record must fail and leave -1
    // in its slot.
    for (int i = 0; i < MaxWeaponSlots; ++i) battle->new_weapon_slots();
    soldier& u = NewUnit(kRifleman, false);
    u.reset_for_scenario();
    EXPECT_EQ(u.weapon_slots[0], -1);
}

using UnitAmmunition = UnitFixture;

TEST_F(UnitAmmunition, ExpendRoundSequences) {
    struct Case {
        const char* name;
        int slot;       // forced slot, -1 the preferred rifle slot
        int magazines[5];
        int requested;  // -2 leaves the request as made
        bool refill_after;  // the record is made empty, then one magazine of type 1 arrives
        std::vector<int> results;
        int loaded_after;
        std::vector<int> queued;  // action types queued
    } cases[] = {
        {"magazine change", -1, {2, 0, 0, 0, 0}, -2, false, {3, 2, 1, 0}, -1, {16, 1}},
        {"requested type with magazines", -1, {1, 1, 0, 0, 0}, 1, false, {1, 2, 1}, 1, {16}},
        {"requested type without magazines", -1, {2, 0, 0, 0, 0}, 2, false, {3, 2}, 0, {16}},
        {"last magazine", -1, {1, 0, 0, 0, 0}, -2, false, {1, 0}, -1, {1}},
        {"empty record", -1, {0, 0, 0, 0, 0}, -2, true, {0, 2, 1}, 1, {16}},
        {"grenades", 3, {2, 0, 0, 0, 0}, -2, false, {1, 0}, 0, {}},
        {"hand-to-hand", 4, {2, 0, 0, 0, 0}, -2, false, {1, 1}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = NewUnit(kUnarmed, false);
        // Grenades are counted in row 3, the magazines of the first weapon in row 0. The
        // hand-to-hand case fills row 0 too, to show that it is not touched.
        for (int t = 0; t < 5; ++t) u.ammo[c.slot == 3 ? 3 : 0][t] = c.magazines[t];
        // The stock has to be in place before this call, because making the record moves one
        // magazine from it into the weapon.
        const int k = u.new_weapon_slot(kRifle, 0);
        ASSERT_GE(k, 0);
        u.weapon_slots[0] = k;
        weapon_slot& r = *weapon_slot_table[k];
        u.preferred_slot = 0;
        u.forced_slot = c.slot;
        u.weapon_slots[3] = 1;
        u.weapon_slots[4] = 0;
        if (c.requested != -2) r.requested_ammo = c.requested;
        // This magazine arrives after the record was made; any earlier and it would have been
        // loaded at once.
        if (c.refill_after) u.ammo[0][1] = 1;
        std::vector<int> results;
        // Each call returns what is left of the type then loaded. With two magazines of 2 rounds
        // the total is 4: the first shot leaves 3, the second empties the magazine and queues a
        // change (16) with 2 left, then come 1 and 0. At 0 the loaded type becomes -1 and a rest
        // (1) is queued.
        for (size_t i = 0; i < c.results.size(); ++i) results.push_back(u.expend_round(&r));
        EXPECT_EQ(results, c.results);
        // Slots 3 and 4 do not fire from the rifle's record, so its loaded type says nothing about
        // them.
        if (c.slot < 3) {
            EXPECT_EQ(r.loaded_ammo, c.loaded_after);
            // A loaded type of -1 cannot serve as an index, so type 0 is asked for once the weapon
            // is empty.
            EXPECT_EQ(u.rounds_left(0, c.loaded_after < 0 ? 0 : c.loaded_after), c.results.back());
        }
        std::vector<int> queued;
        for (const unit_action& a : u.actions)
            if (a.type != -1) queued.push_back(a.type);
        EXPECT_EQ(queued, c.queued);
    }
}

TEST_F(UnitAmmunition, RoundsLeftAndNoRecord) {
    soldier& u = NewUnit(kUnarmed, false);
    u.ammo[0][0] = 3;
    const int k = u.new_weapon_slot(kMachinePistol, 0);
    u.weapon_slots[0] = k;
    // One of the three magazines went into the weapon, so two spare ones of 30 and the loaded 30
    // make 90.
    EXPECT_EQ(u.rounds_left(0, 0), 2 * 30 + 30);
    EXPECT_EQ(u.rounds_left(0, 1), 0);
    EXPECT_EQ(u.rounds_left(1, 0), 0) << "no record";
    EXPECT_EQ(u.rounds_left(4, 0), 1);
    EXPECT_EQ(u.expend_round(nullptr), 1);
    EXPECT_EQ(u.current_weapon_slot(), 0) << "the first slot with a record";
    u.weapon_slots[0] = -1;
    EXPECT_EQ(u.current_weapon_slot(), 1) << "no record at all";
    u.weapon_slots[0] = k;
    u.preferred_slot = 0;
    // One call takes three rounds from the machine pistol: the loaded 30 become 27 and the two
    // spare magazines still hold 60.
    EXPECT_EQ(u.expend_round(weapon_slot_table[k]), 27 + 60);
    u.fire.firing = 1;  // a burst with no slot uses nothing
    EXPECT_EQ(u.expend_round(weapon_slot_table[k]), 1);
    EXPECT_EQ(weapon_slot_table[k]->magazine_rounds, 27);
}

TEST_F(UnitAmmunition, DisplayCodeOfSideOneUsesItsOwnRows) {
    for (int side : {0, 1}) {
        soldier& u = NewUnit(kSchuetze, false, side);
        u.reset_for_scenario();
        EXPECT_EQ(u.weapon_display_code(0), 500 + kRifle);
        EXPECT_EQ(u.weapon_display_code(1), 500 + kMachinePistol);
        EXPECT_EQ(u.weapon_display_code(2), -1);
        // Slots 3 and 4 hold weapon rows directly. Side 0 shows rows 1 and 0 there, side 1 rows 5
        // and 4, each added to 500.
        EXPECT_EQ(u.weapon_display_code(3), side == 1 ? 505 : 501) << side;
        EXPECT_EQ(u.weapon_display_code(4), side == 1 ? 504 : 500) << side;
        EXPECT_EQ(u.weapon_display_code(5), -1);
    }
}

namespace {

// Lists the queue in order. An entry counts as free only when both type and value are -1, so a
// half-cleared entry still appears, as type -1.
std::vector<int> QueuedTypes(const soldier& u) {
    std::vector<int> types;
    for (const unit_action& a : u.actions)
        if (!(a.type == -1 && a.value == -1)) types.push_back(a.type);
    return types;
}

}  // namespace

TEST(ActionQueue, EdgeCases) {
    {
        soldier u;
        // The values run from 100 to 108 and the queue holds eight, so 107 lands at index 7 and
        // 108 is turned away.
        for (int i = 0; i < 9; ++i) u.queue_action(3, 100 + i, 0, 0);
        EXPECT_EQ(QueuedTypes(u).size(), 8u) << "a ninth entry is refused";
        EXPECT_EQ(u.find_action_value(108), -1);
        EXPECT_EQ(u.find_action_value(107), 7);
    }
    {
        soldier u;
        u.queue_action(3, 1, 0, 0);
        u.queue_action(1, 2, 0, 0);
        u.queue_action(13, 3, 0, 0);
        EXPECT_EQ(QueuedTypes(u), (std::vector<int>{3, 13})) << "a trailing rest is replaced";
        // Type 2 is appended as a rest with value 4. Type 12 is a rest as well and replaces that
        // one, so the queue stays three long and its last value is 5.
        u.queue_action(2, 4, 0, 0);
        u.queue_action(12, 5, 0, 0);
        EXPECT_EQ(QueuedTypes(u), (std::vector<int>{3, 13, 1})) << "types 2 and 12 go in as rest";
        EXPECT_EQ(u.find_action(1), 2);
        EXPECT_EQ(u.actions[2].value, 5);
    }
    {
        soldier u;
        u.posture_lock = 6;
        u.queue_action(3, 1, 0, 0);
        u.queue_action(26, 2, 0, 0);
        EXPECT_EQ(QueuedTypes(u), (std::vector<int>{26})) << "a surrendered unit only dies";
    }
    {
        soldier u;
        u.queue_action(3, 1, 0, 0);
        // The pop moves the first action into the history, so the check below can show that a
        // crewman's request clears the history along with the queue.
        u.pop_action();
        u.queue_action(4, 2, 0, 0);
        u.aboard_vehicle = 1;
        u.queue_action(13, 3, 0, 0);
        EXPECT_TRUE(QueuedTypes(u).empty()) << "a crewman clears instead";
        EXPECT_EQ(u.find_action_history(1), -1);
    }
    {
        soldier u;
        u.queue_action(3, 10, 100, 0);
        u.queue_action(4, 11, 200, 0);
        u.queue_action(13, 12, 300, 0);
        // Each popped action goes to the front of the history, so the one popped last is found at
        // index 0 and the first at index 2.
        for (int i = 0; i < 3; ++i) u.pop_action();
        const int types[5] = {13, 4, 3, -1, -1};
        const int values[5] = {12, 11, 10, -1, -1};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(u.action_history[i].type, types[i]) << i;
            EXPECT_EQ(u.action_history[i].value, values[i]) << i;
        }
        EXPECT_EQ(u.action_history[0].p1, 300);
        EXPECT_EQ(u.find_action_history(10), 2);
        EXPECT_TRUE(QueuedTypes(u).empty());
    }
}

TEST(PendingIdle, ClearFreesEveryEntry) {
    soldier u;
    // The used entry is not the first one, so clearing just the head of the table would not pass.
    u.pending_states[3] = {2, 500, {1, 2, 3}};
    u.clear_pending_states();
    for (const pending_idle& p : u.pending_states) {
        EXPECT_EQ(p.kind, -1);
        EXPECT_EQ(p.delay, 0);
        EXPECT_EQ(p.point.x, 0);
    }
}

TEST(SoldierCopy, CarriesCareerAndLoadsButNoPlaceOrLinks) {
    soldier a;
    std::strcpy(a.facts.name, "Otto");
    a.index = 4;
    a.group = 2;
    a.ammo[1][2] = 6;
    a.weapon_slots[0] = 17;
    a.health = 2;
    a.surrendered = 1;
    a.position = {5, 6, 7};
    // A link to itself is enough to be non-null, so a copied pointer would be noticed.
    a.next_in_battle = &a;
    a.queue_action(3, 1, 0, 0);
    a.behaviour_timer.period = 1234;
    const soldier b(a);
    EXPECT_STREQ(b.facts.name, "Otto");
    EXPECT_EQ(b.index, 4);
    EXPECT_EQ(b.group, 2);
    EXPECT_EQ(b.ammo[1][2], 6);
    // The copy keeps the table index and makes no new record, so both units name the same weapon
    // slot.
    EXPECT_EQ(b.weapon_slots[0], 17);
    EXPECT_EQ(b.health, 2);
    EXPECT_EQ(b.surrendered, 1);
    EXPECT_EQ(b.has_model, 0);
    EXPECT_EQ(b.position.x, -1.0f);
    EXPECT_EQ(b.next_in_battle, nullptr);
    EXPECT_TRUE(QueuedTypes(b).empty());
    EXPECT_EQ(b.behaviour_timer.period, 1234);
}
