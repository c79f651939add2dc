// The HUD panel over a small headless battle: an infantry group of five, a
// vehicle group (its vehicle's unit and two men), a group of three and an
// enemy group. The input layer's fake devices click and hold Control, the
// recording device takes the drawing, the text seam shows the texts.
// Expected values are the panel's rules as literals.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battleui/in_game_panel.h"
#include "battleui/order_plotting.h"
#include "battleui/orders_menu.h"
#include "core/bitmap.h"
#include "core/draw_device.h"
#include "core/picture.h"
#include "core/stopwatch.h"
#include "core/util_library.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "shell/battle_seam.h"
#include "shell/game_net_seam.h"
#include "simulation/group_fixture.h"
#include "simulation/orders.h"
#include "support/single_players.h"
#include "tests/battleui/interface_rig.h"
#include "ui/drawing.h"
#include "ui/game_dir.h"
#include "ui/interface_controller.h"
#include "view/camera.h"
#include "view/input_controller.h"
#include "win/paths.h"

namespace {

namespace inject = input::test;

std::vector<QV_UI::DrawnText> g_texts;
void RecordText(const QV_UI::DrawnText& drawn) { g_texts.push_back(drawn); }

constexpr uint8_t kLeftCtrl = 0x1D;
constexpr float kTick = 1.0f / 15;

}  // namespace

class InGamePanelTest : public GroupFixture, public InterfaceRig {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        // Second names, icon numbers and army categories as the group data
        // base holds them.
        AddType(3005, "Rifle Squad", 1, 5, 0, {101101, 101101, 101101, 101101, 101101});
        AddType(3006, "Tank", 9, 2, kLorry, {1101, 1101});
        for (int row = 0; row < Group_data_base->count; ++row) {
            Group_data_base->rows[row].set_text(GroupSecondNameAt, "Second " + std::to_string(row), 25);
            Group_data_base->rows[row][22] = 10 + row;
        }
        StartInterface();
        TheNetManager->SetPhase(4);
        TheOptions = &options;
        options.orders_menu = 1;
        players.emplace(0);
        // The battle knows its players through the life cycle's seam.
        SetBattleLockStep(&seat);
        SetGameClock(0);
        TheOrderPlottingController = &plotter;
        stack = std::make_unique<InterfaceControllerClass>();
        g_texts.clear();
        QV_UI::SetTextRecorder(RecordText);
        CameraClass::ResetFollow();
        infantry = Build(3005, 0);
        tank = Build(3006, 0);
        three = Build(3002, 0);
        enemy = Build(3001, 1);
    }

    void TearDown() override {
        stack->CloseAllWindows();
        InGamePanel::Get().Close();
        SetBattleLockStep(nullptr);
        stack.reset();
        QV_UI::SetTextRecorder(nullptr);
        TheOrderPlottingController = nullptr;
        TheSelection.Clear();
        CameraClass::ResetFollow();
        StopInterface();
        players.reset();
        TheOptions = nullptr;
        SetGameClock(0);
        StopDrawing();
        GroupFixture::TearDown();
    }

    InGamePanel& Panel() { return InGamePanel::Get(); }
    // The panel built on an empty selection and pushed, as the in-battle
    // screen does.
    void Open() {
        TheSelection.Clear();
        stack->PushWindow(&Panel(), 0);
    }
    void Tick() override {
        devices->Update(kTick);
        consumed = stack->HandleInput(kTick);
        stack->Update(kTick);
        tables->Update(kTick);
    }
    void ClickMonitor(int n) { Click(7 + 86 * (n % 5) + 5, 629 + 34 * (n / 5) + 5); }
    void ClickSlot(int n) {
        static const int xs[4] = {590, 699, 807, 915};
        Click(xs[n % 4] + 50, 629 + 46 * (n / 4) + 30);
    }
    void HoldCtrl(bool held) {
        if (held)
            inject::PressKey(kLeftCtrl);
        else
            inject::ReleaseKey(kLeftCtrl);
        Tick();
    }
    std::vector<int32_t> UnitsOf(const full_group* g) {
        std::vector<int32_t> units;
        for (const soldier* u = g->first_unit; u; u = u->next_in_group) units.push_back(u->index);
        return units;
    }
    bool MenuUp() { return OrdersMenu::Get().IsOnStack(); }
    void CloseMenu() { stack->RemoveWindow(&OrdersMenu::Get()); }
    std::vector<QV_UI::DrawnText> TextsOf(const char* text) {
        std::vector<QV_UI::DrawnText> found;
        for (const QV_UI::DrawnText& t : g_texts)
            if (t.text.ToUtf8() == text) found.push_back(t);
        return found;
    }
    void Render() {
        g_texts.clear();
        Panel().Render();
    }
    std::string ImageFile(QV_UI::Gadget* g, int image) {
        QV_Util::Bitmap* b = g ? g->GetImage(image) : nullptr;
        return b ? b->fileName.ToUtf8() : std::string();
    }
    int Image(int kind, int n) { return Panel().MonitorGadget(kind, n)->GetImageIndex(); }
    int SlotImage(int kind, int n) { return Panel().SlotGadget(kind, n)->GetImageIndex(); }

    std::unique_ptr<InterfaceControllerClass> stack;
    OrderPlottingController plotter;
    QV_AI::AIOptionsC options;
    std::optional<SinglePlayers> players;
    // The players' count and sides as the game's steps give them.
    struct PlayerSeats : GameBattleLockStep {
        int32_t PlayerCount() override { return 2; }
        int32_t PlayerSide(int32_t player) override { return QAI::CPlayerManager::GetPlayerSide(player); }
    } seat;
    // One call of artillery (kind 0), air (5) or naval (4) support left or none.
    static void SupportLeft(int kind, int player, bool left) {
        const int count_kind[3] = {0, 5, 4};
        TheScenario->support_counts[player][count_kind[kind]] = left ? 1 : 0;
    }
    // What the window stack said of the last tick's input.
    bool consumed = false;
    full_group* infantry = nullptr;
    full_group* tank = nullptr;
    full_group* three = nullptr;
    full_group* enemy = nullptr;
};

