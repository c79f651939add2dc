// Groups: archive form, building from a group type, refused types, counts,
// strength, condition and order permissions, and the point toward a group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "battlefield/terrain_map.h"
#include "core/archive.h"
#include "core/command_run.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "core/random.h"
#include "group_fixture.h"
#include "simulation/weapon_slot.h"

namespace {

// A group's archive bytes by hand: class "full_group", empty object name,
// version, type code, group index, strength count.
std::vector<uint8_t> GroupBytes(int32_t version, int32_t code, int32_t index, int32_t count) {
    std::vector<uint8_t> b;
    PutText(b, "full_group");
    PutText(b, "");
    // The reader takes the fields by position, so this order is part of the format. Every test of
    // hand-written bytes in this namespace's callers depends on it.
    for (int32_t v : {version, code, index, count}) PutInt(b, v);
    return b;
}

// Follows the group's own team links and not team_table, so the sizes come out in list order. A
// group without teams gives an empty vector.
std::vector<int> TeamSizes(const full_group& g) {
    std::vector<int> sizes;
    for (const team* t = g.first_team; t; t = t->next_in_group) sizes.push_back(t->member_count);
    return sizes;
}

}  // namespace

// Reads version 7 on purpose: the group remembers it as read, but writing always puts out 0. The
// written bytes are therefore compared with a fresh GroupBytes(0, ...) and not with the input.
TEST(GroupArchive, HandWrittenBytesReadAndWriteBack) {
    const std::vector<uint8_t> bytes = GroupBytes(7, 2001, 5, 12);
    QV_Util::Archive read;
    ASSERT_TRUE(read.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    ASSERT_EQ(read.GetCount(), 1);
    auto* g = dynamic_cast<full_group*>(read.GetObject(0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->archive_version, 7);
    EXPECT_EQ(g->type_code, 2001);
    EXPECT_EQ(g->index, 5);
    EXPECT_EQ(g->strength_count, 12);
    // The stream size covers the whole record, with the class name and the empty object name, and
    // not just the four integers.
    EXPECT_EQ(g->GetStreamSize(), static_cast<int32_t>(bytes.size()));

    std::vector<uint8_t> written;
    ASSERT_TRUE(read.ToBytes(written));
    EXPECT_EQ(written, GroupBytes(0, 2001, 5, 12)) << "the version goes out as 0";

    // The checksum is the exclusive or of the bytes the group would write, version 0 included.
    // Taken over the bytes that were read, with version 7, it would differ by 7.
    uint8_t sum = 0;
    for (uint8_t b : GroupBytes(0, 2001, 5, 12)) sum ^= b;
    EXPECT_EQ(g->GetChecksum(), sum);
}

// 279 and 13 are the largest index and strength count the reader accepts, so the round trip also
// covers the upper ends of both ranges.
TEST(GroupArchive, RoundTripThroughAFreshGroup) {
    auto* g = new full_group;
    g->type_code = 9001;
    g->index = 279;
    g->strength_count = 13;
    QV_Util::Archive out;
    out.Add(g);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(out.ToBytes(bytes));
    QV_Util::Archive in;
    ASSERT_TRUE(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    auto* back = dynamic_cast<full_group*>(in.GetObject(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type_code, 9001);
    EXPECT_EQ(back->index, 279);
    EXPECT_EQ(back->strength_count, 13);
    EXPECT_EQ(back->archive_version, 0);
    std::vector<uint8_t> again;
    ASSERT_TRUE(in.ToBytes(again));
    EXPECT_EQ(again, bytes);
}

TEST(GroupArchive, HostileIndicesAndCountsFail) {
    // Index -1 to 279 and count 0 to 13 are the accepted ranges. Each refused case breaks just one
    // of them by one step: 280 and -2 with a good count of 4, then 14 and -1 with a good index of
    // 3.
    struct Case {
        int32_t index, count;
        bool ok;
    } cases[] = {{-1, 0, true}, {279, 13, true}, {280, 4, false}, {-2, 4, false}, {3, 14, false}, {3, -1, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = GroupBytes(0, 2001, c.index, c.count);
        QV_Util::Archive read;
        EXPECT_EQ(read.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0), c.ok) << c.index << " " << c.count;
    }
    // Both values are in range here, so a failure in the loop below can come only from the missing
    // bytes. Each cut from one byte up to one short of the whole must be refused, whether it falls
    // inside a name or between two fields.
    const std::vector<uint8_t> bytes = GroupBytes(0, 2001, 3, 4);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {  // no bytes: an empty archive
        QV_Util::Archive read;
        EXPECT_FALSE(read.FromBytes(bytes.data(), static_cast<int32_t>(cut), 0)) << cut;
    }
}

TEST(GroupArchive, ArchiveToolDumpsARosterWrittenByHand) {
    // Raw stream bytes: a group of one man, then a group whose strength
    // count the reader refuses.
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::vector<uint8_t> good = GroupBytes(0, 2001, 4, 1);
    std::vector<uint8_t> bad = good;
    // The refused record follows a good one, so the tool has already met a valid group when it
    // reaches the count of 14, one above the limit. The run as a whole must still fail.
    const std::vector<uint8_t> refused = GroupBytes(0, 2001, 4, 14);
    bad.insert(bad.end(), refused.begin(), refused.end());
    for (const auto& [name, bytes] : {std::pair{"good.bin", good}, std::pair{"bad.bin", bad}}) {
        FILE* file = std::fopen(folder.File(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Closing flushes the buffered bytes to disk. The tool runs as another process and would
        // otherwise find a short file.
        std::fclose(file);
    }
    // The tool's path is worked out from the demo game folder's parent, so the test needs the
    // archive tool built at that place.
    const std::string tool =
        (DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive").string() + " dump-stream ";
    CommandRun run = RunCommand(tool + folder.File("good.bin"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "full_group \"\"\n  version 0\n  type_code 2001\n  group 4\n  strength_count 1\n");
    run = RunCommand(tool + folder.File("bad.bin"));
    // Only the exit status is fixed for the refused file; what the tool prints before it gives up
    // is left open.
    EXPECT_EQ(run.status, 1) << run.output;
}

TEST(GroupCopy, KeepsStateButNotLinksOrdersOrWaypoints) {
    full_group a;
    a.type_code = 3001;
    a.strength_count = 9;
    a.status = GroupSurrendered;
    a.centre = {1, 2, 3};
    // Just a non-null value, not a real team: the test needs something the copy must drop. Nothing
    // may follow this pointer.
    a.first_team = reinterpret_cast<team*>(&a);
    a.waypoint_count = 4;
    a.orders.AddMove(false, 1, 5, {1, 1, 1});
    const full_group b(a);
    EXPECT_EQ(b.type_code, 3001);
    EXPECT_EQ(b.strength_count, 9);
    EXPECT_EQ(b.status, GroupSurrendered);
    EXPECT_EQ(b.centre.z, 3.0f);
    EXPECT_EQ(b.first_team, nullptr);
    EXPECT_EQ(b.waypoint_count, 0);
    EXPECT_EQ(b.orders.count, 0);
}

using GroupBuild = GroupFixture;

// The order of the teams and of the men within them is checked as well as the sizes, since other
// code walks these links from the first team and first member.
TEST_F(GroupBuild, TeamsFollowTheEntriesTeamNumbers) {
    full_group* g = Build(3002);
    EXPECT_EQ(g->team_count, 2) << "team 0 is not made";
    EXPECT_EQ(TeamSizes(*g), (std::vector<int>{2, 1}));
    EXPECT_EQ(g->first_team->first_member->facts.unit_code, 1101);
    EXPECT_EQ(g->first_team->first_member->next_in_team->facts.unit_code, 1102);
    EXPECT_EQ(g->member_count, 3);
    EXPECT_EQ(g->strength_count, 3);
    EXPECT_STREQ(g->type_name, "Split");
    char name[28];
    g->get_type_name(name);
    EXPECT_STREQ(name, "Split");
}

TEST_F(GroupBuild, GunGroupHasItsVehicleUnitFirstAndCrewAboard) {
    full_group* g = Build(3003, 1);
    ASSERT_NE(g->group_vehicle, nullptr);
    EXPECT_EQ(g->team_count, 1);
    // The five members are the vehicle's own unit and four crewmen. The strength count below is 4
    // because the vehicle's unit is a member but is not counted as a man.
    EXPECT_EQ(TeamSizes(*g), (std::vector<int>{5}));
    soldier* head = g->first_unit;
    EXPECT_EQ(head->vehicle_kind, 1);
    EXPECT_EQ(head->aboard_vehicle, 0);
    EXPECT_EQ(g->group_vehicle->unit, head);
    EXPECT_EQ(g->group_vehicle->armour_class, 1);
    EXPECT_EQ(g->armour_class, 1);
    EXPECT_EQ(g->strength_count, 4);
    int crew = 0;
    for (soldier* u = head->next_in_group; u; u = u->next_in_group) {
        EXPECT_EQ(u->aboard_vehicle, 1);
        EXPECT_EQ(u->vehicle_unit, head);
        EXPECT_EQ(u->side, 1);
        ++crew;
    }
    EXPECT_EQ(crew, 4);
    EXPECT_EQ(g->first_team->vehicle_kind, 1);
}

// A refused type must be found out before anything is allocated, so the team, unit, vehicle and
// weapon slot counts stay as they were and the group keeps no links. An entry holds the team
// number times 100000 plus the unit code: 901101 is unit 1101 in team 9, and 109999 is unit 9999
// in team 1.
TEST_F(GroupBuild, RefusedTypesLeaveEveryTableAlone) {
    AddType(3100, "No members", 1, 5, 0, {});
    AddType(3101, "Team nine", 1, 5, 0, {901101});
    AddType(3102, "Unknown unit", 1, 5, 0, {101101, 109999});
    AddType(3103, "Unknown vehicle", 11, 5, 9999, {1101});
    for (int code : {3100, 3101, 3102, 3103, 4242}) {
        const int teams = battle->team_count, units = battle->unit_count, vehicles = battle->vehicle_count;
        const int slots = battle->weapon_slot_count;
        // A refusal may not use up random draws either, or the draws that follow in a seeded
        // battle would all shift.
        const uint64_t draws = RandDrawCount;
        // Starts at a value that is neither the 0 of a refusal nor the 1 of a success, so the
        // check shows that the build really reported its result.
        int32_t result = -2;
        full_group* g = Build(code, 0, &result);
        EXPECT_EQ(result, 0) << code;
        EXPECT_EQ(g->type_row, -1) << code;
        EXPECT_EQ(g->first_team, nullptr) << code;
        EXPECT_EQ(g->first_unit, nullptr) << code;
        EXPECT_EQ(battle->team_count, teams) << code;
        EXPECT_EQ(battle->unit_count, units) << code;
        EXPECT_EQ(battle->vehicle_count, vehicles) << code;
        EXPECT_EQ(battle->weapon_slot_count, slots) << code;
        EXPECT_EQ(RandDrawCount, draws) << code;
    }
}

TEST_F(GroupBuild, TooFewFreeSlotsRefuse) {
    // Fill the unit table to three free slots: the squad needs four.
    while (battle->unit_count < MaxUnits - 3) battle->new_unit(kRifleman, false);
    int32_t result = -2;
    full_group* g = Build(3001, 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g->first_unit, nullptr);
    EXPECT_EQ(battle->unit_count, MaxUnits - 3);
    // No team is made either: the room for the units is checked before the first team is taken.
    EXPECT_EQ(battle->team_count, 0);
    // The lorry needs three men and its vehicle unit: four again.
    g = Build(3004, 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(battle->vehicle_count, 0);
    // Three fit: a group of three riflemen in one team.
    AddType(3200, "Three", 1, 3, 0, {1101, 1101, 1101});
    // Needing exactly as many slots as are free is enough. This also shows that the two refusals
    // above gave nothing away, as three slots are still there.
    g = Build(3200, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(battle->unit_count, MaxUnits);
}

TEST_F(GroupBuild, TemplateMenLendTheirCareers) {
    full_group* first = Build(3002);
    std::strcpy(first->first_unit->facts.name, "Ernie Pyle");
    first->first_unit->facts.experience = 777;
    // Built by hand because the template group goes in as the second argument. The links are reset
    // before the build, as the dispatch fixture's Group does too.
    full_group* second = group_table[battle->new_group()];
    second->reset_links();
    ASSERT_EQ(second->build_from_data_base(3002, first), 1);
    EXPECT_STREQ(second->first_unit->facts.name, "Ernie Pyle");
    EXPECT_EQ(second->first_unit->facts.experience, 777);
    // Another type's template lends nothing.
    full_group* third = group_table[battle->new_group()];
    third->reset_links();
    // A template of another type is ignored and not an error: the build still returns 1.
    ASSERT_EQ(third->build_from_data_base(3001, first), 1);
    EXPECT_STRNE(third->first_unit->facts.name, "Ernie Pyle");
}

using GroupCounts = GroupFixture;

TEST_F(GroupCounts, StrengthAndCondition) {
    AddType(3300, "Ten", 1, 10, 0, {1101, 1101, 1101, 1101, 1101, 101101, 101101, 101101, 101101, 101101});
    full_group* g = Build(3300);
    int n = 0;
    // Gives health 1, 2, 1, 2, 1, 2, 1, 4, 3, 4 down the list. Health 1 and 2 count as active,
    // which makes 7; the man at 3 is alive but not active, which makes 8; the two at 4 count as
    // neither.
    for (soldier* u = g->first_unit; u; u = u->next_in_group, ++n) u->health = n < 7 ? (n % 2 ? 2 : 1) : 3 + n % 2;
    g->update_counts();
    EXPECT_EQ(g->active_count, 7);
    EXPECT_EQ(g->alive_count, 8);
    EXPECT_EQ(g->strength, 7);
    // Condition is strength in thousandths of the initial strength: 7 * 1000 / 10 = 700.
    EXPECT_EQ(g->condition, 700);
    EXPECT_EQ(g->status, GroupInPlay);

    // Surrender alone takes the strength to 0, though seven men are still active.
    g->status = GroupSurrendered;
    g->update_counts();
    EXPECT_EQ(g->strength, 0);
    EXPECT_EQ(g->condition, 0);

    g->status = GroupInPlay;
    for (soldier* u = g->first_unit; u; u = u->next_in_group) u->health = 4;
    g->update_counts();
    EXPECT_EQ(g->strength, 0);
    // update_counts itself moves the group out of play once nobody is left alive; the status was
    // set back to in play above so that this change shows.
    EXPECT_EQ(g->status, GroupEliminated);
}

TEST_F(GroupCounts, GunWholeImmobilisedAndKnockedOut) {
    full_group* g = Build(3003);
    EXPECT_EQ(g->initial_strength, 8);
    EXPECT_EQ(g->strength, 8);
    EXPECT_EQ(g->condition, 1000);
    g->group_vehicle->immobilised = 1;
    g->update_counts();
    // Immobilising halves the strength with the whole crew still active: 8 becomes 4, and 4 * 1000
    // / 8 gives a condition of 500.
    EXPECT_EQ(g->strength, 4);
    EXPECT_EQ(g->condition, 500);
    g->group_vehicle->knocked_out = 1;
    g->update_counts();
    EXPECT_EQ(g->strength, 0);
    // Cleared so that the next check rests on destroyed alone. The vehicle is still immobilised,
    // which by itself would leave a strength of 4.
    g->group_vehicle->knocked_out = 0;
    g->group_vehicle->destroyed = 1;
    g->update_counts();
    EXPECT_EQ(g->strength, 0);
    EXPECT_EQ(g->status, GroupInPlay) << "its crew still stands";
}

// The one man is active, but condition divides by the initial strength, so an initial strength of
// 0 needs its own answer.
TEST_F(GroupCounts, ZeroInitialStrengthGivesConditionZero) {
    AddType(3301, "Nobody counts", 1, 0, 0, {1101});
    full_group* g = Build(3301);
    EXPECT_EQ(g->condition, 0);
}

TEST_F(GroupCounts, Permissions) {
    full_group* squad = Build(3001);
    EXPECT_EQ(squad->may_attack, 1);
    EXPECT_EQ(squad->may_move, 1);
    EXPECT_EQ(squad->may_smoke, 0);
    soldier* last = squad->first_unit->next_in_group->next_in_group->next_in_group;
    // One smoke round on one man is enough for the whole group's permission. The second index is
    // the kind of round, 3 being smoke as in the vehicle loop below.
    last->ammo[2][3] = 1;
    squad->update_counts();
    EXPECT_EQ(squad->may_smoke, 1);
    last->health = 3;
    squad->update_counts();
    EXPECT_EQ(squad->may_smoke, 0) << "only active members count";

    full_group* gun = Build(3003);
    vehicle& v = *gun->group_vehicle;
    EXPECT_EQ(gun->may_attack, 1);
    EXPECT_EQ(gun->may_smoke, 1);
    EXPECT_EQ(gun->may_move, 1);
    // Only smoke left: attack and smoke.
    for (int set = 0; set < 2; ++set)
        for (int m = 0; m < 4; ++m)
            for (int t = 0; t < 5; ++t)
                if (t != 3) v.take_ammo(1000, t, set, m);
    // Rounds already in the weapons are kept in the slot records, apart from the vehicle's stores,
    // so they are set here too: the first mount holds smoke and the other set's magazine no longer
    // counts as loaded.
    weapon_slot_table[v.mount_record(0, 0)]->loaded_ammo = 3;
    weapon_slot_table[v.mount_record(1, 0)]->flags &= static_cast<uint8_t>(~SlotMagazineLoaded);
    // The permissions are stored fields, so a change to ammunition, mounts or health shows only
    // after update_counts.
    gun->update_counts();
    EXPECT_EQ(gun->may_attack, 1);
    EXPECT_EQ(gun->may_smoke, 1);
    // Every mount disabled: neither.
    for (int set = 0; set < 2; ++set)
        for (int m = 0; m < 4; ++m)
            if (v.mount_present(set, m)) weapon_slot_table[v.mount_record(set, m)]->flags |= 4;
    // The smoke is still there, so attack and smoke are lost through the disabled mounts.
    // Immobilising takes away the move in the same update.
    v.immobilised = 1;
    gun->update_counts();
    EXPECT_EQ(gun->may_attack, 0);
    EXPECT_EQ(gun->may_smoke, 0);
    EXPECT_EQ(gun->may_move, 0);
}

TEST_F(GroupCounts, CentreOfTeamsAndEmptyGroups) {
    full_group* g = Build(3002);
    team* a = g->first_team;
    team* b = a->next_in_group;
    a->centre = {10, 0, 20};
    b->centre = {30, 0, 40};
    g->update_centre();
    // The centre is the mean of the teams whose own centre is valid: (10 + 30) / 2 = 20 and (20 +
    // 40) / 2 = 30.
    EXPECT_EQ(g->centre.x, 20.0f);
    EXPECT_EQ(g->centre.z, 30.0f);
    b->centre_valid = 0;
    g->update_centre();
    EXPECT_EQ(g->centre.x, 10.0f);
    a->centre_valid = 0;
    g->update_centre();
    // With no valid team the mean is taken over both teams again, 20 and not the 10 left from
    // before, and the group's centre is marked invalid.
    EXPECT_EQ(g->centre.x, 20.0f);
    EXPECT_EQ(g->centre_valid, 0);

    // Without teams there is nothing to average, so the centre stays where it was.
    full_group empty;
    empty.centre = {5, 6, 7};
    empty.update_centre();
    EXPECT_EQ(empty.centre.x, 5.0f);
    EXPECT_EQ(empty.centre.z, 7.0f);
}

TEST_F(GroupCounts, PointTowardGroup) {
    terrain_map map;
    map.width = map.depth = 100;  // 250 units each way from the origin
    TheTerrainMap = &map;
    full_group* from = Build(3001);
    full_group* to = Build(3001, 1);
    from->centre = {10, 0, 10};
    // The point lies 0.667 of the way to the other group, at most 100 units on: 40 * 0.667 =
    // 26.68, while 300 * 0.667 = 200.1 is cut to 100. A group only 9 away is too near and gives no
    // point.
    struct Case {
        float dx;
        bool ok;
        float along;
    } cases[] = {{9, false, 0}, {40, true, 26.68f}, {300, true, 100.0f}};
    for (const Case& c : cases) {
        to->centre = {10 + c.dx, 0, 10};
        Vec3 p{-1, -1, -1};
        EXPECT_EQ(from->point_toward_group(to->index, p), c.ok) << c.dx;
        if (c.ok) {
            EXPECT_NEAR(p.x, 10 + c.along, 1e-3) << c.dx;
            EXPECT_NEAR(p.z, 10, 1e-3) << c.dx;
        }
    }
    // Clamped at the map's last cell.
    from->centre = {240, 0, 10};
    to->centre = {540, 0, 10};
    Vec3 p;
    ASSERT_TRUE(from->point_toward_group(to->index, p));
    // 100 units on from 240 would be 340, off the map. Cells are 2.5 units wide, so the last one,
    // number 99, starts at 99 * 2.5 = 247.5.
    EXPECT_FLOAT_EQ(p.x, 247.5f);
    to->status = GroupSurrendered;
    EXPECT_FALSE(from->point_toward_group(to->index, p));
    // MaxGroups is one past the last index and is refused like a group out of play.
    EXPECT_FALSE(from->point_toward_group(MaxGroups, p));
    // The map is a local of this test, so the global pointer may not outlive it.
    TheTerrainMap = nullptr;
}

TEST_F(GroupCounts, CurrentOrderFollowsTheFlag) {
    full_group* g = Build(3001);
    AIGroupOrder order;
    // Asking is not a pure read: on an empty list the call also clears the follow flag, which the
    // next check relies on.
    EXPECT_FALSE(g->get_current_order(order));
    // Following an empty list stops following it.
    EXPECT_EQ(g->orders.follow_player_orders, 0);
    EXPECT_EQ(g->current_order_kind(), -1);
    // Adding a move does not set the flag again, so the queued order stays hidden until the flag
    // is set by hand.
    g->orders.AddMove(false, 1, 3, {5, 0, 5});
    EXPECT_EQ(g->current_order_kind(), -1);
    g->orders.follow_player_orders = 1;
    EXPECT_EQ(g->current_order_kind(), 1);
    // The move is still queued, but with the flag off only the group's own order counts, and none
    // is set yet.
    g->orders.follow_player_orders = 0;
    EXPECT_EQ(g->current_order_kind(), -1);
    g->orders.own_order.SetDefend(3, 0, 90, 50, 90);
    EXPECT_EQ(g->current_order_kind(), 3);
}

TEST_F(GroupCounts, VisibilityAfterSpotting) {
    full_group* squad = Build(3001);
    full_group* lorry = Build(3004);
    // Clears every unit of the battle first, so that only the men marked below can make a group
    // visible.
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->visible = 0;
    soldier* crewman = lorry->first_unit->next_in_group;
    crewman->visible = 1;
    soldier* man = squad->first_unit;
    man->visible = 1;
    man->health = 3;
    battle->update_group_status();
    EXPECT_EQ(squad->visibility, 0) << "an incapacitated man is not counted";
    EXPECT_EQ(lorry->visibility, 0) << "nor a crewman inside";
    // Health 2 still counts as active, and the lorry is seen through its vehicle's unit, the first
    // in the group, and not through the men inside.
    man->health = 2;
    lorry->first_unit->visible = 1;
    battle->update_group_status();
    EXPECT_EQ(squad->visibility, 3);
    EXPECT_EQ(lorry->visibility, 3);
    // The man is still marked visible; surrender alone makes the group count as unseen.
    squad->status = GroupSurrendered;
    battle->update_group_status();
    EXPECT_EQ(squad->visibility, 0);
}
