// The soldier detail page over a finished battle: the insignia, the rows,
// the award buttons and arrows, the icon grid, and Back.
#include "screens/soldier_detail_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/data_bases.h"
#include "core/bitmap.h"
#include "network/medal_data.h"
#include "network/net_manager.h"
#include "screens/debriefing_screen.h"
#include "tests/screens/screens_rig.h"
#include "tests/screens/soldier_detail_fixture.h"
#include "ui/drawing.h"
#include "ui/gadget.h"
#include "ui/text_edit.h"

namespace {

using Screen = SoldierDetailScreen;

class SoldierDetail : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        load_data_bases();
        fixture.Build();
        Texts().clear();
        QV_UI::SetTextRecorder(&RecordText);
    }
    void TearDown() override {
        QV_UI::SetTextRecorder(nullptr);
        stack->CloseAllWindows();
        if (TheNetManager) TheNetManager->ClearQueue(QV_Net::PhaseDebriefing);
        fixture.TearDown();
        free_data_base_tables();
        ScreensTest::TearDown();
    }

    static Screen& Page() { return Screen::Get(); }
    // Pushed and ticked past its fade-in.
    void Enter() {
        stack->PushWindow(&Page(), 0);
        for (int i = 0; i < 20 && Page().IsFading(); ++i) Tick();
        ASSERT_FALSE(Page().IsFading());
        ASSERT_TRUE(Page().IsOpen());
    }
    // The texts of the last frame.
    void Frame() {
        Texts().clear();
        Tick();
    }
    // The text drawn last at a point; "" when none.
    static std::string TextAt(float x, float y) {
        std::string found;
        for (const QV_UI::DrawnText& t : Texts())
            if (std::fabs(t.x - x) < 0.5f && std::fabs(t.y - y) < 0.5f) found = t.text.GetNarrow();
        return found;
    }
    static std::string CountShown() { return TextAt(50, 386); }
    static int RowTop(int row) { return 253 + 31 * row; }
    void ClickAward(int row) { Click(720, RowTop(row) + 14); }
    void ClickNextKind() { Click(118, 414); }
    void ClickPreviousKind() { Click(80, 414); }
    void ClickIcon(int slot) { Click(801 + 41 * (slot % 4) + 19, 250 + 35 * (slot / 4) + 15); }
    void ClickSide(int side) { Click(side == 0 ? 825 : 893, 204); }
    void SelectKind(int kind) {
        while (Page().GetSelectedKind() != kind) ClickNextKind();
    }
    int MedalEventsQueued() const {
        return TheNetManager ? TheNetManager->GetQueue(QV_Net::PhaseDebriefing).Count() : 0;
    }

    static std::vector<QV_UI::DrawnText>& Texts() {
        static std::vector<QV_UI::DrawnText> texts;
        return texts;
    }
    static void RecordText(const QV_UI::DrawnText& drawn) { Texts().push_back(drawn); }

    FinishedBattle fixture;
};

std::string ImageFile(const QV_UI::Gadget* gadget, int index) {
    const QV_Util::Bitmap* image = gadget ? gadget->GetImage(index) : nullptr;
    return image ? image->fileName.GetNarrow() : std::string();
}

}  // namespace

TEST(SoldierDetailInsignia, EveryNationAndRankHasItsSetsPictureOrNone) {
    // The sets by nation code: 0 us, 1 br, 2 cn, 3 fr, 4 h, 5 ss, 7 fj;
    // nation 6 has none.
    const struct {
        int nation;
        int first;  // the private's slot; 0 for no insignia
    } nations[] = {{0, 1}, {1, 9}, {2, 17}, {3, 25}, {4, 33}, {5, 41}, {6, 0}, {7, 49}, {-1, 0}, {8, 0}};
    for (const auto& n : nations)
        for (int rank = -1; rank <= 9; ++rank) {
            SCOPED_TRACE(testing::Message() << "nation " << n.nation << " rank " << rank);
            const bool shown = n.first > 0 && rank >= 0 && rank <= 7;
            EXPECT_EQ(Screen::InsigniaSlot(n.nation, rank), shown ? n.first + rank : 0);
        }
    EXPECT_EQ(Screen::InsigniaSlot(0, 0), 1);
    EXPECT_EQ(Screen::InsigniaSlot(7, 7), 56);
}