TEST_F(InGamePanelTest, OpenShowsTheOwnGroupsAndSelectsTheFirstWithItsMen) {
    Open();
    InGamePanel& p = Panel();
    EXPECT_EQ(p.GroupOfMonitor(0), infantry->index);
    EXPECT_EQ(p.GroupOfMonitor(1), tank->index);
    EXPECT_EQ(p.GroupOfMonitor(2), three->index);
    EXPECT_EQ(p.GroupOfMonitor(3), -1);
    EXPECT_EQ(p.MonitorOfGroup(enemy->index), -1);
    EXPECT_EQ(p.MonitorGadget(InGamePanel::MonitorFrame, 3), nullptr);
    EXPECT_EQ(ImageFile(p.MonitorGadget(InGamePanel::MonitorIcon, 1), 0), "USGroupIcons\\15.bmp");
    EXPECT_TRUE(p.MonitorGadget(InGamePanel::MonitorFrame, 0)->IsEnabled());

    ASSERT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), infantry->index);
    EXPECT_EQ(TheSelection.GetSelectedIndex(), infantry->first_unit->index);
    EXPECT_FALSE(p.MonitorGadget(InGamePanel::MonitorSelector, 0)->IsHidden());
    EXPECT_TRUE(p.MonitorGadget(InGamePanel::MonitorSelector, 1)->IsHidden());
    EXPECT_EQ(FocusedUnit, infantry->first_unit);
    EXPECT_EQ(p.GetCaption(0).ToUtf8(), "Rifle Squad");
    EXPECT_EQ(p.GetCaption(1).ToUtf8(), "Second 4");

    // Five men fill slots 0-4 in list order; 5-11 are empty and disabled.
    const std::vector<int32_t> men = UnitsOf(infantry);
    ASSERT_EQ(men.size(), 5u);
    for (int n = 0; n < 12; ++n) {
        QV_UI::Gadget* button = p.SlotGadget(InGamePanel::SlotButton, n);
        EXPECT_EQ(p.UnitOfSlot(n), n < 5 ? men[size_t(n)] : -1) << n;
        EXPECT_EQ(button->IsEnabled(), n < 5) << n;
        EXPECT_EQ(button->GetImageIndex(), n < 5 ? 1 : 0) << n;
    }
    EXPECT_EQ(p.UnitOfSlot(12), -1);
    EXPECT_TRUE(p.IsSoldierFramePlaced());
    const QV_Util::PixelRect& frame = p.GetSoldierFrame()->destRect;
    EXPECT_EQ(frame.left, 588);
    EXPECT_EQ(frame.top, 627);
    EXPECT_EQ(frame.right, 699);
    EXPECT_EQ(frame.bottom, 676);
}

