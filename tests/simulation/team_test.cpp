// Teams: what a team asks of each member when it deploys, moves, attacks,
// lays smoke and defends, checked against recording doubles of the members'
// operations; the order of members, the longest-range weapon and the order
// receivers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/single_players.h"
#include "core/random.h"
#include "group_fixture.h"
#include "simulation/weapon_rows.h"

namespace {

// One call that a team made on one of its members. The doubles built by Recording() append these
// to `calls`, and the tests read them back through Of(), so a position in that list is the order
// in which the team issued the requests. What `a`, `b` and `c` hold depends on `what`: a deploy
// stores its facing in thousandths of a radian in `a`, and a hit stores its level there.
struct Call {
    char what;  // m move, d deploy, t turn, u fire at unit, l fire at a point, s surrender, h hit
    int unit;
    Vec3 point;
    int a = 0, b = 0, c = 0;  // move: pace, range, delay; turn: mode; fire: allow / smoke
    // Filled in by the 'u' double alone; the other kinds leave it at -1.
    int target = -1;
};
// Kept at namespace scope because the doubles are lambdas without captures. SetUp clears it, and a
// test with several phases must clear it again before each one, or the counts add up.
std::vector<Call> calls;
// Returned by both fire doubles, so one switch makes every member either fire or refuse.
bool fire_result = true;
bool special_result = false;
// One reach shared by every soldier. Which man can lay smoke then depends only on his distance and
// on the ammunition the test gives him.
float smoke_reach = 0;

// Returns copies in call order, so a result already taken stays valid after `calls.clear()`.
std::vector<Call> Of(char what) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.what == what) out.push_back(c);
    return out;
}

// Starts from the default requests and replaces only the operations that are recorded or steered
// here; the others keep their default behaviour.
member_requests Recording() {
    member_requests r = default_member_requests();
    r.start_move = [](soldier& u, const Vec3& p, int32_t pace, int32_t range, int32_t base) {
        calls.push_back({'m', u.index, p, pace, range, base});
    };
    r.deploy_at = [](soldier& u, const Vec3& p, float facing) {
        // Rounding to thousandths lets a facing be compared as an integer: pi becomes 3142.
        calls.push_back({'d', u.index, p, static_cast<int>(std::lround(facing * 1000))});
    };
    r.turn_toward = [](soldier& u, const Vec3& p, int32_t mode) { calls.push_back({'t', u.index, p, mode}); };
    r.fire_at_unit = [](soldier& u, soldier& t, bool allow, bool& special) {
        calls.push_back({'u', u.index, t.position, allow ? 1 : 0, 0, 0, t.index});
        // Tells the team whether this shot used a special weapon, which is what counts against its
        // allowance in an attack.
        special = special_result;
        return fire_result;
    };
    r.fire_at_location = [](soldier& u, const Vec3& p, bool smoke) {
        calls.push_back({'l', u.index, p, smoke ? 1 : 0});
        return fire_result;
    };
    // The limit is inclusive: a distance equal to the reach is still in range, which the last
    // check of the infantry smoke test relies on.
    r.can_fire_smoke_at = [](const soldier&, float d) { return d <= smoke_reach; };
    r.best_smoke_range = [](const soldier&) { return smoke_reach; };
    r.pick_target = [](soldier&, full_group&) -> soldier* { return nullptr; };
    r.surrender = [](soldier& u) { calls.push_back({'s', u.index, {}}); };
    r.take_hit = [](soldier& u, int32_t level) { calls.push_back({'h', u.index, {}, level}); };
    return r;
}

// Follows the `next_in_team` chain, so the result is in chain order and not in the order that
// order_members() produces.
std::vector<int> Members(const team& t) {
    std::vector<int> out;
    for (const soldier* m = t.first_member; m; m = m->next_in_team) out.push_back(m->index);
    return out;
}

}  // namespace

// Installs the recording doubles in the global MemberRequests for the length of one test and adds
// three infantry types of twelve, one and eight men. TearDown must put the defaults back, since a
// later test in the same program would otherwise go on recording here.
class TeamOrders : public GroupFixture {
protected:
    SinglePlayers players_;
    void SetUp() override {
        GroupFixture::SetUp();
        calls.clear();
        fire_result = true;
        special_result = false;
        smoke_reach = 0;
        MemberRequests = Recording();
        // Twelve men are two more than the ten offsets of either formation, so this type shows
        // what happens when the offsets run out.
        AddType(3400, "Twelve", 1, 12, 0, {1101, 1101, 1101, 1101, 1101, 1101, 1101, 1101, 1101, 1101, 1101, 1101});
        AddType(3401, "One", 1, 1, 0, {1101});
        AddType(3402, "Eight", 1, 8, 0, {1101, 1101, 1101, 1101, 1101, 1101, 1101, 1101});
    }
    void TearDown() override {
        MemberRequests = default_member_requests();
        GroupFixture::TearDown();
    }
};