TEST(SoldierDetailBars, ABarShowsTheLowerShareOfItsBlockAndALevelAbove999LeavesIt) {
    const struct {
        int level;
        int top;        // destination top of a bar from 278 to 300
        int sourceTop;  // of the 22 x 22 block
    } cases[] = {{999, 278, 0}, {499, 290, 11}, {249, 295, 16}, {0, 300, 22}, {-5, 300, 22}, {1000, 278, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        QV_Util::Bitmap bar{QV_Util::String()};
        bar.destRect = {337, 278, 359, 300};
        bar.sourceRect = {0, 0, 22, 22};
        Screen::SetBarLevel(bar, c.level);
        EXPECT_EQ(bar.destRect.top, c.top);
        EXPECT_EQ(bar.destRect.bottom, 300);
        EXPECT_EQ(bar.sourceRect.top, c.sourceTop);
        EXPECT_EQ(bar.sourceRect.bottom, 22);
    }
}

TEST_F(SoldierDetail, OpensOnTheLocalSidesFirstGroupWithItsRowsNamesAndPictures) {
    Enter();
    EXPECT_EQ(Page().GetFlags(), 0x18u);
    EXPECT_EQ(CurrentScreenId, 0);
    EXPECT_EQ(Page().GetShownPlayer(), 0);
    EXPECT_EQ(Page().GetSelectedKind(), 0);
    EXPECT_EQ(Page().GetSelectedSlot(), 0);
    EXPECT_EQ(ImageFile(Page().GetIcon(0, 0), 0), "USGroupIcons\\1.bmp");
    EXPECT_EQ(ImageFile(Page().GetIcon(0, 1), 0), "USGroupIcons\\5.bmp");
    EXPECT_EQ(ImageFile(Page().GetIcon(1, 1), 0), "GEGroupIcons\\5.bmp");
    EXPECT_FALSE(Page().GetIcon(1, 0)->IsEnabled());
    EXPECT_TRUE(Page().GetIcon(1, 0)->IsHidden());
    EXPECT_FALSE(Page().GetSelector(0)->IsHidden());

    // The squad: five rows, names in upper case, the insignia of each
    // man's set (the staff sergeant's "ssgt"; none for nation 6 and rank 9).
    ASSERT_EQ(Page().GetRowCount(), 5);
    EXPECT_EQ(Page().GetNames(), (std::vector<QV_Util::String>{"MILLER", "HOBBS", "KOWALSKI", "DUBOIS", "CARTER"}));
    const int insignia[5] = {4, 9, 0, 0, 2};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const QV_UI::Gadget* badge = Page().GetRowGadget(row, 2);
        EXPECT_EQ(badge->GetImageIndex(), insignia[row]);
        EXPECT_FALSE(Page().GetRowGadget(row, 0)->IsHidden());
    }
    EXPECT_EQ(ImageFile(Page().GetRowGadget(0, 2), 4), "Ranks\\us_ssgt.bmp");
    EXPECT_EQ(ImageFile(Page().GetRowGadget(0, 2), 1), "Ranks\\us_pvt.bmp");
    EXPECT_EQ(ImageFile(Page().GetRowGadget(0, 2), 56), "Ranks\\fj_cpt.bmp");
    for (int row = 5; row < Screen::Rows; ++row) EXPECT_TRUE(Page().GetRowGadget(row, 0)->IsHidden()) << row;

    // One weapon picture per weapon, in the order the unit table first
    // names it: Garand, Thompson, Carbine, Kar 98k, MP 40.
    const char* const guns[] = {"", "Guns\\1003.bmp", "Guns\\1005.bmp", "Guns\\1008.bmp", "Guns\\12008.bmp",
                                "Guns\\12003.bmp"};
    for (int row = 0; row < Screen::Rows; ++row)
        for (int image = 1; image <= 5; ++image)
            EXPECT_EQ(ImageFile(Page().GetRowGadget(row, 1), image), guns[image]) << row << " " << image;
    EXPECT_EQ(Page().GetRowGadget(0, 1)->GetImageCount(), 6);
    const int weapons[5] = {1, 2, 1, -1, 3};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const QV_UI::Gadget* weapon = Page().GetRowGadget(row, 1);
        EXPECT_EQ(weapon->IsHidden(), weapons[row] < 0);
        if (weapons[row] > 0) { EXPECT_EQ(weapon->GetImageIndex(), weapons[row]); }
    }

    // The type's name, member count and description.
    const int type = FinishedBattle::TypeOf(1001);
    EXPECT_EQ(dynamic_cast<QV_UI::TextEdit*>(Page().GetGadget(Screen::TypeNameField))->GetText(),
              QV_Util::String("US Rifle Squad"));
    EXPECT_EQ(dynamic_cast<QV_UI::TextEdit*>(Page().GetGadget(Screen::MemberCountField))->GetText(),
              QV_Util::String("12"));
    EXPECT_EQ(dynamic_cast<QV_UI::TextEdit*>(Page().GetGadget(Screen::DescriptionField))->GetText(),
              QV_Util::String(GroupTypeTable::GetDescription(type)));
    EXPECT_EQ(Page().GetGadget(Screen::FlagGadget)->GetImageIndex(), 0);
}

