// Order dispatch: order events become order records in the selected groups,
// their teams and their active units, keeping the formation; refusals,
// deployment, support orders and the sender check of a two-player game.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dispatch_fixture.h"
#include "simulation/net_turns.h"

namespace {

void ExpectPoint(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

class Dispatch : public DispatchFixture {
protected:
    uint8_t Move(const QV_AI::SelectList& s, int mode, bool append, const Vec3& to, int player = 0) {
        return Execute(new QV_Net::OrderMove(player, s, mode, append ? 1 : 0, to));
    }
    uint8_t Defend(const QV_AI::SelectList& s, int mode, const Vec3& at) {
        return Execute(new QV_Net::OrderDefend(0, s, mode, 0, at));
    }
};

TEST_F(Dispatch, MarchKeepsTheFormationAndClampsEachGroupAtTheEdge) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    full_group* b = Group(kRifleSquad, {110, 0, 100});
    full_group* c = Group(kRifleSquad, {100, 0, 120});
    full_group* edge = Group(kRifleSquad, {200, 0, 100});
    Start();
    EXPECT_EQ(Move(Select({a, b, c, edge}), 1, false, {200, 0, 200}), 1);

    struct Case {
        full_group* g;
        Vec3 target;
        Vec3 offset;  // what each team and man is moved by
    };
    // The last cell of a 100-cell map starts at 99 x 2.5 = 247.5.
    const Case cases[] = {{a, {200, 0, 200}, {100, 0, 100}},
                          {b, {210, 0, 200}, {100, 0, 100}},
                          {c, {200, 0, 220}, {100, 0, 100}},
                          {edge, {247.5f, 0, 200}, {47.5f, 0, 100}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.g->index);
        ASSERT_EQ(k.g->orders.count, 1);
        const AIGroupOrder& order = k.g->orders.slots[0];
        EXPECT_EQ(order.kind, 1);
        EXPECT_EQ(order.value, 7);
        ExpectPoint(order.destination, k.target, "group");
        EXPECT_EQ(k.g->orders.follow_player_orders, 1);
        for (const team* t = k.g->first_team; t; t = t->next_in_group) {
            ASSERT_EQ(t->orders.count, 1);
            ExpectPoint(t->orders.slots[0].destination, t->centre + k.offset, "team");
        }
        for (const soldier* u = k.g->first_unit; u; u = u->next_in_group) {
            ASSERT_EQ(u->orders.count, 1);
            EXPECT_EQ(u->orders.slots[0].value, 7);
            ExpectPoint(u->orders.slots[0].destination, u->position + k.offset, "unit");
        }
    }
    // The new order started: each group's three teams leave 2000 ms apart,
    // every man within the move formation of his team's point.
    int first_of_team[3] = {};
    for (const SentMove& m : moves) {
        EXPECT_EQ(m.pace, 1);
        for (int k = 0; k < 3; ++k) first_of_team[k] += m.delay == 501 + 2000 * k;
        if (m.unit->group != a->index) continue;
        EXPECT_LE(std::fabs(m.point.x - 200), 2.0f);
        EXPECT_LE(std::fabs(m.point.z - 200), 3.0f);
    }
    EXPECT_EQ(first_of_team[0], 4);
    EXPECT_EQ(first_of_team[1], 4);
    EXPECT_EQ(first_of_team[2], 4);
}

TEST_F(Dispatch, AppendedWaypointsFollowEachGroupsOwnLastMove) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    full_group* b = Group(kRifleSquad, {110, 0, 100});
    full_group* c = Group(kRifleSquad, {100, 0, 120});
    Start();
    ASSERT_EQ(Move(Select({a, b}), 1, false, {150, 0, 150}), 1);
    moves.clear();
    // Offset (20, 0, 10) from the primary's last point (150, 150).
    EXPECT_EQ(Move(Select({a, b, c}), 2, true, {170, 0, 160}), 1);

