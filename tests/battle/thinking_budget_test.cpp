// The battle's thinking step over small battles built through the battle's
// own allocators, on the real net manager's game clock; the beaten-side
// check; box selection.
#include "battle/thinking_budget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/options.h"
#include "network/net_manager.h"
#include "simulation/group_fixture.h"
#include "simulation/selection.h"

namespace {

// One report of the thinking step: which pass made it and for which slot.
struct ThinkCall {
    ThinkingPass pass;
    int32_t slot;
};
// The trace hook is a lambda without captures, so the list it fills has to be reachable without
// the fixture.
std::vector<ThinkCall>& Calls() {
    static std::vector<ThinkCall> calls;
    return calls;
}

// Three groups: a squad of side 0 (units 0-3), a squad of side 1 (units
// 4-7) and a lorry of side 0 (the lorry 8, riflemen 9-11).
class ThinkingBudget : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        // TheNetManager is used from the next line on, so this has to come first.
        QV_Net::Init();
        TheNetManager->SetBattleClockRunning(true);
        Calls().clear();
        ThinkingTrace = [](ThinkingPass pass, int32_t slot) { Calls().push_back({pass, slot}); };
        Build(3001, 0);
        Build(3001, 1);
        Build(3004, 0);
        // The slot numbers in the tests rest on four units in each group, built in this order.
        ASSERT_EQ(battle->unit_count, 12);
        battle->side_count = 2;
        for (int slot = 0; slot < 12; ++slot) unit_table[slot]->health = 1;
        battle->begin();
    }
    void TearDown() override {
        // The hook goes first, then the net manager, and the base fixture that was set up first is
        // taken down last.
        ThinkingTrace = nullptr;
        QV_Net::Shutdown();
        GroupFixture::TearDown();
    }

    // One tick as the main loop runs it: the battle step with the tick's
    // step, then the turn. "U" a unit pass, "G" a group pass, "-" nothing.
    std::string Tick() {
        // The list holds one tick at a time, so Slots always speaks of the latest Tick.
        Calls().clear();
        battle->update_ai(ai_switch, TheNetManager->GetMsPerTurn());
        // The clock moves on after the battle step, so a step sees the time before its own turn is
        // added.
        TheNetManager->AdvanceTurn();
        for (const ThinkCall& c : Calls()) {
            // The first unit or group entry decides the letter. "S" is left for a tick on which
            // only other passes, such as support fire, were recorded.
            if (c.pass == ThinkingPass::Unit) return "U";
            if (c.pass == ThinkingPass::Group) return "G";
        }
        return Calls().empty() ? "-" : "S";
    }
    // The switch the game hands the thinking step.
    uint8_t ai_switch = 1;
    std::vector<int32_t> Slots(ThinkingPass pass) const {
        std::vector<int32_t> slots;
        for (const ThinkCall& c : Calls())
            if (c.pass == pass) slots.push_back(c.slot);
        return slots;
    }
    // Ticks until a group pass; false when none comes within 20.
    bool TickToGroupPass() {
        // Enough for a whole period at the paces used here: 15 ticks at 67 ms, 10 at 100 ms.
        for (int i = 0; i < 20; ++i)
            if (Tick() == "G") return true;
        return false;
    }
};

}  // namespace

TEST_F(ThinkingBudget, FirstCallOfANewBattleThinksGroups) {
    // The scheduler is the battle's: each test's battle is new.
    EXPECT_EQ(Tick(), "G");
    EXPECT_EQ(Tick(), "U");
}