TEST_F(SoldierDetail, RowsLeaveOutVehicleUnitsAndShowBarsStatisticsAndAwards) {
    soldier& miller = *fixture.squadMen[0];
    // Experience raised, marksmanship lowered, the fifth value raised, the
    // sixth lowered; the fourth value has no change and stays green.
    miller.facts.skill_gains[0] = 12;
    miller.facts.skill_gains[1] = -3;
    miller.facts.skill_gains[2] = 0;
    miller.facts.skill_gains[3] = 7;
    miller.facts.values_44[0] = -1;
    const int32_t tallies[5] = {1, 2, 3, 4, 5};
    std::copy(std::begin(tallies), std::end(tallies), miller.facts.statistics);
    miller.facts.results[1] = 1;
    miller.facts.results[5] = 2;
    fixture.squadMen[1]->health = 2;
    fixture.squadMen[2]->health = 3;
    fixture.squadMen[3]->health = 4;
    Enter();
    Frame();

    // Bars left to right: health, fifth, experience, second, third,
    // fourth, sixth.
    const int blue = Screen::BlueBlock, green = Screen::GreenBlock, red = Screen::RedBlock;
    const int millerBars[7] = {green, blue, blue, red, green, green, red};
    for (int bar = 0; bar < 7; ++bar) EXPECT_EQ(Page().GetDrawnBlock(0, bar), millerBars[bar]) << bar;
    EXPECT_EQ(Page().GetDrawnBlock(1, 0), red);
    EXPECT_EQ(Page().GetDrawnBlock(2, 0), red);
    EXPECT_EQ(Page().GetDrawnBlock(3, 0), red);
    // The captured corporal's experience bar is the surrender icon.
    EXPECT_EQ(Page().GetDrawnBlock(4, 2), Screen::SurrenderIcon);
    EXPECT_EQ(Page().GetDrawnBlock(4, 1), green);
    EXPECT_EQ(Page().GetDrawnBlock(5, 0), Screen::NoBlock);
    // The statistics: fourth and fifth, first and second, the third.
    EXPECT_EQ(TextAt(560, RowTop(0) + 16), "9");
    EXPECT_EQ(TextAt(608, RowTop(0) + 16), "3");
    EXPECT_EQ(TextAt(656, RowTop(0) + 16), "3");
    EXPECT_EQ(TextAt(238, RowTop(0) + 1), "MILLER");
    EXPECT_EQ(TextAt(238, RowTop(4) + 1), "CARTER");
    EXPECT_EQ(Page().GetDrawnMiniatures(0), (std::vector<int32_t>{1, 5}));
    EXPECT_TRUE(Page().DrewAwardPicture());

    // The tank's vehicle unit is left out: two rows, the crew.
    ClickIcon(1);
    EXPECT_EQ(Page().GetSelectedSlot(), 1);
    EXPECT_EQ(Page().GetRowCount(), 2);
    EXPECT_EQ(Page().GetNames(), (std::vector<QV_Util::String>{"REED", "SHAW"}));
    // Under the tank's own type: its group's type index (from its formation
    // code) is the rifle squad's row, and must not pick the words.
    auto field = [](int id) { return dynamic_cast<QV_UI::TextEdit*>(Page().GetGadget(id))->GetText(); };
    EXPECT_EQ(field(Screen::TypeNameField), QV_Util::String("M4 Sherman"));
    EXPECT_EQ(field(Screen::MemberCountField), QV_Util::String("5"));
    // The gun crew's gun stands third: four rows, its men in order.
    ClickIcon(2);
    ASSERT_EQ(Page().GetRowCount(), 4);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Page().GetRowSoldier(row), fixture.gunMen[row]->index) << row;
    EXPECT_EQ(Page().GetNames(), (std::vector<QV_Util::String>{"BAKER", "COLE", "DUNN", "ELLIS"}));
    EXPECT_EQ(field(Screen::TypeNameField), QV_Util::String("US 57 mm AT Gun"));
    EXPECT_FALSE(Page().GetSelector(2)->IsHidden());
    EXPECT_TRUE(Page().GetSelector(0)->IsHidden());
}