    ASSERT_EQ(a->orders.count, 2);
    ExpectPoint(a->orders.slots[1].start_point, {170, 0, 160}, "a");
    ASSERT_EQ(b->orders.count, 2);
    ExpectPoint(b->orders.slots[1].start_point, {180, 0, 160}, "b");
    // No move of its own: from its centre.
    ASSERT_EQ(c->orders.count, 1);
    ExpectPoint(c->orders.slots[0].start_point, {120, 0, 130}, "c");
    EXPECT_EQ(a->orders.slots[1].kind, 2);
    EXPECT_EQ(a->orders.current, 0);
    // A man's waypoint follows where his own last move sends him, not where
    // he stood when it started.
    const soldier* man = b->first_unit;
    ExpectPoint(man->orders.slots[1].destination, man->orders.slots[0].destination + Vec3{20, 0, 10}, "man");
    // An appended order does not restart the group.
    for (const SentMove& m : moves) EXPECT_NE(m.unit->group, a->index);
}

// The group whose list refuses the 21st falls back to its own orders, and
// the trace is told its player's orders ended, once.
TEST_F(Dispatch, TheTwentyFirstOrderFailsForThatGroupOnly) {
    static std::vector<std::pair<int, std::string>> ends;
    ends.clear();
    PlayerOrderEndTrace = [](const full_group& g, const AIGroupOrder&, const char* why) {
        ends.emplace_back(g.index, why);
    };
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    full_group* b = Group(kRifleSquad, {110, 0, 100});
    Start();
    ASSERT_EQ(Move(Select({a}), 1, false, {101, 0, 100}), 1);
    for (int k = 1; k < 20; ++k) ASSERT_EQ(Move(Select({a}), 1, true, {101.0f + k, 0, 100}), 1) << k;
    ASSERT_EQ(a->orders.count, 20);
    ASSERT_EQ(Move(Select({b}), 1, false, {111, 0, 100}), 1);

    ends.clear();
    EXPECT_EQ(Move(Select({a, b}), 1, true, {130, 0, 100}), 0);
    EXPECT_EQ(ends, (std::vector<std::pair<int, std::string>>{{a->index, "refused"}}));
    PlayerOrderEndTrace = nullptr;
    EXPECT_EQ(a->orders.count, 20);
    EXPECT_EQ(a->orders.follow_player_orders, 0);
    for (const soldier* u = a->first_unit; u; u = u->next_in_group) EXPECT_EQ(u->orders.follow_player_orders, 0);
    EXPECT_EQ(b->orders.count, 2);
    EXPECT_EQ(b->orders.follow_player_orders, 1);
}

TEST_F(Dispatch, DefendModesGiveKindRangeFacingAndSpreadTheMen) {
    struct Case {
        int mode, kind, range;
    } cases[] = {{0, 3, 80}, {1, 4, 50}, {2, 5, 25}, {7, 3, 80}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        full_group* a = Group(kRifleSquad, {100, 0, 100});
        full_group* b = Group(kMgSection, {100, 0, 130});
        // A thirteenth man joins the squad's first team.
        a->first_team->add_unit(battle->new_unit(a->first_unit->facts.unit_code, false), true, nullptr);
        Place(*a, {100, 0, 100});
        EXPECT_EQ(Defend(Select({a, b}), k.mode, {180, 0, 100}), 1);
        for (const full_group* g : {a, b}) {
            ASSERT_EQ(g->orders.count, 1);
            const AIGroupOrder& o = g->orders.slots[0];
            EXPECT_EQ(o.kind, k.kind);
            EXPECT_EQ(o.range, k.range);
            EXPECT_EQ(o.facing, 90);
            EXPECT_EQ(o.arc, 90);
            EXPECT_EQ(o.value, 7);
            for (const team* t = g->first_team; t; t = t->next_in_group) EXPECT_EQ(t->orders.slots[0].facing, 90);
        }
        const int want[13] = {90, 45, 135, 75, 105, 30, 150, 90, 60, 120, 75, 105, 90};
        int i = 0;
        for (const soldier* u = a->first_unit; u; u = u->next_in_group, ++i) {
            ASSERT_LT(i, 13);
            EXPECT_EQ(u->orders.slots[0].facing, want[i]) << i;
        }
        EXPECT_EQ(i, 13);
        EXPECT_EQ(Messages(" defending."), 2);
        battle->delete_group(a->index);
        battle->delete_group(b->index);
    }
}

