// The group decision step: the morale machine with seeded draws, progress
// through queued moves, members' reports, and the defaults a group takes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/player.h"
#include "dispatch_fixture.h"
#include "simulation/vehicle.h"

namespace {

// The C run-time generator's first draws after seeding, by its formula.
int NthDraw(uint32_t seed, int n) {
    uint32_t state = seed;
    int draw = 0;
    for (int k = 0; k < n; ++k) {
        state = state * 214013u + 2531011u;
        draw = static_cast<int>((state >> 16) & 0x7fff);
    }
    return draw;
}

uint32_t SeedWhere(const std::function<bool(int first, int second)>& ok) {
    for (uint32_t seed = 1; seed < 100000; ++seed)
        if (ok(NthDraw(seed, 1) % 1000, NthDraw(seed, 2) % 1000)) return seed;
    ADD_FAILURE() << "no seed";
    return 0;
}

class Decisions : public DispatchFixture {
protected:
    // A test's trace of ended orders goes with it, however the test ends.
    void TearDown() override {
        PlayerOrderEndTrace = nullptr;
        DispatchFixture::TearDown();
    }
    static void SetMorale(full_group& g, int morale) {
        for (soldier* u = g.first_unit; u; u = u->next_in_group)
            if (u->vehicle_kind == 0) u->morale_state = morale;
    }
    static void Engage(full_group& g) {
        g.engaged = 1;
        g.last_engagement_ms = static_cast<int32_t>(GetGameClock());
    }
    uint8_t March(full_group& g, const Vec3& to, bool append = false) {
        return Execute(new QV_Net::OrderMove(0, Select({&g}), 1, append ? 1 : 0, to));
    }
};

TEST_F(Decisions, ASteadyEngagedGroupBreaksOrGoesBerserkByItsDraws) {
    struct Case {
        const char* what;
        int best_morale;
        std::function<bool(int, int)> draws;
        int state;
        uint64_t draws_taken;
        const char* message;
    };
    const Case cases[] = {
        {"holds", 5, [](int a, int) { return a >= 250; }, 0, 1, nullptr},
        {"breaks", 5, [](int a, int b) { return a < 250 && b >= 50; }, 1, 2, " is broken."},
        {"goes berserk", 5, [](int a, int b) { return a < 250 && b < 50; }, 2, 2, " is berserk."},
        // Best man at 3 and nobody at 6: no draw at all.
        {"steady men", 3, [](int a, int) { return a < 250; }, 0, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        Engage(*g);
        SetMorale(*g, k.best_morale);
        SeedCrtRand(SeedWhere(k.draws));
        g->morale_step();
        EXPECT_EQ(RandDrawCount, k.draws_taken);
        EXPECT_EQ(g->orders.morale.state, k.state);
        EXPECT_EQ(g->orders.morale.check_interval, 15000);
        EXPECT_EQ(g->orders.replan, k.state != 0 ? 1 : 0);
        EXPECT_EQ(Messages(k.message ? k.message : "."), k.message ? 1 : 0);
        // Broken pushes only men better than 4 down to 4.
        if (k.state == 1) { EXPECT_EQ(g->first_unit->morale_state, 5); }
        if (k.state == 2) { EXPECT_EQ(g->first_unit->morale_state, 0); }
        battle->delete_group(g->index);
    }
}

TEST_F(Decisions, HalfTheMenAtWorstMakesEvenGoodMenDraw) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    Engage(*g);
    SetMorale(*g, 1);
    int n = 0;
    for (soldier* u = g->first_unit; u && n < 6; u = u->next_in_group, ++n) u->morale_state = 6;
    SeedCrtRand(SeedWhere([](int a, int) { return a >= 250; }));
    g->morale_step();
    EXPECT_EQ(RandDrawCount, 1u);
    // Five at worst is below half of twelve.
    g->first_unit->morale_state = 1;
    SeedCrtRand(1);
    g->morale_step();
    EXPECT_EQ(RandDrawCount, 0u);
}

TEST_F(Decisions, ABrokenGroupSurrendersToACloseEnemyAndRoutsOtherwise) {
    struct Case {
        float enemy_z;       // the enemy's centre, the group at z 100
        float friend_z;      // another group of the side, 0 none
        int state, status;
        const char* message;
    };
    const Case cases[] = {
        {119, 0, 4, GroupSurrendered, " has surrendered."},
        {120, 0, 3, GroupInPlay, " is routed."},
        {81, 0, 4, GroupSurrendered, " has surrendered."},
        {119, 110, 3, GroupInPlay, " is routed."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.enemy_z);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        full_group* enemy = Group(kSchuetzen, {100, 0, k.enemy_z}, 1, 1);
        full_group* mate = k.friend_z != 0 ? Group(kMgSection, {100, 0, k.friend_z}) : nullptr;
        g->orders.morale.state = 1;
        Engage(*g);
        SetMorale(*g, 6);
        g->morale_step();
        EXPECT_EQ(g->orders.morale.state, k.state);
        EXPECT_EQ(g->orders.morale.previous_state, 1);
        EXPECT_EQ(g->status, k.status);
        EXPECT_EQ(g->first_unit->surrendered, k.state == 4 ? 1 : 0);
        EXPECT_EQ(Messages(k.message), 1);
        for (full_group* x : {g, enemy, mate})
            if (x) battle->delete_group(x->index);
    }
}

TEST_F(Decisions, ARoutedGroupNeverRallies) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    g->orders.morale.state = 3;
    g->last_engagement_ms = -60000;
    SetMorale(*g, 0);
    SetGameClock(500000);
    g->morale_step();
    EXPECT_EQ(g->orders.morale.state, 3);
    // A broken one does, once the fight is a minute past.
    g->orders.morale.state = 1;
    g->morale_step();
    EXPECT_EQ(g->orders.morale.state, 0);
    EXPECT_EQ(Messages(" is rallied."), 1);
    EXPECT_EQ(g->first_unit->morale_state, 2);
}

