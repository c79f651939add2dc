// Order records, order lists, the morale record's transitions and a unit's
// effective order.
#include "simulation/orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/stopwatch.h"
#include "simulation/soldier.h"
#include "three_groups.h"

namespace {

// Runs order records and lists through their setters, adds, clears and queries, then compares
// complete records so that a stale field shows up as a failure. Small builders make the expected
// record and the helpers compare it field by field, with a text naming the case that failed. The
// tests of adds and refusals run in order on one object, so each step starts from what the last
// one left. Tests that move the game clock put it back to 0 at their end. The later tests use the
// ThreeGroups fixture, because morale targets and a unit's effective order need groups and units.
constexpr Vec3 kUnset = {-1.0f, -1.0f, -1.0f};

// What a slot must hold, written out field by field.
struct Expected {
    int kind;
    int value;
    Vec3 point;  // both points
    // Each of these is -1 when the order has no use for it, which is also what an empty record
    // holds.
    int facing, range, arc, target;
};

// Serves orders to fire at a point as well as moves, since both leave the same shape: the given
// point in both points and -1 in the last four fields.
Expected Move(int kind, int value, Vec3 p) { return {kind, value, p, -1, -1, -1, -1}; }
// The parameters f, r and a fill facing, range and arc. Both points stay unset because a defend
// order carries no location.
Expected Defend(int kind, int value, int f, int r, int a) { return {kind, value, kUnset, f, r, a, -1}; }
Expected AtGroup(int kind, int value, int target) { return {kind, value, kUnset, -1, -1, -1, target}; }

// Exact float comparison is right here, because the coordinates are expected to be stored
// unchanged and never computed. The checks do not stop at the first mismatch, so every wrong
// coordinate is reported.
void ExpectPoint(const Vec3& got, const Vec3& want, const std::string& where) {
    EXPECT_EQ(got.x, want.x) << where;
    EXPECT_EQ(got.y, want.y) << where;
    EXPECT_EQ(got.z, want.z) << where;
}

void ExpectOrder(const AIGroupOrder& o, const Expected& e, const std::string& where) {
    EXPECT_EQ(o.valid, 1) << where;
    EXPECT_EQ(o.kind, e.kind) << where;
    EXPECT_EQ(o.value, e.value) << where;
    ExpectPoint(o.start_point, e.point, where + " first point");
    ExpectPoint(o.destination, e.point, where + " second point");
    EXPECT_EQ(o.facing, e.facing) << where;
    EXPECT_EQ(o.range, e.range) << where;
    EXPECT_EQ(o.arc, e.arc) << where;
    EXPECT_EQ(o.target_group, e.target) << where;
}

// Emptiness is more than valid being 0: the other fields must be back at -1. Zero would not do as
// the unused mark, since 0 is a kind that SetMove accepts.
void ExpectEmpty(const AIGroupOrder& o, const std::string& where) {
    EXPECT_EQ(o.valid, 0) << where;
    for (int field : {o.kind, o.value, o.facing, o.range, o.arc, o.target_group}) EXPECT_EQ(field, -1) << where;
    ExpectPoint(o.start_point, kUnset, where + " first point");
    ExpectPoint(o.destination, kUnset, where + " second point");
}

// An empty list that follows the player's orders, whatever its morale.
void ExpectEmptyList(const AIGroupOrderList& list) {
    // Goes through all twenty slots whatever the count says, so an order left behind past the
    // count is caught.
    for (int i = 0; i < 20; ++i) ExpectEmpty(list.slots[i], "slot " + std::to_string(i));
    ExpectEmpty(list.own_order, "own order");
    EXPECT_EQ(list.count, 0);
    // No current slot is -1, because 0 would name the first slot.
    EXPECT_EQ(list.current, -1);
    EXPECT_EQ(list.follow_player_orders, 1);
    EXPECT_EQ(list.replan, 0);
    EXPECT_EQ(list.arrived, Arrival::None);
    EXPECT_EQ(list.contact, 0);
}

// The two points differ in every coordinate and neither has a -1, so a mix-up between them or with
// the unset point cannot pass unnoticed.
constexpr Vec3 kBridge = {10.0f, 2.0f, -30.0f};
constexpr Vec3 kFarm = {-4.5f, 0.0f, 7.25f};

}  // namespace