TEST_F(Dispatch, RefusedOrdersChangeNothing) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    full_group* own = Group(kMgSection, {120, 0, 100});
    full_group* enemy = Group(kSchuetzen, {100, 0, 200}, 1, 1);
    Start();
    ASSERT_EQ(Move(Select({a}), 1, false, {110, 0, 110}), 1);
    const AIGroupOrder before = a->orders.slots[0];

    struct Case {
        const char* what;
        std::function<uint8_t()> run;
    };
    const Case cases[] = {
        {"attack a group of the own side",
         [&] { return Execute(new QV_Net::OrderAttackGroup(0, Select({a}), 0, 0, own->index)); }},
        {"attack a group outside the table",
         [&] { return Execute(new QV_Net::OrderAttackGroup(0, Select({a}), 0, 0, MaxGroups)); }},
        {"move of mode 4", [&] { return Move(Select({a}), 4, false, {50, 0, 50}); }},
        {"move of mode -1", [&] { return Move(Select({a}), -1, false, {50, 0, 50}); }},
        {"attack location of mode 2",
         [&] { return Execute(new QV_Net::OrderAttackLocation(0, Select({a}), 2, 0, {50, 0, 50})); }},
        {"attack group of mode 2",
         [&] { return Execute(new QV_Net::OrderAttackGroup(0, Select({a}), 2, 0, enemy->index)); }},
        {"empty selection", [&] { return Move(QV_AI::SelectList(), 1, false, {50, 0, 50}); }},
        {"primary group outside the count", [&] { return Move(QV_AI::SelectList(MaxGroups - 1), 1, false, {50, 0, 50}); }},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.run(), 0) << k.what;
        ASSERT_EQ(a->orders.count, 1) << k.what;
        EXPECT_EQ(a->orders.slots[0].kind, before.kind) << k.what;
        ExpectPoint(a->orders.slots[0].start_point, before.start_point, k.what);
    }
    // Once the battle has ended every order is refused.
    battle->stop();
    EXPECT_EQ(Move(Select({a}), 0, false, {50, 0, 50}), 0);
    EXPECT_EQ(Defend(Select({a}), 0, {50, 0, 50}), 0);
    EXPECT_EQ(a->orders.slots[0].kind, before.kind);
    EXPECT_EQ(Execute(new QV_Net::OrderSupport(0, 0, 0, {50, 0, 50})), 0);
}

TEST_F(Dispatch, SupportOrdersGoToTheBattleOnlyOnceItHasStarted) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    for (int kind : {0, 1, 2, 3}) EXPECT_EQ(Execute(new QV_Net::OrderSupport(0, kind, 0, {50, 0, 50})), 1) << kind;
    EXPECT_EQ(a->orders.count, 0);
    Start();
    // No support is held yet, so none is accepted; an unknown kind never is.
    for (int kind : {0, 1, 2, 3}) EXPECT_EQ(Execute(new QV_Net::OrderSupport(0, kind, 0, {50, 0, 50})), 0) << kind;
}

TEST_F(Dispatch, DeploymentPlacesTheTeamsBeforeTheStartOnly) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    full_group* b = Group(kMgSection, {110, 0, 100});
    EXPECT_EQ(Move(Select({a, b}), 3, false, {60, 0, 80}), 1);
    // Formed up at once around the new points: the first man of each team on it.
    for (const auto& [g, at] : {std::pair{a, Vec3{60, 0, 80}}, std::pair{b, Vec3{70, 0, 80}}}) {
        ExpectPoint(g->destination, at, "destination");
        for (const team* t = g->first_team; t; t = t->next_in_group) {
            ExpectPoint(t->first_member->position, at, "first man");
            ExpectPoint(t->first_member->next_in_team->position, at + Vec3{3.5f, 0, 3.5f}, "second man");
        }
        EXPECT_EQ(g->orders.count, 0);
        EXPECT_EQ(g->orders.own_order.kind, 3);
        EXPECT_EQ(g->orders.own_order.range, 150);
    }
    Start();
    EXPECT_EQ(Move(Select({a, b}), 3, false, {200, 0, 200}), 0);
    ExpectPoint(a->destination, {60, 0, 80}, "after the start");
    ExpectPoint(b->destination, {70, 0, 80}, "after the start");
}