TEST_F(ThinkingBudget, UnitsThinkOnEveryTickButOneGroupTickPerSecond) {
    struct Case {
        int ms_per_turn;
        // A group pass comes with the tick that completes 1000 ms. At 67 ms, 14 ticks make 938 and
        // 15 make 1005, so 14 unit passes come before it; at 100 ms it is 9.
        std::string cycle;
    };
    const Case cases[] = {
        {67, "UUUUUUUUUUUUUUG"},
        {100, "UUUUUUUUUG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms_per_turn);
        TheNetManager->SetMsPerTurn(c.ms_per_turn);
        // Lines the count up with the start of a period, since the pace was changed in the middle
        // of one.
        ASSERT_TRUE(TickToGroupPass());
        std::string seen;
        for (size_t i = 0; i < 3 * c.cycle.size(); ++i) seen += Tick();
        EXPECT_EQ(seen, c.cycle + c.cycle + c.cycle);
    }
}

TEST_F(ThinkingBudget, PassesFollowSlotOrderSkippingEmptySlotsAndTheFallen) {
    // Health 3 and 4 take a unit out of the pass. Unit 9 with health 2 is wounded and goes on
    // thinking.
    unit_table[2]->health = 3;
    unit_table[5]->health = 4;
    unit_table[9]->health = 2;
    soldier* held = unit_table[6];
    // Only the table entry is emptied. The unit still exists and is kept in held, as the group is
    // below.
    unit_table[6] = nullptr;
    full_group* heldGroup = group_table[1];
    group_table[1] = nullptr;

    ASSERT_TRUE(TickToGroupPass());
    EXPECT_EQ(Slots(ThinkingPass::Group), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(Slots(ThinkingPass::Unit).empty()) << "no unit thinks on a group tick";
    EXPECT_EQ(Tick(), "U");
    EXPECT_EQ(Slots(ThinkingPass::Unit), (std::vector<int32_t>{0, 1, 3, 4, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(Slots(ThinkingPass::Group).empty());
    EXPECT_EQ(Tick(), "U");
    EXPECT_EQ(Slots(ThinkingPass::Unit), (std::vector<int32_t>{0, 1, 3, 4, 7, 8, 9, 10, 11}))
        << "the next pass starts at slot 0 again";

    // The entries go back so that the tables are whole again when TearDown runs.
    unit_table[6] = held;
    group_table[1] = heldGroup;
}

TEST_F(ThinkingBudget, AGameClockResetByANewBattleThinksGroupsAtOnce) {
    ASSERT_TRUE(TickToGroupPass());
    ASSERT_TRUE(TickToGroupPass());  // this one starts the period above 0
    EXPECT_EQ(Tick() + Tick() + Tick(), "UUU");
    // The clock is now behind the start of the running period. Waiting for it to catch up would
    // hold the group pass back, so the next tick must run one.
    TheNetManager->ResetTurnCounter();
    EXPECT_EQ(Tick(), "G");
    EXPECT_EQ(Tick(), "U");
}

TEST_F(ThinkingBudget, NothingRunsWhileSwitchedOffStoppedOrWithoutAStep) {
    struct Case {
        const char* name;
        std::function<void()> off;
    };
    const Case cases[] = {
        {"AI switch off", [this] { ai_switch = 0; }},
        {"paused", [this] { battle->pause(); }},
        {"stopped", [this] { battle->stop(); }},
        {"not begun", [this] { battle->running = battle->started = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.off();
        // Twenty ticks cover more than a group period, so neither a unit nor a group pass can be
        // merely waiting its turn.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(Tick(), "-");
        // Undoes whichever switch the case used, as all cases share one battle. begin() has to
        // bring it back from pause and from the cleared flags as well.
        ai_switch = 1;
        battle->stopped = false;
        battle->begin();
        EXPECT_NE(Tick(), "-") << "the battle thinks again";
    }
    for (int i = 0; i < 20; ++i) {
        Calls().clear();
        // The turns still advance here, so a moving clock alone must not start a pass when the
        // step is 0.
        battle->update_ai(ai_switch, 0);
        TheNetManager->AdvanceTurn();
        EXPECT_TRUE(Calls().empty()) << "a step of 0 ms";
    }
}

TEST_F(ThinkingBudget, SupportFireAndTheBeatenSideCheckFollowEveryPass) {
    // Side 1 is left with one captured and three incapacitated men, none of them in the fight.
    unit_table[4]->surrendered = 1;
    for (int slot = 5; slot < 8; ++slot) unit_table[slot]->health = 3;
    ASSERT_TRUE(TickToGroupPass());
    ASSERT_FALSE(Calls().empty());
    // The last entry of the tick, after all the group entries; the unit tick below must end the
    // same way.
    EXPECT_EQ(Calls().back().pass, ThinkingPass::SupportFire);
    EXPECT_TRUE(battle->side_beaten);
    EXPECT_EQ(battle->beaten_side, 1);
    EXPECT_EQ(Tick(), "U");
    EXPECT_EQ(Calls().back().pass, ThinkingPass::SupportFire);
}

namespace {

// Two squads of side 0 (units 0-3 in group 0, 8-11 in group 2) around a
// squad of side 1 (units 4-7, group 1), all fit.
class BeatenSide : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        Build(3001, 0);
        Build(3001, 1);
        Build(3001, 0);
        battle->side_count = 2;
        for (int slot = 0; slot < 12; ++slot) unit_table[slot]->health = 1;
    }
    soldier& Unit(int slot) { return *unit_table[slot]; }
};

}  // namespace

TEST_F(BeatenSide, NoUnitsAtAllBeatSide0) {
    battle->delete_all_units();
    ASSERT_EQ(battle->unit_count, 0);
    EXPECT_TRUE(battle->check_side_beaten());
    // Neither side has a man, and the lower side number is the one reported.
    EXPECT_EQ(battle->beaten_side, 0);
}

TEST_F(BeatenSide, SideWithoutAManStillInTheFight) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool beaten;
        int32_t side;
    };
    // Side 1 down to its first man (unit 4), changed by `change`.
    auto lastMan = [this](void (*change)(soldier&)) {
        // The returned function runs long after lastMan has ended, so change is captured by value.
        // Units are looked up by slot only at that time, because the loop rebuilds the battle
        // before each case.
        return [this, change] {
            for (int slot = 5; slot < 8; ++slot) Unit(slot).health = slot == 5 ? 3 : 4;
            change(Unit(4));
        };
    };
    // To keep its side fighting, a man must have health 1 or 2, be neither captured, withdrawn nor
    // a vehicle unit, and belong to a group in the table that is not routed. With no side beaten,
    // the side stays -1.
    const Case cases[] = {
        {"all fit", [] {}, false, -1},
        {"last fit man captured", lastMan([](soldier& u) { u.surrendered = 1; }), true, 1},
        {"last fit man withdrawn", lastMan([](soldier& u) { u.withdrawn = 1; }), true, 1},
        {"a wounded man keeps the side fighting", lastMan([](soldier& u) { u.health = 2; }), false, -1},
        {"last man incapacitated", lastMan([](soldier& u) { u.health = 3; }), true, 1},
        {"the last man is a vehicle unit", lastMan([](soldier& u) { u.vehicle_kind = 2; }), true, 1},
        {"side 0's men all in routed groups",
         [] { group_table[0]->orders.morale.state = group_table[2]->orders.morale.state = 3; },
         true, 0},
        {"one side 0 group broken, the other routed",
         [] {
             group_table[0]->orders.morale.state = 3;
             // Morale state 1 still counts as fighting where 3 does not, so one such group is
             // enough to save the side.
             group_table[2]->orders.morale.state = 1;
         },
         false, -1},
        {"the last man's group slot outside the table", lastMan([](soldier& u) { u.group = 280; }), true, 1},
        {"the last man's group slot negative", lastMan([](soldier& u) { u.group = -1; }), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result sticks once it is set, so every case needs a new battle.
        TearDown();
        SetUp();
        c.setup();
        EXPECT_EQ(battle->check_side_beaten(), c.beaten);
        EXPECT_EQ(battle->side_beaten, c.beaten);
        EXPECT_EQ(battle->beaten_side, c.side);
    }
}

TEST_F(BeatenSide, OnceSetTheFlagAndSideStay) {
    for (int slot = 4; slot < 8; ++slot) Unit(slot).surrendered = 1;
    ASSERT_TRUE(battle->check_side_beaten());
    ASSERT_EQ(battle->beaten_side, 1);
    // A fresh look would now name side 0: its men are all dead, and side 1's are free again. The
    // first result has to stand.
    for (int slot : {0, 1, 2, 3, 8, 9, 10, 11}) Unit(slot).health = 4;
    for (int slot = 4; slot < 8; ++slot) Unit(slot).surrendered = 0;
    EXPECT_TRUE(battle->check_side_beaten());
    EXPECT_EQ(battle->beaten_side, 1);
}

namespace {

// Side 0 is local. Group 0: a squad (category 1); 1: a crew group
// (category 17); 2: a carrier (category 8, men only); 3: a squad of side 1;
// 4: a squad of side 0 that has surrendered. Everything starts far off the
// box (10, 10)-(20, 20).
class BoxSelection : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        options_.side = 0;
        TheOptions = &options_;
        // The two extra types have to be known before Build can make groups of them.
        AddType(3017, "Crew", 17, 3, 0, {1101, 1101});
        AddType(3008, "Carrier", 8, 3, 0, {1101, 1101});
        Build(3001, 0);
        Build(3017, 0);
        Build(3008, 0);
        Build(3001, 1);
        Build(3001, 0);
        group_table[4]->status = GroupSurrendered;
        for (int slot = 0; slot < battle->unit_count; ++slot) {
            unit_table[slot]->health = 1;
            unit_table[slot]->position = {-50, 0, -50};
        }
        // Centres are moved as well as men, since a carrier is caught by its centre and the other
        // groups by their members.
        for (int g = 0; g < 5; ++g) group_table[g]->centre = {-50, 0, -50};
    }
    void TearDown() override {
        TheOptions = nullptr;
        GroupFixture::TearDown();
    }
    // Follows the group's chain from its first unit, so member must be below the group's size.
    // Only the man moves; the group's centre stays where it was.
    static void Place(full_group* g, int member, Vec3 at) {
        soldier* u = g->first_unit;
        for (int i = 0; i < member; ++i) u = u->next_in_group;
        u->position = at;
    }
    // The squad's first man inside the box, changed by `change`.
    static std::function<void()> FirstManInside(void (*change)(soldier&)) {
        // The group is looked up when the case runs, after SetUp has rebuilt the tables.
        return [change] {
            Place(group_table[0], 0, {15, 0, 15});
            change(*group_table[0]->first_unit);
        };
    }
    bool Select(QV_AI::SelectList& selection, int32_t replace, Vec3 a = {10, 0, 10}, Vec3 b = {20, 0, 20}) {
        return battle->select_units_in_box(a, b, selection, replace);
    }
    static std::vector<int32_t> Groups(const QV_AI::SelectList& selection) {
        std::vector<int32_t> out;
        for (int i = 0; i < selection.GetCount(); ++i) out.push_back(selection.GetAt(i));
        return out;
    }

    QV_AI::AIOptionsC options_;
};

}  // namespace

TEST_F(BoxSelection, CornersInAnyOrderSelectTheSameGroups) {
    // One group is caught by a member and one by its centre, so both tests must put the corners in
    // order.
    Place(group_table[0], 1, {12, 0, 18});
    group_table[2]->centre = {19, 0, 11};
    const Vec3 corners[][2] = {
        {{10, 0, 10}, {20, 0, 20}},
        {{20, 0, 20}, {10, 0, 10}},
        {{10, 0, 20}, {20, 0, 10}},
        {{20, 0, 10}, {10, 0, 20}},
    };
    for (const auto& c : corners) {
        QV_AI::SelectList selection;
        EXPECT_TRUE(Select(selection, 1, c[0], c[1]));
        EXPECT_EQ(Groups(selection), (std::vector<int32_t>{0, 2}));
    }
}

TEST_F(BoxSelection, WhatCatchesAGroup) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        // The groups expected in the selection. The call must return true exactly when this list
        // is not empty.
        std::vector<int32_t> caught;
    };
    // The box includes its edges: 10 and 20 are inside, 20.01 is not, and height is ignored. A
    // member counts while fit or wounded, but not when incapacitated, captured or withdrawn.
    const Case cases[] = {
        {"category 17: one member inside", [] { Place(group_table[1], 1, {15, 0, 15}); }, {1}},
        {"category 17: centre inside, no member", [] { group_table[1]->centre = {15, 0, 15}; }, {}},
        {"category 8: a member inside", [] { Place(group_table[2], 0, {15, 0, 15}); }, {}},
        {"category 8: its centre inside", [] { group_table[2]->centre = {15, 0, 15}; }, {2}},
        {"a member on the box's corner", [] { Place(group_table[0], 2, {20, 0, 10}); }, {0}},
        {"a member on the far edge", [] { Place(group_table[0], 2, {20, 0, 20}); }, {0}},
        {"a centre on the near edge", [] { group_table[2]->centre = {10, 0, 14}; }, {2}},
        {"just outside", [] { Place(group_table[0], 2, {20.01f, 0, 15}); }, {}},
        {"the height does not matter", [] { Place(group_table[0], 0, {15, 90, 15}); }, {0}},
        {"other side", [] { Place(group_table[3], 0, {15, 0, 15}); }, {}},
        {"not in play", [] { Place(group_table[4], 0, {15, 0, 15}); }, {}},
        {"incapacitated member", FirstManInside([](soldier& u) { u.health = 3; }), {}},
        {"wounded member", FirstManInside([](soldier& u) { u.health = 2; }), {0}},
        {"captured member", FirstManInside([](soldier& u) { u.surrendered = 1; }), {}},
        {"withdrawn member", FirstManInside([](soldier& u) { u.withdrawn = 1; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh battle puts every man and centre back outside the box, so nothing from the
        // previous case is caught.
        TearDown();
        SetUp();
        c.setup();
        QV_AI::SelectList selection;
        EXPECT_EQ(Select(selection, 1), !c.caught.empty());
        EXPECT_EQ(Groups(selection), c.caught);
    }
}

TEST_F(BoxSelection, NoneCaughtLeavesTheSelectionAlone) {
    QV_AI::SelectList selection(3);
    // Replace is on, yet group 3 stays: the old selection is emptied only when something has been
    // caught.
    EXPECT_FALSE(Select(selection, 1));
    EXPECT_EQ(Groups(selection), (std::vector<int32_t>{3}));
    EXPECT_EQ(selection.GetPrimaryIndex(), 3);
}

TEST_F(BoxSelection, ReplaceEmptiesFirstAndTheLowestCaughtBecomesPrimary) {
    Place(group_table[1], 0, {15, 0, 15});
    group_table[2]->centre = {15, 0, 15};
    QV_AI::SelectList selection(3);
    EXPECT_TRUE(Select(selection, 1));
    EXPECT_EQ(Groups(selection), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(selection.GetPrimaryIndex(), 1) << "groups are added in ascending slot order";

    // Group 1 is both selected already and inside the box. Skipping it as already selected would
    // lose it when the list is emptied.
    QV_AI::SelectList again(1);
    EXPECT_TRUE(Select(again, 1));
    EXPECT_EQ(Groups(again), (std::vector<int32_t>{1, 2})) << "with replace, selected groups are tested too";
}

TEST_F(BoxSelection, WithoutReplaceGroupsAreAddedToTheSelection) {
    Place(group_table[0], 0, {15, 0, 15});
    Place(group_table[1], 0, {15, 0, 15});
    QV_AI::SelectList selection(1);
    EXPECT_TRUE(Select(selection, 0));
    // The list reads in slot order, not in order of adding, as group 1 was there before group 0.
    EXPECT_EQ(Groups(selection), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(selection.GetPrimaryIndex(), 1) << "the group already there stays primary";

    QV_AI::SelectList both;
    both.Add(0);
    both.Add(1);
    // Both groups are inside the box, but without replace the result tells whether a new one was
    // caught.
    EXPECT_FALSE(Select(both, 0)) << "groups already selected are not caught again";
    EXPECT_EQ(Groups(both), (std::vector<int32_t>{0, 1}));
}