TEST(AIGroupOrder, EachSetterAcceptsOnlyItsKinds) {
    struct Setter {
        const char* name;
        std::function<bool(AIGroupOrder&, int)> set;
        // Every kind tried that is not listed here must be refused. The lists overlap: kind 6 can
        // be aimed at a point or at a group, while 7 takes only a group and 8 only a point.
        std::vector<int> accepted;
    };
    const Setter setters[] = {
        {"SetMove", [](AIGroupOrder& o, int k) { return o.SetMove(k, 7, kBridge); }, {0, 1, 2}},
        {"SetPointFire", [](AIGroupOrder& o, int k) { return o.SetPointFire(k, 7, kBridge); }, {6, 8}},
        {"SetGroupFire", [](AIGroupOrder& o, int k) { return o.SetGroupFire(k, 7, 12); }, {6, 7}},
        {"SetDefend", [](AIGroupOrder& o, int k) { return o.SetDefend(k, 7, 270, 50, 90); }, {3, 4, 5}},
    };
    for (const Setter& s : setters) {
        // The setters accept kinds 0 to 8 between them, so -1 and 9 try one value beyond each end.
        for (int kind = -1; kind <= 9; ++kind) {
            const std::string where = std::string(s.name) + " kind " + std::to_string(kind);
            AIGroupOrder order;
            order.SetDefend(3, 99, 1, 2, 3);  // a refused kind must not leave this behind
            const bool accepted = std::find(s.accepted.begin(), s.accepted.end(), kind) != s.accepted.end();
            EXPECT_EQ(s.set(order, kind), accepted) << where;
            if (!accepted) {
                // A refused setter empties the record instead of keeping the earlier defend order,
                // so callers cannot count on the old order surviving a failed set.
                ExpectEmpty(order, where);
                continue;
            }
            EXPECT_EQ(order.valid, 1) << where;
            EXPECT_EQ(order.kind, kind) << where;
            EXPECT_EQ(order.value, 7) << where;
        }
    }

    // One record goes through all the setters in turn, so each must also reset what the one before
    // filled in. After the group order with target 9, for example, the defend order must show
    // target -1 again.
    AIGroupOrder order;
    ExpectEmpty(order, "constructed");
    order.SetMove(1, 40, kBridge);
    ExpectOrder(order, Move(1, 40, kBridge), "move");
    order.SetPointFire(6, 41, kFarm);
    ExpectOrder(order, Move(6, 41, kFarm), "smoke at a point");
    order.SetGroupFire(6, 42, 9);
    ExpectOrder(order, AtGroup(6, 42, 9), "smoke at a group");
    order.SetDefend(5, 43, 135, 25, 90);
    ExpectOrder(order, Defend(5, 43, 135, 25, 90), "hide");
    order.Clear();
    ExpectEmpty(order, "cleared");
}

TEST(AIGroupOrderList, ConstructedEmptyAndFollowingThePlayer) {
    AIGroupOrderList list;
    ExpectEmptyList(list);
    // Checked apart because ExpectEmptyList deliberately leaves morale out.
    EXPECT_EQ(list.morale.state, 0);
    EXPECT_EQ(list.morale.previous_state, -1);
    EXPECT_EQ(list.morale.check_interval, 0);
    EXPECT_EQ(list.morale.target_group, -1);
}