TEST_F(SoldierDetail, TheArrowsCycleTheKindAndAwardsGoToOwnRowsWhileTheKindLasts) {
    Enter();
    // Next: 1, 2, 3, 4, 5, 0; previous back again.
    for (int kind : {1, 2, 3, 4, 5, 0}) {
        ClickNextKind();
        EXPECT_EQ(Page().GetSelectedKind(), kind);
    }
    for (int kind : {5, 4, 3, 2, 1, 0}) {
        ClickPreviousKind();
        EXPECT_EQ(Page().GetSelectedKind(), kind);
    }

    // Kinds 0 and 5 give nothing.
    for (int kind : {0, 5}) {
        SelectKind(kind);
        ClickAward(0);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(fixture.squadMen[0]->facts.results[k], 0) << kind;
    }
    EXPECT_EQ(MedalEventsQueued(), 0);

    // Kind 3: two to give, then none; the count shown drops with each.
    SelectKind(3);
    Frame();
    EXPECT_EQ(CountShown(), "2");
    ClickAward(0);
    Frame();
    EXPECT_EQ(fixture.squadMen[0]->facts.results[3], 1);
    EXPECT_EQ(CountShown(), "1");
    ClickAward(1);
    Frame();
    EXPECT_EQ(fixture.squadMen[1]->facts.results[3], 1);
    EXPECT_EQ(CountShown(), "0");
    ClickAward(2);
    EXPECT_EQ(fixture.squadMen[2]->facts.results[3], 0);
    // Each award given went out as a medal event of the local player.
    ASSERT_EQ(MedalEventsQueued(), 2);
    const auto* sent = dynamic_cast<const QV_Net::MedalData*>(TheNetManager->GetQueue(QV_Net::PhaseDebriefing).Get(1));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GetPlayer(), 0);
    EXPECT_EQ(sent->GetTurn(), -1);
    EXPECT_EQ(sent->GetUnit(), fixture.squadMen[1]->index);
    EXPECT_EQ(sent->GetAward(), 3);

    // The opponent's rows give nothing, and the kind starts at 0 there.
    ClickSide(1);
    EXPECT_EQ(Page().GetShownPlayer(), 1);
    EXPECT_EQ(Page().GetSelectedKind(), 0);
    EXPECT_EQ(Page().GetRowCount(), 2);
    SelectKind(3);
    Frame();
    EXPECT_EQ(CountShown(), "1");
    ClickAward(0);
    Frame();
    EXPECT_EQ(CountShown(), "1");
    EXPECT_EQ(MedalEventsQueued(), 2);
}