// Members take the ten deployment offsets in chain order and start again after the tenth: member
// 10 stands on the destination like member 0, and member 11 at (3.5, 3.5) like member 1. A vehicle
// team gets no offsets, so all four of its members share one point.
TEST_F(TeamOrders, DeploymentOffsetsWrapAndVehicleTeamsStack) {
    team& t = *Build(3400)->first_team;
    t.destination = {100, 0, 200};
    t.deploy_in_formation();
    // Each row is an x and z offset from the destination. The last two rows repeat the first two
    // because of the wrap.
    const float expected[12][2] = {{0, 0},  {3.5f, 3.5f}, {-3.5f, -3.5f}, {-3.5f, 3.5f}, {3.5f, -3.5f}, {0, 7},
                                   {0, -7}, {-7, 0},      {7, 0},         {6, 9},        {0, 0},        {3.5f, 3.5f}};
    const std::vector<Call> d = Of('d');
    ASSERT_EQ(d.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(d[i].unit, Members(t)[i]);
        EXPECT_EQ(d[i].point.x, 100 + expected[i][0]) << i;
        EXPECT_EQ(d[i].point.z, 200 + expected[i][1]) << i;
        EXPECT_EQ(d[i].a, 3142) << "side 0 faces +z before the battle runs";
    }
    // Deploying also moves the team's centre to the destination and sets its facing, not just
    // those of the members.
    EXPECT_EQ(t.centre.x, 100.0f);
    EXPECT_NEAR(t.facing, 3.14159f, 1e-4);

    calls.clear();
    team& lorry = *Build(3004, 1)->first_team;
    lorry.destination = {50, 0, 60};
    lorry.deploy_in_formation();
    ASSERT_EQ(Of('d').size(), 4u);
    for (const Call& c : Of('d')) {
        EXPECT_EQ(c.point.x, 50.0f);
        EXPECT_EQ(c.point.z, 60.0f);
        EXPECT_EQ(c.a, 0) << "side 1 faces -z";
    }
}

// The move formation is handed out through a random order. The test draws that order itself from
// the same seed and then predicts every point and delay from it.
TEST_F(TeamOrders, MoveDelaysAndTheCountedFormation) {
    team& t = *Build(3400)->first_team;
    t.destination = {100, 0, 200};
    SeedCrtRand(77);
    const int* drawn = make_random_order(12);
    // Copied before start_move() draws its own order, so the expected values do not depend on what
    // `drawn` points at afterwards.
    const std::vector<int> order(drawn, drawn + 12);
    // Seeding again makes start_move() repeat the draw above. This holds only while the order of
    // twelve is the first thing it takes from the random sequence.
    SeedCrtRand(77);
    t.start_move(2, 4000);
    const float formation[10][2] = {{0, 0}, {1.5f, 1.5f}, {-1.5f, -1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f},
                                    {0, 2}, {0, -2},      {-2, 0},        {2, 0},        {1, 3}};
    const std::vector<Call> m = Of('m');
    ASSERT_EQ(m.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        // The order runs over all twelve numbers, but members read only its first ten entries:
        // member 10 reuses entry 0 and member 11 entry 1.
        const int k = order[i % 10];
        // A drawn number of 10 or 11 has no row in the formation, so that member goes to the
        // destination itself.
        const float ox = k <= 9 ? formation[k][0] : 0, oz = k <= 9 ? formation[k][1] : 0;
        EXPECT_EQ(m[i].point.x, 100 + ox) << i;
        EXPECT_EQ(m[i].point.z, 200 + oz) << i;
        EXPECT_EQ(m[i].a, 2);
        EXPECT_EQ(m[i].b, 1) << "random range 1";
        // The requested 4000 plus 501 for the first man, then 1500 more for each man after him:
        // 4501, 6001, and 21001 for the twelfth.
        EXPECT_EQ(m[i].c, 4501 + 1500 * i);
    }
    EXPECT_EQ(t.task.state, 13);
    EXPECT_EQ(t.first_member->waypoint_index, 1);
}