TEST_F(Decisions, AGroupWithoutActiveMenIsEliminatedAndCheckedHourly) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    for (soldier* u = g->first_unit; u; u = u->next_in_group) u->health = 4;
    g->think();
    EXPECT_EQ(g->status, GroupEliminated);
    EXPECT_EQ(g->orders.morale.state, 5);
    EXPECT_EQ(g->orders.morale.check_interval, 3600000);
    SetGameClock(100000 + 3599999);
    g->think();
    EXPECT_EQ(g->orders.morale.check_watch.GetElapsed(), 3599999u);
    SetGameClock(100000 + 3600000);
    g->think();
    EXPECT_EQ(g->orders.morale.check_watch.GetElapsed(), 0u);
}

// A group that leaves play holding a player's order tells the trace that
// the order ends, with the order's kind and why; one already out tells it
// nothing more.
TEST_F(Decisions, AGroupLeavingPlayEndsThePlayersOrderItHeld) {
    static std::vector<std::string> ends;
    PlayerOrderEndTrace = [](const full_group& g, const AIGroupOrder& order, const char* why) {
        ends.push_back(std::to_string(g.index) + " " + std::to_string(order.kind) + " " + why);
    };
    const struct {
        const char* name;
        void (*leave)(full_group&);
        const char* expected;
    } cases[] = {
        {"every man down", [](full_group& g) {
             for (soldier* u = g.first_unit; u; u = u->next_in_group) u->health = 4;
             g.think();
         }, " 1 eliminated"},
        {"eliminated", [](full_group& g) { g.eliminate(); }, " 1 eliminated"},
        {"surrendered", [](full_group& g) { g.surrender(); }, " 1 surrendered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        Start();
        EXPECT_EQ(March(*g, {160, 0, 100}), 1);
        ends.clear();
        c.leave(*g);
        EXPECT_EQ(ends, std::vector<std::string>{std::to_string(g->index) + c.expected});
        ends.clear();
        g->eliminate();
        g->think();
        EXPECT_TRUE(ends.empty());
    }
}

TEST_F(Decisions, TheNoMoraleSwitchKeepsTheState) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    options_.no_morale = 1;
    Engage(*g);
    SetMorale(*g, 6);
    SeedCrtRand(1);
    g->morale_step();
    EXPECT_EQ(g->orders.morale.state, 0);
    EXPECT_EQ(RandDrawCount, 0u);
    // A knocked-out vehicle still routs the crew.
    full_group* tank = Group(kSherman, {100, 0, 150});
    tank->status = GroupVehicleKnockedOut;
    tank->morale_step();
    EXPECT_EQ(tank->orders.morale.state, 3);
}

