// The order plotting controller driven by the input layer's fake devices
// (cursor, buttons, Shift) over a flat ground plate with fake figures for
// the units: what reaches the net manager's queues and replay log, and the
// message log, for each kind of plot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "battle/options.h"
#include "battleui/in_game_panel.h"
#include "battleui/order_plotting.h"
#include "core/random.h"
#include "environment/clump.h"
#include "environment/collideable.h"
#include "input/input.h"
#include "network/net_manager.h"
#include "services/input_tables.h"
#include "shell/game_tick.h"
#include "shell/hot_keys.h"
#include "simulation/group_fixture.h"
#include "simulation/voice_cues.h"
#include "support/recording_display.h"
#include "support/single_players.h"
#include "ui/current_screen.h"
#include "view/input_controller.h"

namespace {

namespace inject = input::test;

constexpr uint16_t kSquare[6] = {0, 1, 2, 0, 2, 3};

// A flat square of half size `half` at height y around (x, z).
struct Square {
    Vec3 v[4];
    Square(float x, float y, float z, float half) {
        v[0] = {x - half, y, z - half}, v[1] = {x + half, y, z - half};
        v[2] = {x + half, y, z + half}, v[3] = {x - half, y, z + half};
    }
};

class Ground : public Collideable {
public:
    Ground() : Collideable(CollideLand) { RecomputeBounds(); }
    bool HitSegment(const Vec3& s, const Vec3& e) override {
        return CollectSegmentTriangleHits(s, e, square_.v, kSquare, 2, this);
    }
    bool SegmentBlocked(const Vec3& s, const Vec3& e) override {
        return SegmentHitsTriangles(s, e, square_.v, sizeof(Vec3), kSquare, 2);
    }
    void RecomputeBounds() override { ComputeTriangleBounds(square_.v, sizeof(Vec3), kSquare, 2); }

private:
    // x 10 to 90, z 0 to 80.
    Square square_{50, 0, 40, 40};
};

// A unit's model: a plate 2 above the ground, 1 across.
class Figure : public ClumpWrapperClass {
public:
    Figure(float x, float z) : square_(x, 2, z, 0.5f) { SetPosition(x, 0, z); }
    bool HitSegment(const Vec3& s, const Vec3& e) override {
        return CollectSegmentTriangleHits(s, e, square_.v, kSquare, 2, this);
    }

private:
    Square square_;
};

}  // namespace

// The camera looks straight down from height 100; a client pixel is a tenth
// of a world unit. Group 0 is a US squad (side 0, selected, its first man
// the input's focus unit), group 1 a German one; the local player is
// player 0 on side 0.
class OrderPlotting : public GroupFixture {
protected:
    static constexpr float kTick = 1.0f / 15;

    void SetUp() override {
        GroupFixture::SetUp();
        inject::UseFakeDevices(true, true, false);
        inject::SetWindowRect({0, 0, 1024, 768});
        TheInputHooks = InputHooks{};
        TheInputHooks.pickRay = [](int x, int y, Vec3& start, Vec3& direction) {
            start = {float(x) * 0.1f, 100, float(y) * 0.1f};
            direction = {0, -1000, 0};
            return true;
        };
        devices = std::make_unique<GameInput>();
        devices->Initialize();
        tables = std::make_unique<InputClass>();
        tables->Initialize();
        input = std::make_unique<InputControllerClass>(tables.get());
        QV_Net::Init();
        TheNetManager->SetPhase(QV_Net::PhaseBattle);
        TheOptions = &options;
        options.side = 0;
        battle->cycle_level = 2;
        CurrentScreenId = InBattleScreenId;
        QAI::DebugTerritorySwitch = 0;
        InGamePanel::HideDistance();

        own = Build(3001, 0);
        enemy = Build(3001, 1);
        ASSERT_EQ(own->index, 0);
        ASSERT_EQ(enemy->index, 1);
        Dress(*own, 20, 20);
        Dress(*enemy, 60, 60);
        TheSelection.Clear();
        TheSelection.Add(own->index);
        input->SetFocusUnit(own->first_unit);
    }

    void TearDown() override {
        plotter.reset();
        TheSelection.Clear();
        figures.clear();
        input.reset();
        tables.reset();
        devices.reset();
        TheInputHooks = InputHooks{};
        inject::UseRealDevices();
        QV_Net::Shutdown();
        TheOptions = nullptr;
        CurrentScreenId = 0;
        QAI::DebugTerritorySwitch = 0;
        GroupFixture::TearDown();
    }