TEST(AIGroupOrderList, AddsReplaceAppendAndRefuse) {
    struct Step {
        const char* what;
        // The mark for leaving it alone is -2 because -1 is a real value of current, the one an
        // empty list has.
        int current_before;  // set before the add; -2 leaves it
        std::function<bool(AIGroupOrderList&)> add;
        bool stored;
        int count;
        int current;
        std::vector<Expected> slots;  // the filled slots; every other slot is empty
    };
    const Expected march = Move(1, 10, kBridge);
    const Expected defend = Defend(3, 11, 90, 40, 90);
    const Expected attack = Move(8, 12, kFarm);
    const Expected smoke = AtGroup(6, 13, 4);
    const Expected assault = Move(0, 20, kFarm);
    // Twenty is the capacity of the list, so this is the full list that the refused twenty-first
    // orders must leave untouched.
    std::vector<Expected> full(20, Move(2, 30, kBridge));
    const std::vector<Step> steps = {
        {"replace into an empty list", -2,
         [](AIGroupOrderList& l) { return l.AddMove(false, 1, 10, kBridge); }, true, 1, 0, {march}},
        {"append a defend", -2,
         [](AIGroupOrderList& l) { return l.AddDefend(true, 3, 11, 90, 40, 90); }, true, 2, 0, {march, defend}},
        {"append an attack on a location", -2,
         [](AIGroupOrderList& l) { return l.AddPointFire(true, 8, 12, kFarm); }, true, 3, 0,
         {march, defend, attack}},
        {"appending while further on starts again at slot 0", 2,
         [](AIGroupOrderList& l) { return l.AddGroupFire(true, 6, 13, 4); }, true, 4, 0,
         {march, defend, attack, smoke}},
        {"a refused appended kind stores nothing but resets current", 3,
         [](AIGroupOrderList& l) { return l.AddMove(true, 3, 14, kFarm); }, false, 4, 0,
         {march, defend, attack, smoke}},
        {"a refused group attack kind", -2,
         [](AIGroupOrderList& l) { return l.AddGroupFire(true, 8, 15, 4); }, false, 4, 0,
         {march, defend, attack, smoke}},
        {"replacing with a refused kind empties the list", 1,
         [](AIGroupOrderList& l) { return l.AddDefend(false, 0, 16, 0, 10, 90); }, false, 0, 0, {}},
        {"replace after the refusal", -2,
         [](AIGroupOrderList& l) { return l.AddMove(false, 0, 20, kFarm); }, true, 1, 0, {assault}},
        {"fill to twenty", -2,
         [](AIGroupOrderList& l) {
             // The first add replaces and the nineteen in the loop append, which makes twenty. The
             // call stands to the left of && so that it still runs after an earlier add has
             // failed.
             bool all = l.AddMove(false, 2, 30, kBridge);
             for (int i = 1; i < 20; ++i) all = l.AddMove(true, 2, 30, kBridge) && all;
             return all;
         },
         true, 20, 0, full},
        {"a twenty-first order changes nothing", 7,
         [](AIGroupOrderList& l) { return l.AddDefend(true, 4, 31, 180, 50, 90); }, false, 20, 7, full},
        {"a twenty-first refused kind changes nothing either", 5,
         [](AIGroupOrderList& l) { return l.AddMove(true, 5, 32, kFarm); }, false, 20, 5, full},
        {"replacing a full list", 9,
         [](AIGroupOrderList& l) { return l.AddPointFire(false, 8, 12, kFarm); }, true, 1, 0, {attack}},
    };

    AIGroupOrderList list;
    for (const Step& step : steps) {
        if (step.current_before != -2) list.current = step.current_before;
        EXPECT_EQ(step.add(list), step.stored) << step.what;
        EXPECT_EQ(list.count, step.count) << step.what;
        // A refused kind still moves current to 0 while there is room, as when 3 becomes 0 with
        // four orders stored. A full list refuses before touching anything, so current stays at 7
        // or 5. A refused replacement leaves count 0 but current 0, not the -1 of a new list.
        EXPECT_EQ(list.current, step.current) << step.what;
        for (int i = 0; i < 20; ++i) {
            const std::string where = std::string(step.what) + ", slot " + std::to_string(i);
            if (i < static_cast<int>(step.slots.size()))
                ExpectOrder(list.slots[i], step.slots[i], where);
            else
                ExpectEmpty(list.slots[i], where);
        }
        // The adds leave the flags and the own order alone.
        EXPECT_EQ(list.follow_player_orders, 1) << step.what;
        ExpectEmpty(list.own_order, step.what);
    }
}

TEST(AIGroupOrderList, ReplacingKeepsFlagsOwnOrderAndMorale) {
    AIGroupOrderList list;
    list.AddMove(false, 1, 10, kBridge);
    // These values all differ from those of a new list, so a replacement that reset any of them
    // would fail below. That is the difference between replacing and Clear.
    list.follow_player_orders = 0;
    list.replan = list.contact = 1;
    list.arrived = Arrival::Arrived;
    list.own_order.SetDefend(4, 5, 0, 50, 90);
    list.morale.state = 2;
    list.AddDefend(false, 3, 11, 90, 40, 90);
    EXPECT_EQ(list.follow_player_orders, 0);
    EXPECT_EQ(list.replan + list.contact, 2);
    EXPECT_EQ(list.arrived, Arrival::Arrived);
    ExpectOrder(list.own_order, Defend(4, 5, 0, 50, 90), "own order");
    EXPECT_EQ(list.morale.state, 2);
}