// A knocked-out vehicle proposes routing. Allowed or refused (a berserk
// crew cannot rout), the state that stands is renewed: its target taken,
// its men pushed, its message said again and the group replanned.
TEST_F(Decisions, AKnockedOutVehiclesProposalRenewsTheStateThatStandsAllowedOrNot) {
    const struct {
        const char* what;
        int state, previous;         // before
        int new_state, new_previous;
        int crew_morale;
        const char* message;
    } cases[] = {
        {"a steady crew routs", 0, 0, 3, 0, 6, " is routed."},
        {"a berserk crew stays berserk", 2, 0, 2, 0, 0, " is berserk."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        full_group* tank = Group(kSherman, {100, 0, 150});
        full_group* enemy = Group(kSchuetzen, {100, 0, 260}, 1, 1);
        tank->orders.morale.state = c.state;
        tank->orders.morale.previous_state = c.previous;
        tank->orders.morale.target_group = -1;
        tank->status = GroupVehicleKnockedOut;
        tank->first_unit->next_in_group->chosen_target = enemy->first_unit;
        SetMorale(*tank, 3);
        SetGameClock(200000);
        Messages(".");
        tank->morale_step();
        EXPECT_EQ(tank->orders.morale.state, c.new_state);
        EXPECT_EQ(tank->orders.morale.previous_state, c.new_previous);
        EXPECT_EQ(tank->orders.morale.target_group, enemy->index);
        EXPECT_EQ(tank->status, GroupVehicleKnockedOut);
        EXPECT_EQ(tank->orders.replan, 1);
        EXPECT_EQ(tank->first_unit->next_in_group->morale_state, c.crew_morale);
        EXPECT_EQ(Messages(c.message), 1);
        EXPECT_EQ(tank->orders.morale.check_interval, 15000);
        EXPECT_EQ(tank->orders.morale.check_watch.GetElapsed(), 0u);
        battle->delete_group(enemy->index);
        battle->delete_group(tank->index);
    }
}

TEST_F(Decisions, ABerserkGroupDefendsAtItsLostTargetFromItsOwnCentre) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    full_group* target = Group(kSchuetzen, {100, 0, 160}, 1, 1);
    target->status = GroupSurrendered;
    g->orders.morale.state = 2;
    g->orders.morale.target_group = target->index;
    g->enemy_bearing = 0;
    ASSERT_TRUE(g->set_morale_order());
    EXPECT_EQ(g->orders.own_order.kind, 3);
    EXPECT_EQ(g->orders.own_order.range, 150);
    g->start_own_order();
    for (const soldier* u = g->first_unit; u; u = u->next_in_group) EXPECT_EQ(u->engagement_range, 60);
}

TEST_F(Decisions, QueuedMovesAreTakenOneAfterTheOther) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    Start();
    ASSERT_EQ(March(*g, {120, 0, 100}), 1);
    ASSERT_EQ(March(*g, {140, 0, 100}, true), 1);
    ASSERT_EQ(March(*g, {160, 0, 100}, true), 1);
    ASSERT_EQ(g->orders.count, 3);

    const float points[3] = {120, 140, 160};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g->orders.current, k);
        // Short of the point nothing changes.
        Place(*g, {points[k] - 4, 0, 100});
        moves.clear();
        g->think();
        EXPECT_EQ(g->orders.current, k);
        EXPECT_TRUE(moves.empty());
        // Within 3 units the men stop and the next move starts.
        for (soldier* u = g->first_unit; u; u = u->next_in_group) {
            u->facing = 1.0f;
            u->turn_heading = 2.0f;
        }
        // The owning player collected the group afresh: not reported yet.
        QAI::CPlayerManager::CreatePlayers();
        QAI::CPlayer* owner = QAI::CPlayerManager::GetPlayer(g->owning_player);
        ASSERT_NE(owner, nullptr);
        owner->AddOwnGroup(g->index);
        ASSERT_EQ(owner->GetIdleFlag(g->index), -1);
        Place(*g, {points[k] - 2.5f, 0, 100});
        g->think();
        EXPECT_EQ(g->first_unit->turn_heading, 1.0f);
        EXPECT_EQ(owner->GetIdleFlag(g->index), 1);
        if (k < 2) {
            EXPECT_EQ(g->orders.current, k + 1);
            EXPECT_EQ(moves.size(), 12u);
            for (const SentMove& m : moves) EXPECT_NEAR(m.point.x, points[k + 1], 2.0f);
        }
    }
    // After the last: the list is cleared and the group defends facing its
    // side's front (side 0 toward +z).
    EXPECT_EQ(g->orders.count, 0);
    EXPECT_EQ(g->orders.current, -1);
    EXPECT_EQ(g->orders.own_order.kind, 3);
    EXPECT_EQ(g->orders.own_order.facing, 180);
    EXPECT_EQ(g->orders.own_order.range, 150);
    EXPECT_EQ(g->current_order_kind(), 3);
}

TEST_F(Decisions, TheDefaultDefenceFacesTheSidesFront) {
    struct Case {
        float dx, dz;
        int facing;
    } cases[] = {{0, 1, 180}, {1, 0, 90}, {0, -1, 0}, {-1, 0, 270}};
    for (const Case& k : cases) {
        full_group* g = Group(kMgSection, {100, 0, 100}, 1, 1);
        QAI::CPlayerManager::SetSideFrontDirection(1, k.dx, k.dz);
        ASSERT_TRUE(g->set_default_order());
        EXPECT_EQ(g->orders.own_order.facing, k.facing) << k.dx << " " << k.dz;
        battle->delete_group(g->index);
    }
    QAI::CPlayerManager::SetSideFrontDirection(1, 0, -1);
}