// Covers who is left out of a move: in a vehicle team only the vehicle unit is sent, and in a
// squad an incapacitated man is passed over.
TEST_F(TeamOrders, CrewStaysAndOneManGetsNoOffset) {
    team& lorry = *Build(3004)->first_team;
    lorry.destination = {10, 0, 20};
    // Set on everyone so that the zeros checked below can only come from start_move(), which stops
    // the crew firing although it does not send them.
    for (soldier* m = lorry.first_member; m; m = m->next_in_team) m->fire.firing = 1;
    lorry.start_move(0, 2000);
    std::vector<Call> m = Of('m');
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].unit, lorry.first_member->index);
    EXPECT_EQ(m[0].point.x, 10.0f);
    EXPECT_EQ(m[0].point.z, 20.0f);
    EXPECT_EQ(m[0].c, 2501);
    for (soldier* c = lorry.first_member->next_in_team; c; c = c->next_in_team) EXPECT_EQ(c->fire.firing, 0);

    // A man who is not sent takes no delay step.
    calls.clear();
    team& squad = *Build(3402)->first_team;
    // Health 3 is incapacitated. The first man sent is then the second in the chain, and he still
    // gets the first delay of 501, not 2001.
    squad.first_member->health = 3;
    squad.start_move(0, 0);
    m = Of('m');
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0].c, 501);
    EXPECT_EQ(m[1].c, 2001);

    // Tried with twenty seeds because the offset comes from a random draw: a man on his own must
    // head for the exact destination whatever is drawn.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        calls.clear();
        team& one = *Build(3401)->first_team;
        one.destination = {5, 0, 5};
        SeedCrtRand(seed);
        one.start_move(1, 0);
        m = Of('m');
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].point.x, 5.0f);
        EXPECT_EQ(m[0].point.z, 5.0f);
    }
}

// Members are sorted into bands by role code, and inside a band they keep their chain order.
// Members 5, 8 and 11 have codes 2, 1 and 3 and still come out as 5, 8, 11, so the code picks the
// band and does not rank within it.
TEST_F(TeamOrders, RoleCodesOrderTheMembersAndLeaveSomeOut) {
    team& t = *Build(3400)->first_team;
    const std::vector<int> all = Members(t);
    const int codes[12] = {4, 0, 12, 8, 9, 2, -1, 11, 1, 5, 10, 3};
    int i = 0;
    for (soldier* m = t.first_member; m; m = m->next_in_team) m->role_code = codes[i++];
    t.order_members();
    // 0 and 9, then 8, then 1-3, then 4-7, 10 and 11; 12 and -1 left out.
    const int expected[] = {1, 4, 3, 5, 8, 11, 0, 7, 9, 10};
    // Must be an ASSERT: the loop below reads ten entries of `ordered_members`.
    ASSERT_EQ(t.ordered_count, 10);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(t.ordered_members[k]->index, all[expected[k]]) << k;

    t.destination = {0, 0, 0};
    // A move sends the members in the sorted order, so the delays follow the role bands too.
    t.start_move(0, 0);
    const std::vector<Call> m = Of('m');
    ASSERT_EQ(m.size(), 10u) << "members left out are not sent";
    for (int k = 0; k < 10; ++k) EXPECT_EQ(m[k].unit, all[expected[k]]);
}

// Aiming at any man of a vehicle team redirects every shot to the vehicle unit at the head of its
// chain, and the task records that team and its side.
TEST_F(TeamOrders, AttackOnACrewmanGoesToTheVehicleUnit) {
    team& squad = *Build(3402)->first_team;
    team& lorry = *Build(3004, 1)->first_team;
    soldier* crewman = lorry.first_member->next_in_team;
    // Each shot now reports a special weapon, so the allowance of two is spent by the first two
    // men and the third is no longer allowed one.
    special_result = true;
    squad.attack(nullptr, crewman);
    const std::vector<Call> u = Of('u');
    ASSERT_EQ(u.size(), 8u);
    for (const Call& c : u) EXPECT_EQ(c.target, lorry.first_member->index);
    // Eight men: an allowance of two special weapons.
    EXPECT_EQ(u[0].a, 1);
    EXPECT_EQ(u[1].a, 1);
    EXPECT_EQ(u[2].a, 0);
    EXPECT_EQ(squad.task.state, 14);
    EXPECT_EQ(squad.task.target_team, lorry.index);
    EXPECT_EQ(squad.task.target_side, 1);
}