TEST(AIGroupOrderList, ClearKeepsMoraleAndFollowsThePlayerAgain) {
    // The list's stopwatch starts at 1000 when the list is made. With the clock at 4000 it must
    // read 3000 after Clear, where a restarted one would read 0.
    SetGameClock(1000);
    AIGroupOrderList list;
    list.AddMove(false, 1, 10, kBridge);
    list.AddGroupFire(true, 7, 11, 3);
    list.current = 1;
    list.follow_player_orders = 0;
    list.replan = list.contact = 1;
    list.arrived = Arrival::Arrived;
    list.own_order.SetMove(2, 12, kFarm);
    list.morale.state = 3;
    list.morale.previous_state = 1;
    list.morale.check_interval = 15000;
    list.morale.target_group = 2;
    SetGameClock(4000);

    list.Clear();
    ExpectEmptyList(list);
    EXPECT_EQ(list.morale.state, 3);
    EXPECT_EQ(list.morale.previous_state, 1);
    EXPECT_EQ(list.morale.check_interval, 15000);
    EXPECT_EQ(list.morale.target_group, 2);
    EXPECT_EQ(list.morale.check_watch.GetElapsed(), 3000u);  // not restarted
    // The clock outlives the test, so it goes back to 0 for the tests that follow.
    SetGameClock(0);
}

TEST(AIGroupOrderList, SlotQueries) {
    // Three orders stored, then the count lowered by hand, so that slot 2
    // holds an order past the count: the queries by count and the one by
    // the twenty slots part ways there.
    AIGroupOrderList list;
    list.AddMove(false, 1, 10, kBridge);
    list.AddDefend(true, 4, 11, 45, 50, 90);
    list.AddPointFire(true, 8, 12, kFarm);
    list.count = 2;

    struct Case {
        int index;
        bool valid_slot;
        bool current_valid;  // with current = index
        int slot_kind;
        int copy_of;  // GetSlot(index) is a copy of this slot
    };
    // Index 2 is where the rules differ. IsValidSlot refuses it because the count is 2, yet
    // IsCurrentValid accepts it because the slot holds a valid order. SlotKind answers 3, the
    // defend kind, for whatever IsValidSlot refuses, so it does not give the stored 8.
    const Case cases[] = {
        {-1, false, false, 3, 0}, {0, true, true, 1, 0},   {1, true, true, 4, 1},
        {2, false, true, 3, 0},   {3, false, false, 3, 0}, {19, false, false, 3, 0},
        {20, false, false, 3, 0},
    };
    for (const Case& c : cases) {
        const std::string where = "index " + std::to_string(c.index);
        list.current = c.index;
        EXPECT_EQ(list.IsValidSlot(c.index), c.valid_slot) << where;
        EXPECT_EQ(list.IsCurrentValid(), c.current_valid) << where;
        EXPECT_EQ(list.SlotKind(c.index), c.slot_kind) << where;
        // A refused index yields a copy of slot 0, not an empty record.
        EXPECT_EQ(list.GetSlot(c.index).kind, list.slots[c.copy_of].kind) << where;
        EXPECT_EQ(list.GetSlot(c.index).value, list.slots[c.copy_of].value) << where;
        // GetCurrent goes by the count as GetSlot does, even where IsCurrentValid says true: with
        // current 2 it gives value 10 from slot 0, not the stored 12.
        EXPECT_EQ(list.GetCurrent().value, list.slots[c.copy_of].value) << where;
    }

    // A copy: changing it leaves the slot alone.
    AIGroupOrder copy = list.GetSlot(0);
    copy.kind = 8;
    EXPECT_EQ(list.slots[0].kind, 1);

    // A cleared slot inside the count reads as defend too.
    list.slots[1].Clear();
    EXPECT_EQ(list.SlotKind(1), 3);
    // Slot 1 is still below the count of 2, so this shows that the slot's own valid flag is tested
    // as well.
    EXPECT_FALSE(list.IsValidSlot(1));

    AIGroupOrderList empty;
    EXPECT_EQ(empty.SlotKind(0), 3);
    EXPECT_FALSE(empty.IsCurrentValid());
    // The fallback to slot 0 applies here too, but slot 0 is itself empty, so callers can receive
    // a record with valid 0.
    ExpectEmpty(empty.GetSlot(5), "empty list, slot 5");
    ExpectEmpty(empty.GetCurrent(), "empty list, current");

    list.own_order.SetDefend(5, 77, 10, 25, 90);
    ExpectOrder(list.GetOwnOrder(), Defend(5, 77, 10, 25, 90), "own order");
}