    // Every unit of the group stands for a figure in a row from (x, z);
    // its teams' centres are at (x + 5, 0, z).
    void Dress(full_group& group, float x, float z) {
        for (team* t = group.first_team; t; t = t->next_in_group) {
            t->centre = {x + 5, 0, z};
            t->centre_valid = 1;
        }
        for (soldier* unit = group.first_unit; unit; unit = unit->next_in_group) {
            figures.push_back(std::make_unique<Figure>(x, z));
            unit->has_model = 1;
            unit->model_slot = 0;
            unit->model_instances[0] = static_cast<ClumpWrapperClass*>(figures.back().get());
            x += 2;
        }
    }

    // One input pass: the devices' poll, the controller, the tables cleared.
    bool Pass() {
        devices->Update(kTick);
        const bool used = plotter->Update(0);
        tables->Update(kTick);
        return used;
    }
    // The cursor over world (x, z); a pass picks the point there.
    void Over(float x, float z) {
        inject::MoveCursor(int(x * 10 + 0.5f), int(z * 10 + 0.5f));
        Pass();
    }
    // Over the point, then one pass with the left button down.
    void ClickAt(float x, float z) {
        Over(x, z);
        inject::PressButton(0);
        Pass();
        inject::ReleaseButton(0);
    }
    void HoldShift() { inject::PressKey(input::key::LShift); }
    void ReleaseShift() { inject::ReleaseKey(input::key::LShift); }
    // Ten turns on, so the next frame turn is the one after.
    void NextFrame() {
        for (int i = 0; i < 10; ++i) TheNetManager->AdvanceTurn();
        TheNetManager->AdvanceFrameTurn();
    }

    const QV_Net::EventQueue& Queue(int phase) const { return TheNetManager->GetQueue(phase); }
    template <class T>
    T* Queued(int phase, int i) const {
        return dynamic_cast<T*>(Queue(phase).Get(i));
    }
    int Recorded() const { return TheNetManager->GetReplayLog().GetCount(); }
    std::vector<std::string> Messages() {
        std::vector<std::string> lines;
        QV_Util::String text;
        int32_t subject = 0, priority = 0;
        while (battle->messages.pop_message(text, subject, priority)) lines.push_back(text.ToUtf8());
        return lines;
    }

    std::unique_ptr<DirectInputClass> devices;
    std::unique_ptr<InputClass> tables;
    std::unique_ptr<InputControllerClass> input;
    std::unique_ptr<OrderPlottingController> plotter = std::make_unique<OrderPlottingController>();
    QV_AI::AIOptionsC options;
    SinglePlayers players{0};
    Ground ground;
    std::vector<std::unique_ptr<Figure>> figures;
    full_group* own = nullptr;
    full_group* enemy = nullptr;
};