TEST_F(Decisions, UnderFireAMarchStopsAndAnAssaultGoesOn) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    full_group* enemy = Group(kSchuetzen, {100, 0, 200}, 1, 1);
    Start();
    soldier* man = g->first_unit;
    man->last_attacker = enemy->first_unit;

    ASSERT_EQ(March(*g, {100, 0, 150}), 1);
    for (soldier* u = g->first_unit; u; u = u->next_in_group) u->turn_heading = 2.0f, u->facing = 1.0f;
    team* own = team_table[man->team];
    EXPECT_EQ(own->report_to_group(man, 1), 12);
    EXPECT_EQ(g->first_unit->next_in_group->turn_heading, 1.0f);
    EXPECT_EQ(g->engaged, 1);
    EXPECT_EQ(g->last_engagement_ms, 100000);
    EXPECT_EQ(g->attacker_team, team_table[enemy->first_unit->team]);
    EXPECT_EQ(Messages(" under fire."), 1);
    // Only the first report is told.
    EXPECT_EQ(own->report_to_group(man, 1), 12);
    EXPECT_EQ(Messages(" under fire."), 0);

    ASSERT_EQ(Execute(new QV_Net::OrderMove(0, Select({g}), 0, 0, {100, 0, 150})), 1);
    EXPECT_EQ(own->report_to_group(man, 1), -1);
    EXPECT_EQ(own->report_to_group(man, 4), -1);
    EXPECT_EQ(own->report_to_group(man, 7), -1);
}

TEST_F(Decisions, ArrivalReportsOfInfantryAndVehicles) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    full_group* tank = Group(kSherman, {100, 0, 150});
    Start();
    for (soldier* u = g->first_unit; u->next_in_group; u = u->next_in_group) u->orders.arrived = Arrival::Arrived;
    soldier* last = g->first_unit;
    while (last->next_in_group) last = last->next_in_group;
    EXPECT_EQ(g->on_member_report(g->first_unit, 0), 1);
    EXPECT_EQ(g->orders.arrived, Arrival::None);
    last->orders.arrived = Arrival::Arrived;
    g->engaged = 1;
    EXPECT_EQ(g->on_member_report(last, 0), 2);
    EXPECT_EQ(g->orders.arrived, Arrival::Arrived);
    EXPECT_EQ(Messages(" at objective."), 1);
    // A finished fire order counts the men only.
    g->orders.arrived = Arrival::None;
    last->orders.arrived = Arrival::None;
    EXPECT_EQ(g->on_member_report(last, 9), 2);
    EXPECT_EQ(g->orders.arrived, Arrival::None);
    last->orders.arrived = Arrival::Arrived;
    EXPECT_EQ(g->on_member_report(last, 9), 2);
    EXPECT_EQ(g->orders.arrived, Arrival::Arrived);
    EXPECT_EQ(Messages(" at objective."), 0);
    // A vehicle group has arrived when its vehicle has.
    EXPECT_EQ(tank->on_member_report(tank->first_unit->next_in_group, 0), 1);
    EXPECT_EQ(tank->orders.arrived, Arrival::None);
    EXPECT_EQ(tank->on_member_report(tank->first_unit, 0), 1);
    EXPECT_EQ(tank->orders.arrived, Arrival::Arrived);
    EXPECT_EQ(Messages(" at objective."), 1);
    // Every arrival report of the vehicle is said, also while the group's
    // arrived flag is already set.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tank->on_member_report(tank->first_unit, 0), 1);
    EXPECT_EQ(Messages(" at objective."), 5);
}