TEST(MoraleRecord, TransitionTable) {
    // Row: from; the states that may follow, as digits.
    const std::pair<int, std::string> table[] = {
        {-1, ""}, {0, "12345"}, {1, "02345"}, {2, "015"}, {3, "45"}, {4, "5"}, {5, ""}, {6, ""},
    };
    // No state may change to itself, and 5 has no way out. State 2 can go back to 0 or 1, while 3
    // can only go on to 4 or 5.
    for (const auto& [from, allowed] : table) {
        MoraleRecord morale;
        morale.state = from;
        for (int to = -1; to <= 6; ++to) {
            // Turns the target state into its digit and looks for it in the row: from 2, with
            // "015", state 1 is allowed and 3 is not. The test for to >= 0 keeps -1 from being
            // turned into a character that is no digit.
            const bool want = to >= 0 && allowed.find(static_cast<char>('0' + to)) != std::string::npos;
            EXPECT_EQ(morale.CanChangeTo(to), want) << from << " -> " << to;
        }
    }
}

// Both records are made at 5000 and read at 5300, giving 300. A watch that counted from clock zero
// would read 5300.
TEST(MoraleRecord, StopwatchStartsWhenMade) {
    SetGameClock(5000);
    MoraleRecord morale;
    AIGroupOrderList list;
    SetGameClock(5300);
    EXPECT_EQ(morale.check_watch.GetElapsed(), 300u);
    EXPECT_EQ(list.morale.check_watch.GetElapsed(), 300u);
    SetGameClock(0);
}

TEST_F(ThreeGroups, MoraleTargetGroupWithinTheGroupCount) {
    MoraleRecord morale;
    const struct {
        int target;
        bool has;
    } cases[] = {{-1, false}, {0, true}, {2, true}, {3, false}, {279, false}, {280, false}};
    for (const auto& c : cases) {
        morale.target_group = c.target;
        EXPECT_EQ(morale.HasTargetGroup(), c.has) << c.target;
        // The table is indexed only when a target is expected, so -1 and the numbers past the
        // groups never reach it.
        EXPECT_EQ(morale.GetTargetGroup(), c.has ? group_table[c.target] : nullptr) << c.target;
    }

    morale.target_group = 1;
    // Target 1 was accepted while the battle ran and is not changed here, so the answer must come
    // from the state of the groups at the time of the query.
    EndBattle();
    EXPECT_FALSE(morale.HasTargetGroup());
    EXPECT_EQ(morale.GetTargetGroup(), nullptr);
}

TEST_F(ThreeGroups, UnitFollowsThePlayersSlotOrItsOwnOrder) {
    soldier& unit = *Unit(3);
    // The values 10 to 13 differ, so the value alone tells which record the unit's order came
    // from.
    unit.orders.AddMove(false, 1, 10, kBridge);
    unit.orders.AddDefend(true, 3, 11, 90, 40, 90);
    unit.orders.AddGroupFire(true, 7, 12, 2);
    unit.orders.count = 2;  // slot 2 lies past the count but inside the twenty
    unit.orders.own_order.SetDefend(5, 13, 180, 25, 90);

    const struct {
        int follow;
        int current;
        int want_value;  // 13: the own order
    } cases[] = {
        {1, 0, 10}, {1, 1, 11}, {1, 2, 12}, {1, 3, 13}, {1, -1, 13}, {1, 20, 13}, {0, 0, 13}, {0, 1, 13},
    };
    for (const auto& c : cases) {
        unit.orders.follow_player_orders = c.follow;
        unit.orders.current = c.current;
        // Slot 2 is followed despite lying past the count, giving 12, unlike GetCurrent, which
        // would fall back to slot 0. An empty slot such as 3, or a current of -1 or 20, gives the
        // unit's own order, 13. With follow 0 the own order wins even when current names a good
        // slot.
        EXPECT_EQ(unit.get_current_order().value, c.want_value) << "follow " << c.follow << " current " << c.current;
    }

    unit.orders.follow_player_orders = 1;
    unit.orders.current = 1;
    // Compares the whole record, since the cases above looked only at the value.
    ExpectOrder(unit.get_current_order(), Defend(3, 11, 90, 40, 90), "current slot");
}