TEST_F(TeamOrders, AttackOnMenWalksTheTargetTeamRoundRobin) {
    team& squad = *Build(3402)->first_team;
    team& enemy = *Build(3001, 1)->first_team;  // three men
    enemy.centre = {7, 0, 8};
    // The second enemy is named, yet the targets start from the first member: eight shooters over
    // three men give 0, 1, 2, 0, 1, 2, 0, 1.
    squad.attack(nullptr, enemy.first_member->next_in_team);
    const std::vector<int> targets = Members(enemy);
    const std::vector<Call> u = Of('u');
    ASSERT_EQ(u.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(u[i].target, targets[i % 3]) << i;
    // An attack on a unit of foot takes its target point from the centre of the enemy team.
    EXPECT_EQ(squad.task.target_point.x, 7.0f);

    // Nobody fires: the infantry turn toward the point in mode 101.
    calls.clear();
    // With every shot refused, each man is first asked to fire and only then turned toward the
    // point, hence eight calls of each kind.
    fire_result = false;
    const Vec3 p{30, 0, 40};
    squad.attack(&p, nullptr);
    EXPECT_EQ(Of('l').size(), 8u);
    const std::vector<Call> t = Of('t');
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].a, 101);
    EXPECT_EQ(t[0].point.x, 30.0f);
    // An attack on a bare point overwrites the target team left by the attack before it.
    EXPECT_EQ(squad.task.target_team, -1);
}

// A knocked-out vehicle refuses attack, smoke and defence. The attack must leave the task state
// alone as well, so the team does not look as if it were attacking.
TEST_F(TeamOrders, KnockedOutVehicleTeamDoesNothing) {
    full_group* g = Build(3004);
    team& lorry = *g->first_team;
    g->group_vehicle->knocked_out = 1;
    const Vec3 p{1, 0, 1};
    lorry.attack(&p, nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(lorry.task.state, 14);
    EXPECT_FALSE(lorry.fire_smoke_at(p));
    lorry.defend_at(p, 30);
    EXPECT_TRUE(Of('t').empty()) << "a knocked-out vehicle unit does not turn";
}

// Men 1, 4 and 6 carry smoke, but a team of eight lets two fire, so the first two carriers in the
// chain do it and man 6 is passed over.
TEST_F(TeamOrders, InfantrySmokeAtMostTwoOfEight) {
    team& t = *Build(3402)->first_team;
    t.centre = {0, 0, 0};
    int i = 0;
    for (soldier* m = t.first_member; m; m = m->next_in_team, ++i)
        if (i == 1 || i == 4 || i == 6) m->ammo[2][3] = 1;
    smoke_reach = 60;
    const Vec3 p{40, 0, 0};
    EXPECT_TRUE(t.fire_smoke_at(p));
    const std::vector<Call> l = Of('l');
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].unit, Members(t)[1]);
    EXPECT_EQ(l[1].unit, Members(t)[4]);
    EXPECT_EQ(l[0].a, 1) << "with the smoke flag";
    // The point is 40 away, so the team first defends with a range of 80, and every man is turned
    // toward the point.
    EXPECT_EQ(t.first_member->engagement_range, 80) << "defend at twice the distance first";
    EXPECT_EQ(Of('t').size(), 8u);

    // Out of reach: the shortfall is the nearest smoke carrier's.
    for (soldier* m = t.first_member; m; m = m->next_in_team) m->position = {0, 0, 0};
    // This carrier is now 15 from the point and the others 40. With a reach of 10 he is 5 short
    // and they are 30 short; the smallest shortfall is the one reported.
    t.first_member->next_in_team->position = {25, 0, 0};
    smoke_reach = 10;
    int32_t shortfall = 0;
    EXPECT_FALSE(t.smoke_in_range(p, shortfall));
    EXPECT_EQ(shortfall, 5);
    full_group& g = *group_table[t.group];
    EXPECT_FALSE(g.smoke_in_range(p, shortfall));
    EXPECT_EQ(shortfall, 5);
    smoke_reach = 15;
    EXPECT_TRUE(t.smoke_in_range(p, shortfall));
}