TEST_F(InGamePanelTest, OnlyTheFirstTwentyOwnGroupsInTableOrderGetMonitors) {
    std::vector<int32_t> own = {infantry->index, tank->index, three->index};
    Build(3002, 2);
    while (own.size() < 23) own.push_back(Build(3002, 0)->index);
    Open();
    for (int n = 0; n < 20; ++n) EXPECT_EQ(Panel().GroupOfMonitor(n), own[size_t(n)]) << n;
    EXPECT_EQ(Panel().MonitorOfGroup(own[20]), -1);
    EXPECT_EQ(Panel().GroupOfMonitor(20), -1);
}

TEST_F(InGamePanelTest, MonitorClicksFollowTheSelectionRules) {
    Open();
    // The sole selected group's monitor: the orders menu with the option on.
    ClickMonitor(0);
    EXPECT_TRUE(MenuUp());
    CloseMenu();
    // With it off the camera follows the group.
    options.orders_menu = 0;
    CameraFollow.mode = 0;
    CameraFollow.groupPitch = 0;
    ClickMonitor(0);
    EXPECT_FALSE(MenuUp());
    EXPECT_EQ(CameraFollow.mode, 2);
    EXPECT_EQ(CameraFollow.modeChanged, 2);
    EXPECT_FLOAT_EQ(CameraFollow.groupPitch, 0.7853982f);
    EXPECT_EQ(CameraClass::CurrentGroup(), infantry->index);
    EXPECT_EQ(CameraClass::CurrentUnit(), infantry->first_unit);
    // With Control the selection stays as it is.
    HoldCtrl(true);
    ClickMonitor(0);
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), infantry->index);
    // Control on an unselected group adds it and makes it primary.
    ClickMonitor(2);
    EXPECT_EQ(TheSelection.GetCount(), 2);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), three->index);
    EXPECT_FALSE(Panel().MonitorGadget(InGamePanel::MonitorSelector, 2)->IsHidden());
    EXPECT_EQ(Panel().UnitOfSlot(0), three->first_unit->index);
    EXPECT_EQ(Panel().UnitOfSlot(3), -1);
    // Control on one of several removes it.
    ClickMonitor(0);
    EXPECT_FALSE(TheSelection.Contains(infantry->index));
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_TRUE(Panel().MonitorGadget(InGamePanel::MonitorSelector, 0)->IsHidden());
    HoldCtrl(false);
    // Without Control another monitor replaces the selection.
    ClickMonitor(1);
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), tank->index);
    // A quick Ctrl+click: Control goes down just before the button and up
    // as soon as it is, all between two polls; the click still adds, and
    // the next plain click replaces again.
    auto quickCtrlClick = [this] {
        inject::PressKey(kLeftCtrl);
        inject::PressButton(0);
        Tick();
        inject::ReleaseButton(0);
        inject::ReleaseKey(kLeftCtrl);
        Tick();
    };
    inject::MoveCursor(7 + 86 * 2 + 5, 629 + 5);
    Tick();
    quickCtrlClick();
    EXPECT_EQ(TheSelection.GetCount(), 2);
    EXPECT_TRUE(TheSelection.Contains(three->index));
    EXPECT_TRUE(TheSelection.Contains(tank->index));
    quickCtrlClick();
    EXPECT_EQ(TheSelection.GetCount(), 1) << "taken off again";
    EXPECT_TRUE(TheSelection.Contains(tank->index));
    // Control let go before the button: a plain click.
    inject::PressKey(kLeftCtrl);
    inject::ReleaseKey(kLeftCtrl);
    inject::PressButton(0);
    Tick();
    inject::ReleaseButton(0);
    Tick();
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), three->index);
    ClickMonitor(1);
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), tank->index);
}