TEST_F(Decisions, MoraleOrdersFleeChargeOrRun) {
    struct Case {
        const char* what;
        int state;
        bool target;
        Vec3 to;  // the assault's point; y -1 for a defence
        int kind, range;
    };
    // The group at (100, 100), the enemy at (100, 160).
    const Case cases[] = {
        {"broken flees 20 from the target", 1, true, {100, 0, 80}, 0, -1},
        {"broken without a target ambushes", 1, false, {0, -1, 0}, 4, 50},
        {"berserk charges the target", 2, true, {100, 0, 160}, 0, -1},
        {"berserk without a target defends", 2, false, {0, -1, 0}, 3, 150},
        {"routed runs along the enemy's front", 3, false, {100, 0, 80}, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        full_group* enemy = Group(kSchuetzen, {100, 0, 160}, 1, 1);
        g->orders.morale.state = k.state;
        g->orders.morale.target_group = k.target ? enemy->index : -1;
        g->orders.replan = 1;
        // No morale check falls due in this step.
        g->orders.morale.check_interval = 15000;
        g->orders.morale.check_watch.Start();
        Start();
        moves.clear();
        g->think();
        const AIGroupOrder& own = g->orders.own_order;
        EXPECT_EQ(own.kind, k.kind);
        EXPECT_EQ(g->orders.follow_player_orders, 0);
        EXPECT_EQ(g->first_team->orders.follow_player_orders, 0);
        EXPECT_EQ(g->first_unit->orders.follow_player_orders, 0);
        EXPECT_EQ(g->orders.replan, 0);
        if (k.kind == 0) {
            EXPECT_FLOAT_EQ(g->destination.x, k.to.x);
            EXPECT_FLOAT_EQ(g->destination.z, k.to.z);
            EXPECT_EQ(moves.size(), 12u);
        } else {
            EXPECT_EQ(own.range, k.range);
            EXPECT_TRUE(moves.empty());
        }
        battle->delete_group(g->index);
        battle->delete_group(enemy->index);
    }
}

TEST_F(Decisions, OwnDefenceSpreadsTheMenByTheirPlaceInTheGroup) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    g->first_unit->next_in_group->health = 4;  // the second man has fallen
    g->enemy_bearing = 1.5707964f;             // toward +x
    ASSERT_TRUE(g->set_default_order());
    EXPECT_EQ(g->orders.own_order.facing, 90);
    g->start_own_order();
    const int want[12] = {90, -1, 135, 75, 105, 30, 150, 90, 60, 120, 75, 105};
    int i = 0;
    for (const soldier* u = g->first_unit; u; u = u->next_in_group, ++i)
        if (u->health == 1) { EXPECT_EQ(u->orders.own_order.facing, want[i]) << i; }
    EXPECT_EQ(g->first_team->orders.own_order.facing, 90);
    EXPECT_EQ(g->first_team->orders.own_order.range, 150);
}

}  // namespace