TEST_F(OrderPlotting, AShiftBatchOfThreeMarchesIsAnnouncedOnceAndFlushedAsWaypoints) {
    plotter->BeginPlot(PlotMarch, nullptr);
    EXPECT_TRUE(plotter->IsPlotting());
    EXPECT_EQ(plotter->GetOrderedUnit(), own->first_unit) << "the focus unit when none is named";
    HoldShift();
    const Vec3 points[3] = {{30, 0, 40}, {40, 0, 50}, {50, 0, 45}};
    for (const Vec3& p : points) ClickAt(p.x, p.z);
    Pass();
    EXPECT_EQ(plotter->GetQueuedCount(), 3) << "waiting while Shift is held";
    EXPECT_EQ(Queue(4).Count(), 0);
    EXPECT_TRUE(plotter->IsPlotting());
    EXPECT_EQ(plotter->GetPreviewCount(), 4) << "one leg per point and the one to the cursor";
    EXPECT_TRUE(Messages().empty());

    NextFrame();
    ReleaseShift();
    Pass();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Squad ordered to move."});
    EXPECT_FALSE(plotter->IsPlotting());
    EXPECT_EQ(plotter->GetPreviewCount(), 0);
    EXPECT_EQ(plotter->GetQueuedCount(), 0);
    ASSERT_EQ(Queue(4).Count(), 3);
    ASSERT_EQ(Recorded(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto* move = Queued<QV_Net::OrderMove>(4, i);
        ASSERT_NE(move, nullptr) << i;
        EXPECT_EQ(move->GetMode(), 1) << "pace 1";
        EXPECT_EQ(move->GetAppend(), i == 0 ? 0 : 1) << i;
        EXPECT_EQ(move->GetTurn(), 20) << "the next frame turn at the flush";
        EXPECT_EQ(move->GetPhase(), 4);
        EXPECT_EQ(move->GetPlayer(), 0);
        EXPECT_EQ(move->GetSelection().GetPrimaryIndex(), 0);
        EXPECT_FLOAT_EQ(move->GetPosition().x, points[i].x) << i;
        EXPECT_FLOAT_EQ(move->GetPosition().z, points[i].z) << i;
        EXPECT_EQ(TheNetManager->GetReplayLog().Get(i), move) << "recorded in order";
    }
}

// A click is one order however long the button stays down: held for a
// second (15 passes) it once queued 15 copies of one waypoint, which filled
// a batch's 20 places. Each order goes where its button went down, also
// when the cursor got there in the same poll, and a click pressed and let go
// between two polls counts too.
TEST_F(OrderPlotting, AShiftBatchOfThreeClicksOneHeldASecondQueuesThreeMovesAtThreePoints) {
    plotter->BeginPlot(PlotMarch, nullptr);
    HoldShift();
    Over(30, 30);
    // The first click: the cursor comes to (35, 40) in the poll the button
    // goes down, and the button is held for a second while the cursor
    // drifts on.
    inject::MoveCursor(350, 400);
    inject::PressButton(0);
    EXPECT_TRUE(Pass()) << "the button was used";
    for (int i = 1; i < 15; ++i) {
        inject::MoveCursor(350 + 10 * i, 400);
        EXPECT_TRUE(Pass()) << "held: still the click's button " << i;
    }
    inject::ReleaseButton(0);
    EXPECT_FALSE(Pass());
    EXPECT_EQ(plotter->GetQueuedCount(), 1) << "one order for one click";
    // The second: an ordinary click.
    ClickAt(45, 50);
    // The third: down and up between two polls.
    inject::MoveCursor(550, 450);
    inject::PressButton(0);
    inject::ReleaseButton(0);
    EXPECT_TRUE(Pass());
    Pass();
    ASSERT_EQ(plotter->GetQueuedCount(), 3);
    EXPECT_EQ(plotter->GetPreviewCount(), 4) << "three legs and the one to the cursor";

    NextFrame();
    ReleaseShift();
    Pass();
    const Vec3 points[3] = {{35, 0, 40}, {45, 0, 50}, {55, 0, 45}};
    ASSERT_EQ(Queue(4).Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto* move = Queued<QV_Net::OrderMove>(4, i);
        ASSERT_NE(move, nullptr) << i;
        EXPECT_EQ(move->GetAppend(), i == 0 ? 0 : 1) << i;
        EXPECT_FLOAT_EQ(move->GetPosition().x, points[i].x) << i;
        EXPECT_FLOAT_EQ(move->GetPosition().z, points[i].z) << i;
    }
}

TEST_F(OrderPlotting, DuringDeploymentOrdersGetADeploymentCopyAndDeployStaysInOwnTerritory) {
    TheNetManager->SetPhase(QV_Net::PhaseLoading);
    plotter->BeginPlot(PlotAssault, nullptr);
    HoldShift();
    ClickAt(30, 40);
    ClickAt(40, 50);
    EXPECT_EQ(plotter->GetQueuedCount(), 4) << "each click and its copy";
    ReleaseShift();
    Pass();
    ASSERT_EQ(Queue(4).Count(), 2);
    ASSERT_EQ(Queue(3).Count(), 2);
    EXPECT_EQ(Recorded(), 4);
    for (int i = 0; i < 2; ++i) {
        const auto* battleMove = Queued<QV_Net::OrderMove>(4, i);
        const auto* copy = Queued<QV_Net::OrderMove>(3, i);
        ASSERT_NE(battleMove, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(battleMove->GetMode(), 0);
        EXPECT_EQ(copy->GetMode(), 0);
        EXPECT_EQ(battleMove->GetTurn(), 1) << "not the scheduler's phase";
        EXPECT_EQ(copy->GetTurn(), 10) << "the next frame turn";
        EXPECT_EQ(battleMove->GetAppend(), i) << "first of its phase replaces";
        EXPECT_EQ(copy->GetAppend(), i);
        EXPECT_FLOAT_EQ(copy->GetPosition().x, battleMove->GetPosition().x);
        EXPECT_EQ(copy->GetSelection().GetPrimaryIndex(), 0);
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{"Squad ordered to assault."});

    // Deploy outside own territory: no order, and the plot goes on; the
    // message window says why.
    plotter->BeginPlot(PlotDeploy, nullptr);
    ClickAt(30, 40);
    EXPECT_TRUE(plotter->IsPlotting());
    EXPECT_EQ(plotter->GetKind(), PlotDeploy);
    EXPECT_EQ(plotter->GetQueuedCount(), 0);
    EXPECT_EQ(Queue(3).Count(), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Squad cannot deploy there: deploy it inside your territory."});
    // Inside it: one move of pace 3 in the deployment phase, no copy.
    QAI::DebugTerritorySwitch = 1;
    ClickAt(30, 40);
    EXPECT_FALSE(plotter->IsPlotting());
    ASSERT_EQ(Queue(3).Count(), 3);
    EXPECT_EQ(Queue(4).Count(), 2);
    const auto* deploy = Queued<QV_Net::OrderMove>(3, 2);
    ASSERT_NE(deploy, nullptr);
    EXPECT_EQ(deploy->GetMode(), 3);
    EXPECT_EQ(deploy->GetAppend(), 0);
    EXPECT_EQ(deploy->GetTurn(), 10);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Squad ordered to deploy."});
}

TEST_F(OrderPlotting, TheRightButtonDropsTheWholeBatchAndAFortyFirstLegEndsThePlot) {
    plotter->BeginPlot(PlotMarch, nullptr);
    HoldShift();
    ClickAt(30, 40);
    ClickAt(40, 40);
    inject::PressButton(1);
    EXPECT_TRUE(Pass());
    inject::ReleaseButton(1);
    EXPECT_FALSE(plotter->IsPlotting());
    EXPECT_EQ(plotter->GetQueuedCount(), 0) << "earlier events of the batch too";
    ReleaseShift();
    Pass();
    EXPECT_EQ(Queue(4).Count(), 0);
    EXPECT_TRUE(Messages().empty());

    // The orders menu begins each plot as a leg of the running chain.
    plotter->BeginPlot(PlotMarch, nullptr);
    HoldShift();
    for (int i = 0; i < 3; ++i) ClickAt(20 + float(i), 40);
    for (int i = 0; i < 36; ++i) plotter->BeginPlot(PlotMarch, nullptr);
    EXPECT_EQ(plotter->GetPreviewCount(), 40);
    EXPECT_TRUE(plotter->IsPlotting());
    plotter->BeginPlot(PlotMarch, nullptr);
    EXPECT_FALSE(plotter->IsPlotting()) << "a 41st leg ends the plot";
    EXPECT_EQ(plotter->GetPreviewCount(), 0);
    EXPECT_EQ(Marker::First(), nullptr) << "every preview released";
    EXPECT_EQ(plotter->GetQueuedCount(), 3) << "the queue stays";
    ReleaseShift();
    Pass();
    EXPECT_EQ(Queue(4).Count(), 3);
}

// An order list holds 20 orders and refuses a 21st, which leaves a group on
// its own orders: a Shift batch takes 20 orders for the battle and refuses
// a 21st click of any kind, and the plot goes on. Run, the 20 waypoints are
// the group's orders, and it follows them.
TEST_F(OrderPlotting, ATwentyFirstShiftWaypointIsRefusedAtTheClickAndTheGroupFollowsTheFirstTwenty) {
    plotter->BeginPlot(PlotMarch, nullptr);
    HoldShift();
    for (int i = 0; i < 21; ++i) ClickAt(20 + float(i), 40 + float(i % 2));
    EXPECT_EQ(plotter->GetQueuedCount(), 20) << "the 21st click is refused";
    EXPECT_TRUE(plotter->IsPlotting()) << "the plot goes on";
    EXPECT_EQ(plotter->GetPreviewCount(), 21);
    plotter->ChangeKind(PlotDefend);
    ClickAt(70, 70);
    EXPECT_EQ(plotter->GetQueuedCount(), 20) << "a defend too";
    EXPECT_TRUE(plotter->IsPlotting());
    plotter->CancelPlot();
    plotter->BeginPlot(PlotArtillery, nullptr);
    ClickAt(70, 70);
    EXPECT_EQ(plotter->GetQueuedCount(), 21) << "support enters no group's list";

    NextFrame();
    ReleaseShift();
    Pass();
    ASSERT_EQ(Queue(4).Count(), 21);
    for (int i = 0; i < 20; ++i) {
        auto* move = Queued<QV_Net::OrderMove>(4, i);
        ASSERT_NE(move, nullptr) << i;
        EXPECT_EQ(move->ExecuteOrder(), 1) << i;
    }
    EXPECT_EQ(own->orders.count, 20);
    EXPECT_EQ(own->orders.follow_player_orders, 1) << "the group follows its player's orders";
    EXPECT_EQ(own->orders.SlotKind(19), 1);
    EXPECT_FLOAT_EQ(own->orders.slots[19].start_point.x, 39.0f);
    EXPECT_FLOAT_EQ(own->orders.slots[19].start_point.z, 41.0f);
}

TEST_F(OrderPlotting, FireTakesTheGroupUnderTheCursorOrTheGroundSmokeAndSupportTheirOwnKinds) {
    struct Case {
        const char* what;
        int32_t kind;
        float x, z;
        int32_t targetGroup;  // -1: at the point
        int32_t mode;
        const char* message;
    } cases[] = {
        {"fire at an enemy figure", PlotFire, 62, 60, 1, 0, "Squad ordered to attack."},
        {"fire at an own figure", PlotFire, 22, 20, 0, 0, "Squad ordered to attack."},
        {"fire at bare ground", PlotFire, 40, 30, -1, 0, "Squad ordered to attack."},
        {"smoke at bare ground", PlotSmoke, 40, 30, -1, 1, "Squad ordered to fire smoke."},
    };
    for (const Case& c : cases) {
        const int before = Queue(4).Count();
        plotter->BeginPlot(c.kind, nullptr);
        ClickAt(c.x, c.z);
        EXPECT_FALSE(plotter->IsPlotting()) << c.what;
        ASSERT_EQ(Queue(4).Count(), before + 1) << c.what;
        QV_Net::Event* event = Queue(4).Get(before);
        if (c.targetGroup >= 0) {
            const auto* attack = dynamic_cast<QV_Net::OrderAttackGroup*>(event);
            ASSERT_NE(attack, nullptr) << c.what;
            EXPECT_EQ(attack->GetTargetGroup(), c.targetGroup) << c.what;
            EXPECT_EQ(attack->GetMode(), c.mode) << c.what;
        } else {
            const auto* attack = dynamic_cast<QV_Net::OrderAttackLocation*>(event);
            ASSERT_NE(attack, nullptr) << c.what;
            EXPECT_EQ(attack->GetMode(), c.mode) << c.what;
            EXPECT_FLOAT_EQ(attack->GetPosition().x, c.x) << c.what;
            EXPECT_FLOAT_EQ(attack->GetPosition().y, 0) << c.what;
        }
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
    }

    // A march shows its leg's length; a support call never does.
    plotter->BeginPlot(PlotMarch, nullptr);
    Over(50, 50);
    EXPECT_TRUE(InGamePanel::IsDistanceShown());
    plotter->CancelAll();
    EXPECT_FALSE(InGamePanel::IsDistanceShown());
    plotter->BeginPlot(PlotArtillery, nullptr);
    Over(50, 50);
    EXPECT_FALSE(InGamePanel::IsDistanceShown());
    ClickAt(45, 35);
    EXPECT_FALSE(InGamePanel::IsDistanceShown());
    const auto* support = dynamic_cast<QV_Net::OrderSupport*>(Queue(4).Get(Queue(4).Count() - 1));
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->GetMode(), 0);
    EXPECT_EQ(support->GetSelection().GetCount(), 0);
    EXPECT_EQ(support->GetSelection().GetPrimaryIndex(), -1);
    EXPECT_FLOAT_EQ(support->GetPosition().z, 35);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Allied artillery barrage called in!"});
}

// A click where the pick finds no ground (the sky, past the map's edge)
// names no point: it issues nothing, where it once sent the order to the
// stale or zero target, and the plot goes on to a click on the ground.
TEST_F(OrderPlotting, AClickOffTheGroundIssuesNothingAndThePlotGoesOn) {
    for (int32_t kind : {PlotMarch, PlotDefend, PlotSmoke, PlotArtillery}) {
        const int before = Queue(4).Count();
        plotter->BeginPlot(kind, nullptr);
        ClickAt(95, 40);  // past the ground's edge from the first pass on
        EXPECT_EQ(Queue(4).Count(), before) << kind;
        EXPECT_TRUE(plotter->IsPlotting()) << kind;
        ClickAt(30, 35);
        ASSERT_EQ(Queue(4).Count(), before + 1) << kind;
        const auto* order = dynamic_cast<QV_Net::PointOrder*>(Queue(4).Get(before));
        ASSERT_NE(order, nullptr) << kind;
        EXPECT_FLOAT_EQ(order->GetPosition().x, 30) << kind;
        EXPECT_FLOAT_EQ(order->GetPosition().z, 35) << kind;
        Messages();
    }
    // Off the ground after a pick on it: the old point is not used either.
    plotter->BeginPlot(PlotMarch, nullptr);
    Over(40, 40);
    const int before = Queue(4).Count();
    ClickAt(95, 40);
    EXPECT_EQ(Queue(4).Count(), before);
    plotter->CancelAll();
}

TEST_F(OrderPlotting, TheDistanceIsTheLastLegsLengthOnTheInBattleScreenOnly) {
    plotter->BeginPlot(PlotMarch, nullptr);
    const Vec3 from = plotter->GetPreview(0)->GetPosition();
    EXPECT_FLOAT_EQ(from.x, 25) << "the squad's centre";
    EXPECT_FLOAT_EQ(from.z, 20);
    Over(from.x + 30, from.z + 40);
    EXPECT_TRUE(InGamePanel::IsDistanceShown());
    EXPECT_NEAR(InGamePanel::ShownDistance(), 50.0f, 0.1f);
    plotter->CancelAll();
    CurrentScreenId = MapScreenId;
    plotter->BeginPlot(PlotMarch, nullptr);
    Over(40, 40);
    EXPECT_FALSE(InGamePanel::IsDistanceShown());
}

TEST_F(OrderPlotting, ChangeKindReplacesTheLastLegAndTheCursorOffTheGroundHidesThePreviews) {
    plotter->BeginPlot(PlotMarch, nullptr);
    HoldShift();
    ClickAt(30, 40);
    ASSERT_EQ(plotter->GetPreviewCount(), 2);
    const Marker* first = plotter->GetPreview(0);
    plotter->ChangeKind(PlotAssault);
    EXPECT_EQ(plotter->GetKind(), PlotAssault);
    ASSERT_EQ(plotter->GetPreviewCount(), 2);
    EXPECT_EQ(plotter->GetPreview(0), first);
    EXPECT_EQ(plotter->GetPreview(0)->GetType(), 1) << "march line";
    EXPECT_EQ(plotter->GetPreview(1)->GetType(), 0) << "assault line";
    EXPECT_FLOAT_EQ(plotter->GetPreview(1)->GetPosition().x, 30) << "chained to the issued point";

    Over(95, 40);  // past the ground's edge
    EXPECT_TRUE(plotter->ArePreviewsHidden());
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(plotter->GetPreview(i)->IsHidden()) << i;
    plotter->ChangeKind(PlotCaution);
    EXPECT_TRUE(plotter->GetPreview(1)->IsHidden()) << "a leg made while hidden is hidden";
    Over(50, 40);
    EXPECT_FALSE(plotter->ArePreviewsHidden());
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(plotter->GetPreview(i)->IsHidden()) << i;
    EXPECT_FLOAT_EQ(plotter->GetTargetPoint().x, 50);
    EXPECT_FLOAT_EQ(plotter->GetPreview(1)->GetTarget().x, 50);
}

TEST_F(OrderPlotting, AtTheUnitControlLevelNothingIsBuilt) {
    battle->cycle_level = 1;
    plotter->BeginPlot(PlotMarch, nullptr);
    ClickAt(30, 40);
    EXPECT_EQ(plotter->GetQueuedCount(), 0);
    EXPECT_EQ(Queue(4).Count(), 0);
    EXPECT_TRUE(plotter->IsPlotting());
    struct Builder {
        int32_t kind;
        bool (OrderPlottingController::*issue)();
    } builders[] = {{PlotMarch, &OrderPlottingController::IssueMove},
                    {PlotDefend, &OrderPlottingController::IssueDefend},
                    {PlotFire, &OrderPlottingController::IssueAttackLocation},
                    {PlotArtillery, &OrderPlottingController::IssueSupport}};
    for (const Builder& b : builders) {
        plotter->ChangeKind(b.kind);
        EXPECT_FALSE((plotter.get()->*b.issue)()) << b.kind;
    }
    EXPECT_FALSE(plotter->IssueAttackGroup(1));
    EXPECT_EQ(plotter->GetQueuedCount(), 0);

    // At the group level an attack builder still refuses another kind.
    battle->cycle_level = 2;
    plotter->ChangeKind(PlotMarch);
    EXPECT_FALSE(plotter->IssueAttackLocation());
    EXPECT_FALSE(plotter->IssueAttackGroup(1));
    EXPECT_FALSE(plotter->IssueSupport());
    EXPECT_EQ(plotter->GetQueuedCount(), 0);
}

TEST_F(OrderPlotting, AnOutOfRangePrimaryGroupIsNotAnnouncedButFlushed) {
    TheSelection.Clear();
    plotter->BeginPlot(PlotDefend, nullptr);
    ClickAt(30, 40);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(Queue(4).Count(), 1);
    const auto* defend = Queued<QV_Net::OrderDefend>(4, 0);
    ASSERT_NE(defend, nullptr);
    EXPECT_EQ(defend->GetMode(), 0);
    EXPECT_EQ(defend->GetSelection().GetPrimaryIndex(), -1);
}

TEST_F(OrderPlotting, AnAnnouncementDrawsNothingFromTheKitGenerator) {
    battle->running = true;
    RecordingDisplay display;
    DisplaySeamScope scope(&display);
    const auto batchDraws = [&](bool selected) {
        TheSelection.Clear();
        if (selected) TheSelection.Add(own->index);
        const uint64_t before = KitRandomDrawCount;
        plotter->BeginPlot(PlotMarch, nullptr);
        ClickAt(30, 40);
        return KitRandomDrawCount - before;
    };
    EXPECT_EQ(batchDraws(false), 0u);
    EXPECT_TRUE(display.sounds.empty());
    EXPECT_EQ(batchDraws(true), 0u);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Squad ordered to move."});
    // The march reply's first variant.
    ASSERT_EQ(display.sounds.size(), 1u);
    EXPECT_EQ(display.sounds[0].id, VoiceCueTable[2][0]);
    EXPECT_EQ(Queue(4).Count(), 2);
}

TEST_F(OrderPlotting, TheFirstLegFollowsTheGroupWithoutMovingItsCentre) {
    int n = 0;
    for (team* t = own->first_team; t; t = t->next_in_group, ++n) {
        t->centre = {20.0f + 10.0f * float(n), 0, 30};
        t->centre_valid = 1;
    }
    ASSERT_EQ(n, 2);
    own->centre = {1, 0, 1};
    plotter->BeginPlot(PlotMarch, nullptr);
    Over(50, 50);
    EXPECT_FLOAT_EQ(plotter->GetPreview(0)->GetPosition().x, 25);
    EXPECT_FLOAT_EQ(plotter->GetPreview(0)->GetPosition().z, 30);
    EXPECT_FLOAT_EQ(own->centre.x, 1) << "the group's own centre is the battle's";
    plotter->CancelPlot();
    // A rifleman's fire line starts at his figure.
    plotter->BeginPlot(PlotFire, nullptr);
    Over(50, 50);
    EXPECT_FLOAT_EQ(plotter->GetPreview(0)->GetPosition().x, 20);
    EXPECT_FLOAT_EQ(plotter->GetPreview(0)->GetPosition().z, 20);
}

TEST_F(OrderPlotting, BeginningAPlotEndsTheDragBox) {
    input->dragFlag = 1;
    plotter->BeginPlot(PlotDefend, nullptr);
    EXPECT_EQ(input->dragFlag, 0);
    EXPECT_EQ(plotter->GetPreview(0)->GetType(), 5) << "defend arc";
}

TEST_F(OrderPlotting, TheCursorsGroundIsReadOnlyWhileTheFrameRateLineIsOn) {
    plotter->cursor_height = 7;
    Over(40, 40);
    EXPECT_EQ(plotter->cursor_height, 7) << "nothing read while the line is off";
    FrameRateDisplay = 1;
    Over(40, 40);
    FrameRateDisplay = 0;
    EXPECT_EQ(plotter->cursor_height, 0) << "the ground's height";
    EXPECT_EQ(plotter->cursor_element, -1) << "no element grid";
    EXPECT_FALSE(plotter->IsPlotting()) << "read without a plot";
}