TEST_F(InGamePanelTest, SoldierButtonsChooseTheManOrActOnHim) {
    Open();
    const std::vector<int32_t> men = UnitsOf(infantry);
    // Another man's button moves the selection and the frame.
    ClickSlot(6);  // empty: nothing
    EXPECT_EQ(TheSelection.GetSelectedIndex(), men[0]);
    ClickSlot(2);
    EXPECT_EQ(TheSelection.GetSelectedIndex(), men[2]);
    EXPECT_EQ(Panel().GetSoldierFrame()->destRect.left, 805);
    EXPECT_TRUE(MenuUp());
    CloseMenu();
    // The selected man's button: the menu, or with the option off the
    // camera follows the focus unit.
    ClickSlot(2);
    EXPECT_TRUE(MenuUp());
    CloseMenu();
    options.orders_menu = 0;
    ClickSlot(2);
    EXPECT_EQ(CameraFollow.mode, 1);
    EXPECT_EQ(CameraClass::CurrentUnit(), FocusedUnit);
}

TEST_F(InGamePanelTest, UnitClicksAndDragBoxesGoThroughThePanel) {
    Open();
    options.orders_menu = 0;
    // Indices outside the unit table change nothing.
    for (int bad : {-1, battle->unit_count, 280, 100000}) InGamePanel::SelectUnit(bad);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), infantry->index);

    // The tank's unit stands for the man after it; the focus is the tank.
    soldier* vehicleUnit = tank->first_unit;
    ASSERT_TRUE(vehicleUnit->is_vehicle_unit());
    InGamePanel::SelectUnit(vehicleUnit->index);
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), tank->index);
    EXPECT_EQ(TheSelection.GetSelectedIndex(), vehicleUnit->next_in_group->index);
    EXPECT_EQ(FocusedUnit, vehicleUnit);
    EXPECT_EQ(Panel().UnitOfSlot(0), vehicleUnit->next_in_group->index);
    EXPECT_EQ(Panel().UnitOfSlot(2), -1);
    EXPECT_EQ(Panel().GetCaption(0).ToUtf8(), "Tank");

    // A box that caught nothing changes nothing; one that caught a group
    // replaces the selection, with Control it merges.
    InGamePanel::SelectUnits(QV_AI::SelectList());
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), tank->index);
    InGamePanel::SelectUnits(QV_AI::SelectList(three->index));
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), three->index);
    EXPECT_EQ(Panel().UnitOfSlot(0), three->first_unit->index);
    HoldCtrl(true);
    InGamePanel::SelectUnits(QV_AI::SelectList(infantry->index));
    EXPECT_EQ(TheSelection.GetCount(), 2);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), three->index);
    EXPECT_FALSE(Panel().MonitorGadget(InGamePanel::MonitorSelector, 0)->IsHidden());
    EXPECT_FALSE(Panel().MonitorGadget(InGamePanel::MonitorSelector, 2)->IsHidden());
}

TEST_F(InGamePanelTest, TheStripTakesItsClicksAndItsButtonsAct) {
    SupportLeft(1, 0, true);  // air left
    SupportLeft(0, 0, true);  // artillery left
    Open();
    InGamePanel& p = Panel();
    EXPECT_TRUE(p.GetGadget(InGamePanel::AirSupport)->IsEnabled());
    EXPECT_TRUE(p.GetGadget(InGamePanel::ArtillerySupport)->IsEnabled());
    EXPECT_FALSE(p.GetGadget(InGamePanel::NavalSupport)->IsEnabled());

    // Inside the strip, on no gadget: consumed; one pixel above: not.
    Click(440, 625);
    EXPECT_TRUE(consumed);
    Click(440, 618);
    EXPECT_FALSE(consumed);
    Click(1024, 768);
    EXPECT_TRUE(consumed);

    // The start switch sends one start and stays disabled.
    TheNetManager->ClearQueue(4);
    Click(460, 710);
    Click(460, 710);
    int starts = 0;
    const QV_Net::EventQueue& q = TheNetManager->GetQueue(4);
    for (int i = 0; i < q.Count(); ++i) starts += dynamic_cast<QV_Net::EventStartGame*>(q.Get(i)) ? 1 : 0;
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(p.GetGadget(InGamePanel::Start)->IsEnabled());

    // The air button begins an air plot; used up, it is disabled for good.
    Click(470, 750);
    EXPECT_EQ(plotter.GetKind(), PlotAir);
    plotter.CancelPlot();
    SupportLeft(1, 0, false);
    Tick();
    EXPECT_FALSE(p.GetGadget(InGamePanel::AirSupport)->IsEnabled());
    SupportLeft(1, 0, true);
    Tick();
    EXPECT_FALSE(p.GetGadget(InGamePanel::AirSupport)->IsEnabled());

    // Locked, or fading: nothing is consumed or pressed.
    InGamePanel::SetLocked(true);
    Click(510, 750);
    EXPECT_FALSE(consumed);
    EXPECT_FALSE(plotter.IsPlotting());
    InGamePanel::SetLocked(false);
    p.StartFade(0, 1.0f);
    Click(510, 750);
    EXPECT_FALSE(consumed);
    EXPECT_FALSE(plotter.IsPlotting());
}