// A vehicle team looks for smoke mount by mount, with set 1 ahead of set 0. `smoke_reach` stays 0
// here, so the ranges come from the weapon rows: 200 for the rifle and 100 for the machine pistol.
TEST_F(TeamOrders, VehicleSmokeSearchesSetOneFirst) {
    Weapon_data_base->rows[kRifle][55 + 3] = 200;
    Weapon_data_base->rows[kMachinePistol][55 + 3] = 100;
    Vehicle_data_base->rows[1][vehicle_pos::ammo_set1 + 3] = 3;  // set 1 mount 0 smoke
    full_group* g = Build(3003);
    team& gun = *g->first_team;
    vehicle& v = *g->group_vehicle;
    gun.centre = {0, 0, 0};
    // At 50 both weapons reach, so only the search order decides who fires.
    const Vec3 near{50, 0, 0};
    EXPECT_TRUE(gun.fire_smoke_at(near));
    ASSERT_EQ(Of('l').size(), 1u);
    EXPECT_EQ(Of('l')[0].unit, v.mount_occupants[4]) << "set 1 mount 0 before set 0";

    calls.clear();
    const Vec3 far{150, 0, 0};
    EXPECT_TRUE(gun.fire_smoke_at(far));
    ASSERT_EQ(Of('l').size(), 1u);
    EXPECT_EQ(Of('l')[0].unit, v.mount_occupants[0]) << "only set 0's rifle reaches 150";

    calls.clear();
    const Vec3 beyond{260, 0, 0};
    int32_t shortfall = 0;
    EXPECT_FALSE(gun.smoke_in_range(beyond, shortfall));
    // Measured against the longer of the two ranges: 260 - 200 = 60.
    EXPECT_EQ(shortfall, 60);
    EXPECT_FALSE(gun.fire_smoke_at(beyond));
    EXPECT_TRUE(Of('l').empty());
    // Twice the distance of 260, the same rule as for infantry. The defence is ordered even though
    // no smoke can be fired.
    EXPECT_EQ(g->first_unit->engagement_range, 520) << "falls back to defending";
}

TEST_F(TeamOrders, LongestRangeWeaponAndFirstFireRanges) {
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    rifle[weapon_pos::fire_type] = 1;
    rifle[weapon_pos::min_range] = 3;
    rifle[55 + 2] = 300;
    team& t = *Build(3001)->first_team;  // rifle, rifle, unarmed
    // Starting at -1 shows that both outputs are really written.
    int32_t lo = -1, hi = -1;
    EXPECT_EQ(t.longest_range_weapon(lo, hi), kRifle);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 300);
    EXPECT_TRUE(t.first_fire_ranges(lo, hi));
    EXPECT_EQ(hi, 300);
    // With nobody fit to fire, the weapon is -1 and both ranges are set to 0 instead of keeping
    // the earlier 3 and 300.
    for (soldier* m = t.first_member; m; m = m->next_in_team) m->health = 3;
    EXPECT_EQ(t.longest_range_weapon(lo, hi), -1);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    EXPECT_FALSE(t.first_fire_ranges(lo, hi));
}

// The dead man is skipped both times. The doubles change nobody's health, so the two who
// surrendered still count as living when the team is eliminated, and each takes a hit of level 4.
TEST_F(TeamOrders, SurrenderAndEliminationReachTheLiving) {
    team& t = *Build(3001)->first_team;
    t.first_member->health = 4;
    t.surrender();
    EXPECT_EQ(Of('s').size(), 2u);
    EXPECT_EQ(t.status, 2);
    t.eliminate();
    ASSERT_EQ(Of('h').size(), 2u);
    EXPECT_EQ(Of('h')[0].a, 4);
    EXPECT_EQ(t.status, 5);
}

// An order asked to append is added only when the last order in the list is a move; otherwise it
// replaces the list. Offsets are measured from the last waypoint, or from the team's centre when
// there is none: 10 + 5 = 15 in x first, then 10 + 5 = 15 in z.
TEST_F(TeamOrders, ReceiversAppendOnlyAfterAMove) {
    team& t = *Build(3001)->first_team;
    t.centre = {10, 0, 10};
    ASSERT_TRUE(t.add_move_order(true, 1, 5, {5, 0, 0}));
    EXPECT_EQ(t.orders.count, 1) << "an empty list is replaced";
    EXPECT_EQ(t.orders.slots[0].destination.x, 15.0f);
    ASSERT_TRUE(t.add_move_order(true, 0, 6, {0, 0, 5}));
    EXPECT_EQ(t.orders.count, 2);
    EXPECT_EQ(t.orders.slots[1].destination.x, 15.0f) << "offset from the last waypoint";
    EXPECT_EQ(t.orders.slots[1].destination.z, 15.0f);
    ASSERT_TRUE(t.add_defend_order(true, 3, 7, 90, 40, 90));
    EXPECT_EQ(t.orders.count, 3);
    ASSERT_TRUE(t.add_point_fire_order(true, 8, 8, {1, 0, 1}));
    EXPECT_EQ(t.orders.count, 1) << "after a defend order the list is replaced";
    // Without the append flag the list is replaced whatever it holds.
    ASSERT_TRUE(t.add_group_fire_order(false, 7, 9, 2));
    EXPECT_EQ(t.orders.count, 1);
}