TEST_F(SoldierDetail, InTheGroupWhoseVehicleStandsThirdEachRowsButtonAwardsThatRowsMan) {
    Enter();
    ClickIcon(2);
    SelectKind(4);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ClickAward(row);
        EXPECT_EQ(fixture.gunMen[row]->facts.results[4], 1);
    }
    EXPECT_EQ(fixture.gunUnit->facts.results[4], 0);
    EXPECT_EQ(fixture.gunMen[3]->facts.results[4], 0);
    // Row 4's soldier with kind 1.
    SelectKind(1);
    ClickAward(3);
    EXPECT_EQ(fixture.gunMen[3]->facts.results[1], 1);
    EXPECT_EQ(fixture.gunMen[2]->facts.results[1], 0);
}

TEST_F(SoldierDetail, TwentyIconsForTwentyThreeGroupsAndNoAwardPictureForASideWithoutGroups) {
    // The fixture's German groups go; side 0 gets twenty more squads.
    for (full_group* g : {fixture.germans, fixture.panzer}) {
        for (soldier* u = g->first_unit; u;) {
            soldier* next = u->next_in_group;
            TheScenario->delete_unit(u->index);
            u = next;
        }
        g->first_unit = nullptr;
        TheScenario->delete_group(g->index);
    }
    for (int i = 0; i < 20; ++i) fixture.Group(0, 1002, 0, 0);
    Enter();
    for (int slot = 0; slot < Screen::IconSlots; ++slot) {
        EXPECT_NE(Page().GetIcon(0, slot), nullptr) << slot;
        EXPECT_GE(Page().GetGroupSlot(0, slot), 0) << slot;
    }
    // Ids 11 on: 20 icons, 12 x (field, insignia), 12 weapons, 20
    // selectors, 12 award buttons.
    EXPECT_EQ(Page().GetGadgetCount(), 11 + 20 + 24 + 12 + 20 + 12);
    Frame();
    EXPECT_TRUE(Page().DrewAwardPicture());
    ClickSide(1);
    EXPECT_EQ(Page().GetShownPlayer(), 1);
    EXPECT_EQ(Page().GetRowCount(), 0);
    Frame();
    EXPECT_FALSE(Page().DrewAwardPicture());
    EXPECT_EQ(CountShown(), "0");
}

TEST_F(SoldierDetail, BackReturnsToTheDebriefing) {
    Enter();
    Click(310, 686);
    EXPECT_EQ(Page().GetChosenAction(), 4);
    for (int i = 0; i < 20 && Page().IsOpen(); ++i) Tick();
    EXPECT_FALSE(Page().IsOpen());
    ASSERT_EQ(stack->GetWindowCount(), 1);
    EXPECT_EQ(stack->GetWindow(0), &DebriefingScreen::Get());
}

TEST(SoldierDetailContent, TheInstallationHoldsThePagesPicturesAndSound) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    const std::filesystem::path menus = std::filesystem::path(game) / "menus";
    for (const char* file :
         {"Medals/A_MOH.bmp", "Medals/G_Wound_Badge.bmp", "Medals/Mini_WoundBar.bmp.bmp", "Medals/Mini_VC.bmp",
          "Medals/CA_1935_45.bmp", "Medals/Mini_1939_45.bmp", "SoldierDetail/Soldier_Detail_QOVA.bmp",
          "SoldierDetail/Stats_Field.bmp", "Gizmos/Blue_Block.bmp", "Gizmos/Green_Block.bmp", "Gizmos/Red_Block.bmp",
          "Gizmos/Surrender_Icon.bmp", "Gizmos/Side_Selection_0.bmp", "Gizmos/Side_Selection_1.bmp",
          "Gizmos/Scroll_Arrow_L.bmp", "Gizmos/Scroll_Arrow_R.bmp"})
        EXPECT_TRUE(std::filesystem::exists(menus / file)) << file;
    bool click = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game))
        if (entry.path().filename() == "ClickB.wav") click = true;
    EXPECT_TRUE(click);
}