// A battle begun without the switch (a script's start, or a battle opened
// already begun) lights it as its own press would and takes it out of use.
TEST_F(InGamePanelTest, ABattleBegunWithoutTheStartSwitchLightsIt) {
    Open();
    QV_UI::Gadget* start = Panel().GetGadget(InGamePanel::Start);
    Tick();
    EXPECT_TRUE(start->IsEnabled());
    EXPECT_EQ(start->GetImageIndex(), 0);
    TheScenario->started = true;
    Tick();
    EXPECT_FALSE(start->IsEnabled());
    EXPECT_EQ(start->GetImageIndex(), 3);
    EXPECT_EQ(ImageFile(start, 3), "Gizmos\\Start_1.bmp");
    TheNetManager->ClearQueue(4);
    Click(460, 710);
    EXPECT_EQ(TheNetManager->GetQueue(4).Count(), 0);
}

TEST_F(InGamePanelTest, TextsShowTheReadoutCaptionClockAndWeather) {
    Open();
    Render();
    ASSERT_EQ(TextsOf("0").size(), 1u);
    EXPECT_EQ(TextsOf(":00").size(), 1u);
    EXPECT_EQ(TextsOf("Rifle Squad").size(), 1u);
    EXPECT_EQ(TextsOf("Second 4").size(), 1u);
    EXPECT_EQ(TextsOf("Clear").size(), 1u);

    SetGameClock(3665000);
    battle->weather = 5;
    InGamePanel::ShowDistance(123.9f);
    Render();
    const std::vector<QV_UI::DrawnText> minutes = TextsOf("61");
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_FLOAT_EQ(minutes[0].x, 480);
    EXPECT_FLOAT_EQ(minutes[0].y, 682);
    EXPECT_EQ(minutes[0].flags & 3, 2);
    const std::vector<QV_UI::DrawnText> seconds = TextsOf(":05");
    ASSERT_EQ(seconds.size(), 1u);
    EXPECT_FLOAT_EQ(seconds[0].x, 483);
    EXPECT_EQ(seconds[0].flags & 3, 0);
    const std::vector<QV_UI::DrawnText> snow = TextsOf("Snow");
    ASSERT_EQ(snow.size(), 1u);
    EXPECT_FLOAT_EQ(snow[0].x, 516);
    EXPECT_FLOAT_EQ(snow[0].y, 682);
    const std::vector<QV_UI::DrawnText> readout = TextsOf("123 METERS");
    ASSERT_EQ(readout.size(), 1u);
    EXPECT_FLOAT_EQ(readout[0].x, 511);
    EXPECT_FLOAT_EQ(readout[0].y, 634);
    EXPECT_FLOAT_EQ(readout[0].scale, 0.8f);
    EXPECT_EQ(readout[0].flags & 3, 1);
    EXPECT_EQ(readout[0].color, 0xFF000000u);

    battle->weather = 6;
    InGamePanel::HideDistance();
    Render();
    for (const char* weather : {"Clear", "Rain", "Light Fog", "Heavy Fog", "Night", "Snow"})
        EXPECT_TRUE(TextsOf(weather).empty()) << weather;
    EXPECT_TRUE(TextsOf("123 METERS").empty());
}