TEST_F(Dispatch, AttackOrdersNeedTheirPermission) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    full_group* enemy = Group(kSchuetzen, {100, 0, 200}, 1, 1);
    Start();
    EXPECT_EQ(Execute(new QV_Net::OrderAttackGroup(0, Select({a}), 0, 0, enemy->index)), 1);
    ASSERT_EQ(a->orders.count, 1);
    EXPECT_EQ(a->orders.slots[0].kind, 7);
    EXPECT_EQ(a->orders.slots[0].target_group, enemy->index);
    EXPECT_EQ(a->first_unit->orders.slots[0].target_group, enemy->index);

    // Smoke at a group is aimed at its centre, clamped into the map.
    Place(*enemy, {300, 0, 200});
    a->may_smoke = 1;
    EXPECT_EQ(Execute(new QV_Net::OrderAttackGroup(0, Select({a}), 1, 0, enemy->index)), 1);
    EXPECT_EQ(a->orders.slots[0].kind, 6);
    ExpectPoint(a->orders.slots[0].start_point, {247.5f, 0, 200}, "smoke");

    a->may_attack = 0;
    EXPECT_EQ(Execute(new QV_Net::OrderAttackLocation(0, Select({a}), 0, 0, {120, 0, 120})), 0);
    EXPECT_EQ(a->orders.slots[0].kind, 6);
    a->may_attack = 1;
    // The order keeps the low 32 bits of the event's turn.
    EXPECT_EQ(Execute(new QV_Net::OrderAttackLocation(0, Select({a}), 0, 0, {120, 0, 120}), (int64_t{5} << 32) | 11), 1);
    EXPECT_EQ(a->orders.slots[0].kind, 8);
    EXPECT_EQ(a->orders.slots[0].value, 11);
    EXPECT_EQ(a->first_unit->orders.slots[0].value, 11);
}

TEST_F(Dispatch, APeerOrdersOnlyItsOwnGroups) {
    full_group* mine = Group(kRifleSquad, {100, 0, 100}, 0, 0);
    full_group* theirs = Group(kSchuetzen, {100, 0, 200}, 1, 1);
    Start();
    steps_.network = true;
    // Player 1 names player 0's group beside its own.
    EXPECT_EQ(Move(Select({theirs, mine}), 1, false, {150, 0, 150}, 1), 1);
    EXPECT_EQ(mine->orders.count, 0);
    EXPECT_EQ(theirs->orders.count, 1);
    // With player 0's group as primary nothing happens at all.
    EXPECT_EQ(Move(Select({mine, theirs}), 1, false, {120, 0, 150}, 1), 0);
    EXPECT_EQ(mine->orders.count, 0);
    ExpectPoint(theirs->orders.slots[0].start_point, {150, 0, 150}, "unchanged");

    // In single play the computer player orders with its side in the player
    // field, which is not checked.
    steps_.network = false;
    EXPECT_EQ(Move(Select({mine}), 1, false, {120, 0, 150}, 1), 1);
    EXPECT_EQ(mine->orders.count, 1);
}

TEST_F(Dispatch, AShakenGroupStoresTheOrderButKeepsToItsOwn) {
    full_group* a = Group(kRifleSquad, {100, 0, 100});
    a->orders.morale.state = 1;
    Start();
    EXPECT_EQ(Move(Select({a}), 1, false, {150, 0, 100}), 1);
    EXPECT_EQ(a->orders.count, 1);
    EXPECT_EQ(a->orders.follow_player_orders, 0);
    EXPECT_EQ(a->first_unit->orders.follow_player_orders, 0);
    EXPECT_TRUE(moves.empty());
    // Once steady again the next order is followed and started at once.
    a->orders.morale.state = 0;
    EXPECT_EQ(Move(Select({a}), 1, false, {150, 0, 100}), 1);
    EXPECT_EQ(a->orders.follow_player_orders, 1);
    EXPECT_EQ(moves.size(), 12u);
}

}  // namespace

// The orders the simulation makes for itself carry the low word of the net
// manager's turn, read through the battle's lock-step steps as every other
// turn.
TEST(OrderTurn, IsTheLowWordOfTheNetTurn) {
    struct Turns : GameBattleLockStep {
        int64_t turn = 0;
        int64_t CurrentTurn() override { return turn; }
    } steps;
    SetBattleLockStep(&steps);
    steps.turn = (int64_t{5} << 32) | int64_t{0x80000003};
    EXPECT_EQ(order_current_turn(), -2147483645);
    steps.turn = 20;
    EXPECT_EQ(order_current_turn(), 20);
    SetBattleLockStep(nullptr);
    EXPECT_EQ(order_current_turn(), 0);
}