namespace {

// A march fired on halts. Once the fight has let up (the men's fire marked
// contact, and no fire for 30 s) the group starts it again from where its
// men stand and goes on: it keeps the order until it is at the point it was
// sent to, not at the place it started again from.
TEST_F(Decisions, AMarchHaltedUnderFireGoesOnToItsPointOnceTheFireEnds) {
    full_group* g = Group(kRifleSquad, {50, 0, 10});
    full_group* enemy = Group(kSchuetzen, {90, 0, 50}, 1, 1);
    Start();
    ASSERT_EQ(March(*g, {50, 0, 90}), 1);
    Place(*g, {50, 0, 30});
    soldier* man = g->first_unit;
    man->last_attacker = enemy->first_unit;
    for (soldier* u = g->first_unit; u; u = u->next_in_group) u->turn_heading = 2.0f, u->facing = 1.0f;
    EXPECT_EQ(team_table[man->team]->report_to_group(man, 1), 12);
    EXPECT_EQ(g->first_unit->next_in_group->turn_heading, 1.0f) << "the men halt";
    g->orders.contact = 1;

    // Still engaged: the order stands and nobody is sent on.
    moves.clear();
    g->think();
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(g->orders.count, 1);

    // The fire ended 30 s ago: the march starts again toward its point.
    man->last_attacker = nullptr;
    SetGameClock(GetGameClock() + 31000);
    g->think();
    EXPECT_EQ(g->orders.contact, 0);
    ASSERT_EQ(moves.size(), 12u);
    for (const SentMove& m : moves) EXPECT_NEAR(m.point.z, 90.0f, 2.0f);

    // Where it started again and on the way it keeps the order.
    for (float z : {30.0f, 31.0f, 60.0f, 86.5f}) {
        SCOPED_TRACE(z);
        Place(*g, {50, 0, z});
        moves.clear();
        g->think();
        EXPECT_EQ(g->orders.count, 1);
        EXPECT_EQ(g->current_order_kind(), 1);
        EXPECT_TRUE(moves.empty());
    }
    // Within 3 units of the point it has arrived, and defends there.
    Place(*g, {50, 0, 87.5f});
    g->think();
    EXPECT_EQ(g->orders.count, 0);
    EXPECT_EQ(g->current_order_kind(), 3);
}

// A man whose path search found no nearer way ends his move short of his
// place: with every man done the group's move is over, but away from its
// point it is not told at its objective; it goes on while it gets
// somewhere, and where the men got no farther the order ends as getting
// no nearer, not as arrived. Men who all stand on the cells they were sent
// to, the group's centre 30 short of the point (the cells about a point no
// man can stand on), are not at the objective either, and a restart would
// send them to the same cells: the order ends at once, no nearer.
TEST_F(Decisions, AMoveAManEndedShortOfIsOverButNotAtItsObjective) {
    static std::vector<std::string> ends;
    PlayerOrderEndTrace = [](const full_group&, const AIGroupOrder&, const char* why) { ends.push_back(why); };
    const struct {
        const char* name;
        Arrival first_man;
        bool goes_on;
    } cases[] = {
        {"every man at his place", Arrival::Arrived, false},
        {"one man short of his", Arrival::EndedShort, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        Start();
        SetGameClock(GetGameClock() + 100000);  // no engagement lately
        ASSERT_EQ(March(*g, {160, 0, 100}), 1);
        Messages("");
        ends.clear();
        const auto done = [&] {
            soldier* last = g->first_unit;
            for (soldier* u = g->first_unit; u; u = u->next_in_group) {
                u->orders.arrived = Arrival::Arrived;
                last = u;
            }
            g->first_unit->orders.arrived = c.first_man;
            return last;
        };
        // Their first stop, 30 on.
        Place(*g, {130, 0, 100});
        EXPECT_EQ(g->on_member_report(done(), 0), 1);
        EXPECT_EQ(g->orders.arrived, Arrival::Arrived) << "the move is over either way";
        EXPECT_EQ(Messages(" at objective."), 0);
        g->think();
        if (c.goes_on) {
            ASSERT_EQ(g->current_order_kind(), OrderMarch);
            EXPECT_TRUE(ends.empty());
            // Then they get no farther.
            done();
            g->think();
        }
        EXPECT_EQ(ends, std::vector<std::string>{"no nearer"});
        EXPECT_EQ(g->current_order_kind(), OrderDefend);
        g->eliminate();
    }

    // Every man done with the group's centre 8 and 12 from the point: at
    // its objective within 10 of it, whether a man is short or not, and
    // no nearer beyond.
    const struct {
        const char* name;
        float x;
        Arrival first_man;
        int told;
        const char* why;
    } near[] = {
        {"at his place, 8 off", 152, Arrival::Arrived, 1, "arrived"},
        {"short of his, 4 off", 156, Arrival::EndedShort, 1, "arrived"},
        {"at his place, 12 off", 148, Arrival::Arrived, 0, "no nearer"},
    };
    for (const auto& c : near) {
        SCOPED_TRACE(c.name);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        ASSERT_EQ(March(*g, {160, 0, 100}), 1);
        Messages("");
        ends.clear();
        Place(*g, {c.x, 0, 100});
        soldier* last = g->first_unit;
        for (soldier* u = g->first_unit; u; u = u->next_in_group) {
            u->orders.arrived = Arrival::Arrived;
            last = u;
        }
        g->first_unit->orders.arrived = c.first_man;
        g->on_member_report(last, 0);
        EXPECT_EQ(Messages(" at objective."), c.told);
        g->think();
        EXPECT_EQ(ends, std::vector<std::string>{c.why});
        g->eliminate();
    }
}

// "at objective" and an order ended "arrived" mean the men are there: one of
// them within 10 of the point and none farther than 20. Men split over two
// banks of a river have their centre on the point and none near it.
TEST_F(Decisions, AtItsObjectiveTheMenStandAboutThePoint) {
    static std::vector<std::string> ends;
    PlayerOrderEndTrace = [](const full_group&, const AIGroupOrder&, const char* why) { ends.push_back(why); };
    const struct {
        const char* name;
        float first_half_x, second_half_x, last_man_x;
        int told;
        const char* why;
    } cases[] = {
        {"about the point", 152, 168, 160, 1, "arrived"},
        {"on two banks", 145, 175, 175, 0, "no nearer"},
        {"one man 25 back", 160, 160, 135, 0, "no nearer"},
        {"one man 19 back", 160, 160, 141, 1, "arrived"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        ASSERT_EQ(March(*g, {160, 0, 100}), 1);
        Messages("");
        ends.clear();
        int i = 0;
        soldier* last = g->first_unit;
        for (soldier* u = g->first_unit; u; u = u->next_in_group, ++i) {
            u->position = {i < 6 ? c.first_half_x : c.second_half_x, 0, 100};
            u->orders.arrived = Arrival::Arrived;
            last = u;
        }
        last->position.x = c.last_man_x;
        g->on_member_report(last, 0);
        EXPECT_EQ(Messages(" at objective."), c.told);
        g->think();
        EXPECT_EQ(ends, std::vector<std::string>{c.why});
        g->eliminate();
    }
}

// A group whose centre has come within 3 of its point stops its men and
// ends its move, but not while a man still on his way is more than 10 from
// it: he would be stopped there, short of the point.
TEST_F(Decisions, TheCentreOnThePointWaitsForAManOnHisWayFarOff) {
    const struct {
        float man_x;
        bool on_his_way;
        bool ends;
    } cases[] = {
        {130, true, false},
        {152, true, true},
        {130, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.man_x) + (c.on_his_way ? " on his way" : " standing"));
        full_group* g = Group(kRifleSquad, {100, 0, 100});
        Start();
        ASSERT_EQ(March(*g, {160, 0, 100}), 1);
        Place(*g, {162, 0, 100});
        g->first_unit->position.x = c.man_x;
        if (c.on_his_way) g->first_unit->queue_action(UNIT_ACT_MOVE_AVG, -1, 3000, 0);
        for (team* t = g->first_team; t; t = t->next_in_group) t->update_centre();
        g->update_centre();
        ASSERT_LT(std::fabs(g->centre.x - 160.0f), 3.0f);
        EXPECT_EQ(g->order_finished(), c.ends);
        g->eliminate();
    }
}

// When a chain of moves ends for the group it ends for every man: none
// holds its first leg, to walk back to it once his own orders resume.
TEST_F(Decisions, AChainThatEndsEndsForEveryMan) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    Start();
    ASSERT_EQ(March(*g, {120, 0, 100}), 1);
    ASSERT_EQ(March(*g, {140, 0, 100}, true), 1);
    ASSERT_EQ(March(*g, {160, 0, 100}, true), 1);
    for (const float x : {120.0f, 140.0f, 160.0f}) {
        Place(*g, {x - 2.5f, 0, 100});
        g->think();
    }
    ASSERT_EQ(g->orders.count, 0);
    for (const soldier* u = g->first_unit; u; u = u->next_in_group) {
        EXPECT_EQ(u->orders.count, 0);
        EXPECT_EQ(u->current_kind(), OrderDefend);
    }
    for (const team* t = g->first_team; t; t = t->next_in_group) EXPECT_EQ(t->orders.count, 0);
}

// A leg's start ends the earlier legs for the men too: none still holds
// the first leg's point, which he would walk back to once he was off his
// way (shoved off his cell at the next point, say).
TEST_F(Decisions, ALegsStartEndsTheEarlierLegsForEveryMan) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    Start();
    ASSERT_EQ(March(*g, {120, 0, 100}), 1);
    ASSERT_EQ(March(*g, {140, 0, 100}, true), 1);
    ASSERT_EQ(March(*g, {160, 0, 100}, true), 1);
    Place(*g, {117.5f, 0, 100});
    g->think();
    ASSERT_EQ(g->orders.current, 1) << "the second leg started";
    for (soldier* u = g->first_unit; u; u = u->next_in_group) {
        const AIGroupOrder own = u->get_current_order();
        EXPECT_FALSE(own.kind >= OrderAssault && own.kind <= OrderCautiousMove && own.destination.x < 130.0f)
            << "unit " << u->index << " holds a move to " << own.destination.x << ", " << own.destination.z;
    }
}