TEST_F(TeamOrders, StartSoldierAnimationsCrouchesAllButTheCrew) {
    full_group* lorry = Build(3004);
    full_group* squad = Build(3001);
    squad->first_team->start_position = {20, 0, 30};
    // Everyone starts in stance 2, so a 1 afterwards marks exactly those units that were changed.
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->anim.stance = 2;
    StartSoldierAnimations();
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) {
        EXPECT_EQ(u->anim.stance, u->aboard_vehicle ? 2 : 1) << u->index;
        EXPECT_EQ(u->animation_request, u->aboard_vehicle ? -1 : 208) << u->index;
    }
    EXPECT_EQ(Of('d').size(), 8u) << "every team is formed up";
    EXPECT_EQ(squad->first_team->destination.x, 20.0f);
    EXPECT_EQ(squad->first_team->destination.z, 30.0f);
    // A team without a stored position stands on the diagonal by its slot.
    const float diagonal = 50.0f + 50.0f * static_cast<float>(lorry->first_team->index);
    EXPECT_EQ(lorry->first_team->destination.x, diagonal);
    EXPECT_EQ(lorry->first_team->destination.z, diagonal);
}

TEST_F(TeamOrders, ThirtyMembersAtMost) {
    team& t = *team_table[battle->new_team()];
    // add_unit() returns the new member count, so the first unit gives 1 and the last one
    // MaxTeamMembers.
    for (int i = 0; i < MaxTeamMembers; ++i) ASSERT_EQ(t.add_unit(battle->new_unit(kRifleman, false), false, nullptr), i + 1);
    const int extra = battle->new_unit(kRifleman, false);
    EXPECT_EQ(t.add_unit(extra, false, nullptr), -1);
    EXPECT_EQ(t.member_count, MaxTeamMembers);
    EXPECT_EQ(Members(t).size(), static_cast<size_t>(MaxTeamMembers));
    EXPECT_EQ(unit_table[extra]->team, -1) << "the refused unit is left alone";
}

// While the battle runs, the bearing points at the mean centre of the teams on other sides.
// Headings start at 0 along -z and grow toward +x.
TEST_F(TeamOrders, EnemyBearingWhileTheBattleRuns) {
    team& ours = *Build(3401)->first_team;
    team& a = *Build(3401, 1)->first_team;
    team& b = *Build(3401, 1)->first_team;
    a.centre = {10, 0, 0};
    b.centre = {30, 0, 0};
    battle->running = true;
    // The mean enemy centre (20, 0, 0) lies along +x from the origin: a quarter turn.
    EXPECT_NEAR(ours.update_enemy_bearing({0, 0, 0}), 1.570796f, 1e-5);
    // With no team of another side the front direction stands in.
    team& lone = *Build(3401, 1)->first_team;
    // With every team on side 1 no enemy is left, and the result is the side's front direction,
    // which is 0 for side 1.
    a.side = b.side = 1;
    ours.side = 1;
    EXPECT_NEAR(lone.update_enemy_bearing({0, 0, 0}), 0.0f, 1e-6);
    battle->running = false;
}

TEST_F(TeamOrders, WaypointsGoToTheActiveMembers) {
    team& t = *Build(3001)->first_team;
    t.waypoint_count = 2;
    t.waypoints[0].point = {1, 2, 3};
    t.waypoints[1].point = {4, 5, 6};
    t.waypoints[1].move_kind = 2;
    t.first_member->health = 3;
    // A marker value that the copy must not overwrite.
    t.first_member->waypoint_count = 9;
    t.copy_waypoints_to_units();
    EXPECT_EQ(t.first_member->waypoint_count, 9) << "an incapacitated man keeps his";
    const soldier& m = *t.first_member->next_in_team;
    EXPECT_EQ(m.waypoint_count, 2);
    EXPECT_EQ(m.waypoint_index, 0);
    EXPECT_EQ(m.waypoints[1].point.z, 6.0f);
    // The waypoint's `move_kind` arrives as the soldier's `pace`.
    EXPECT_EQ(m.waypoints[1].pace, 2);
}