TEST_F(InGamePanelTest, MonitorsFollowTheirGroups) {
    Open();
    InGamePanel& p = Panel();
    auto update = [&](float seconds) { p.Update(seconds); };

    // Order kinds to icons.
    infantry->orders.follow_player_orders = 0;
    infantry->orders.own_order.valid = 1;
    const int expected[9] = {1, 2, 3, 4, 4, 4, 6, 5, 5};
    for (int kind = 0; kind <= 8; ++kind) {
        infantry->orders.own_order.kind = kind;
        update(0);
        EXPECT_EQ(Image(InGamePanel::MonitorOrder, 0), expected[kind]) << kind;
    }

    // Status lights: an unchanged strength shows the state colour even at
    // 0; no strength left shows 6, or 5 when surrendered.
    infantry->strength = infantry->initial_strength = 0;
    infantry->orders.morale.state = 1;
    update(0);
    EXPECT_EQ(Image(InGamePanel::MonitorStatus, 0), 2);
    infantry->initial_strength = 5;
    update(0);
    EXPECT_EQ(Image(InGamePanel::MonitorStatus, 0), 6);
    infantry->status = GroupSurrendered;
    update(0);
    EXPECT_EQ(Image(InGamePanel::MonitorStatus, 0), 5);
    EXPECT_EQ(Image(InGamePanel::MonitorOrder, 0), 0);

    // The warning of an engaged group blinks every 360 ms, and stays off
    // once it is disengaged.
    three->engaged = 1;
    std::vector<int> warning;
    for (int i = 0; i < 4; ++i) {
        update(0.36f);
        warning.push_back(Image(InGamePanel::MonitorWarning, 2));
    }
    EXPECT_TRUE((warning == std::vector<int>{1, 0, 1, 0}) || (warning == std::vector<int>{0, 1, 0, 1}));
    three->engaged = 0;
    for (int i = 0; i < 3; ++i) {
        update(0.36f);
        EXPECT_EQ(Image(InGamePanel::MonitorWarning, 2), 0);
    }

    // The tank's own unit has no light; its men's lights close up.
    std::vector<soldier*> crew;
    for (soldier* u = tank->first_unit->next_in_group; u; u = u->next_in_group) crew.push_back(u);
    ASSERT_EQ(crew.size(), 2u);
    crew[0]->health = 3;
    crew[1]->health = 4;
    update(0);
    EXPECT_EQ(p.SoldierLight(1, 0)->GetImageIndex(), 3);
    EXPECT_EQ(p.SoldierLight(1, 1)->GetImageIndex(), 4);
    EXPECT_EQ(p.SoldierLight(1, 2), nullptr);
}

TEST_F(InGamePanelTest, SlotsShowEachMansStateInsigniaAndWeapon) {
    Group_data_base->rows[infantry->type_row][182] = 0;
    Group_data_base->rows[three->type_row][182] = 6;
    soldier* first = infantry->first_unit;
    first->facts.rank = 3;
    Open();
    InGamePanel& p = Panel();
    EXPECT_EQ(SlotImage(InGamePanel::SlotRank, 0), 4);
    EXPECT_EQ(ImageFile(p.SlotGadget(InGamePanel::SlotRank, 0), 4), "Ranks\\us_ssgt.bmp");
    EXPECT_EQ(ImageFile(p.SlotGadget(InGamePanel::SlotGrenade, 0), 1), "Gizmos\\US_Grenade.bmp");

    // A dead man: the last morale image and the black health bar.
    first->health = 4;
    p.Update(0);
    EXPECT_EQ(SlotImage(InGamePanel::SlotMorale, 0), 8);
    EXPECT_EQ(SlotImage(InGamePanel::SlotHealth, 0), 4);
    EXPECT_EQ(SlotImage(InGamePanel::SlotMorale, 7), 0);

    // Riflemen share one rifle picture (display code 502).
    const int rifle = p.WeaponImageOf(502);
    ASSERT_GT(rifle, 0);
    EXPECT_EQ(ImageFile(p.SlotGadget(InGamePanel::SlotWeapon, 3), rifle), "Guns\\502.bmp");
    EXPECT_EQ(SlotImage(InGamePanel::SlotWeapon, 1), rifle);
    EXPECT_EQ(SlotImage(InGamePanel::SlotWeapon, 2), rifle);
    EXPECT_EQ(p.WeaponImageOf(0), 0);

    // Category 6 shows no insignia.
    InGamePanel::SelectUnits(QV_AI::SelectList(three->index));
    EXPECT_EQ(SlotImage(InGamePanel::SlotRank, 0), 0);
}

TEST_F(InGamePanelTest, TheGermanSideHasItsOwnGrenade) {
    players->SetLocalSide(1);
    Open();
    EXPECT_EQ(Panel().GroupOfMonitor(0), enemy->index);
    EXPECT_EQ(ImageFile(Panel().SlotGadget(InGamePanel::SlotGrenade, 0), 1), "Gizmos\\GE_Grenade.bmp");
}