// A tank immobilised gets no nearer: its move ends "no nearer" at its
// group's next step, whether it was driving (its leg ended where it
// stood), halted or under fire; one that only stopped short goes on.
TEST_F(Decisions, AnImmobilisedVehicleEndsItsMoveNoNearer) {
    static std::vector<std::string> ends;
    PlayerOrderEndTrace = [](const full_group&, const AIGroupOrder&, const char* why) { ends.push_back(why); };
    struct Case {
        const char* name;
        bool immobilised, leg_ended, engaged;
    } cases[] = {{"immobilised driving", true, true, false},
                 {"immobilised halted", true, false, false},
                 {"immobilised under fire", true, false, true},
                 {"stopped short", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool immobilised = c.immobilised;
        full_group* tank = Group(kSherman, {100, 0, 100});
        ASSERT_NE(tank->group_vehicle, nullptr);
        Start();
        SetGameClock(GetGameClock() + 100000);  // no engagement lately
        ASSERT_EQ(March(*tank, {220, 0, 100}), 1);
        ends.clear();
        Place(*tank, {140, 0, 100});
        tank->group_vehicle->immobilised = immobilised ? 1 : 0;
        if (c.leg_ended) {
            tank->first_unit->orders.arrived = Arrival::EndedShort;
            tank->orders.arrived = Arrival::Arrived;  // as its vehicle unit sets it
        }
        if (c.engaged) {
            tank->engaged = 1;
            tank->last_engagement_ms = static_cast<int32_t>(GetGameClock());
        }
        tank->think();
        if (immobilised) {
            EXPECT_EQ(ends, std::vector<std::string>{"no nearer"});
            EXPECT_EQ(tank->current_order_kind(), OrderDefend);
        } else {
            EXPECT_TRUE(ends.empty());
            EXPECT_EQ(tank->current_order_kind(), OrderMarch);
        }
        tank->eliminate();
    }
}

// A gun or vehicle stopped short goes on from where it stands; stopped
// short again, it goes on once more only where that start brought it
// nearer the point. Along a bank it cannot leave, its move ends "no
// nearer" whatever its mode.
TEST_F(Decisions, AVehicleStoppedShortNoNearerThanItsLastStartEndsItsMove) {
    static std::vector<std::string> ends;
    PlayerOrderEndTrace = [](const full_group&, const AIGroupOrder&, const char* why) { ends.push_back(why); };
    struct Case {
        const char* name;
        Vec3 second_stop;
        bool goes_on;
    } cases[] = {{"along the bank", {140, 0, 112}, false},
                 {"back where it stood", {140, 0, 100}, false},
                 {"4 nearer", {144, 0, 100}, false},
                 {"20 nearer", {160, 0, 100}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        full_group* tank = Group(kSherman, {100, 0, 100});
        ASSERT_NE(tank->group_vehicle, nullptr);
        Start();
        SetGameClock(GetGameClock() + 100000);  // no engagement lately
        ASSERT_EQ(March(*tank, {220, 0, 100}), 1);
        const auto stop_short = [&](const Vec3& at) {
            Place(*tank, at);
            tank->first_unit->orders.arrived = Arrival::EndedShort;
            tank->orders.arrived = Arrival::Arrived;  // as its vehicle unit sets it
        };
        ends.clear();
        stop_short({140, 0, 100});
        tank->think();
        ASSERT_TRUE(ends.empty()) << "its first stop goes on";
        ASSERT_EQ(tank->current_order_kind(), OrderMarch);
        stop_short(c.second_stop);
        tank->think();
        if (c.goes_on) {
            EXPECT_TRUE(ends.empty());
            EXPECT_EQ(tank->current_order_kind(), OrderMarch);
        } else {
            EXPECT_EQ(ends, std::vector<std::string>{"no nearer"});
            EXPECT_EQ(tank->current_order_kind(), OrderDefend);
        }
        tank->eliminate();
    }
}

// A march whose men all stopped short of its point goes on from where they
// stand; stopped again there, it goes on once more only while its group
// was engaged within the last 30 s, and otherwise ends and the group
// defends.
TEST_F(Decisions, AMarchThatGotNowhereGoesOnOnlyAfterARecentEngagement) {
    full_group* g = Group(kRifleSquad, {50, 0, 10});
    Start();
    SetGameClock(GetGameClock() + 100000);
    ASSERT_EQ(March(*g, {50, 0, 90}), 1);
    // Halted short, as by a path that went no farther.
    const auto stop_all = [&] {
        for (soldier* u = g->first_unit; u; u = u->next_in_group) u->orders.arrived = Arrival::Arrived;
        g->first_unit->orders.arrived = Arrival::EndedShort;
    };
    Place(*g, {50, 0, 30});
    stop_all();
    moves.clear();
    g->think();
    ASSERT_EQ(g->orders.count, 1) << "it got 20 units on its way";
    ASSERT_EQ(moves.size(), 12u);

    struct Case {
        int32_t engaged_ago_ms;
        bool goes_on;
    } cases[] = {{10000, true}, {29000, true}, {31000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engaged_ago_ms);
        g->last_engagement_ms = static_cast<int32_t>(GetGameClock()) - c.engaged_ago_ms;
        stop_all();
        moves.clear();
        g->think();
        if (c.goes_on) {
            EXPECT_EQ(g->orders.count, 1);
            EXPECT_EQ(g->current_order_kind(), 1);
            ASSERT_EQ(moves.size(), 12u);
            for (const SentMove& m : moves) EXPECT_NEAR(m.point.z, 90.0f, 2.0f);
        } else {
            EXPECT_EQ(g->orders.count, 0);
            EXPECT_EQ(g->current_order_kind(), 3);
        }
    }
}

// A routed group's run is judged by where it runs to: its men stopped short
// of it, one step later, it neither takes another run nor halts.
TEST_F(Decisions, ARunOfTheGroupsOwnGoesOnToItsPoint) {
    full_group* g = Group(kRifleSquad, {100, 0, 100});
    g->orders.morale.state = 3;
    g->orders.replan = 1;
    g->orders.morale.check_interval = 15000;
    g->orders.morale.check_watch.Start();
    Start();
    g->think();
    ASSERT_EQ(g->orders.own_order.kind, 0);
    const Vec3 to = g->orders.own_order.destination;
    EXPECT_FLOAT_EQ(to.z, 80.0f);
    Place(*g, {100, 0, 99});
    moves.clear();
    for (soldier* u = g->first_unit; u; u = u->next_in_group) u->turn_heading = 2.0f, u->facing = 1.0f;
    g->think();
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(g->first_unit->turn_heading, 2.0f) << "the men go on";
    EXPECT_FLOAT_EQ(g->orders.own_order.destination.z, to.z);
}

}  // namespace
