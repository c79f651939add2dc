// The scenario editor's screen on the editor fixture: the lists, the map's
// cells, tools and paint, the controls, the file lists and the save's
// checks.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bitmap.h"
#include "screens/message_box_screen.h"
#include "screens/save_popup_screen.h"
#include "tests/editor/editor_fixture.h"
#include "ui/text_edit.h"

namespace {

TEST_F(EditorScreenTest, TheListsMoveGroupsBetweenAvailableReserveAndForce) {
    // Side 0, class 0: the rifle platoon, then the ten extras.
    ASSERT_EQ(Screen().AvailableTypes(0, 0).size(), 11u);
    EXPECT_EQ(Screen().AvailableTypes(1, 2), std::vector<int32_t>{5});
    EXPECT_EQ(Screen().AvailableTypes(0, 1), std::vector<int32_t>{1});

    Click(100, RowY(kAvailableTop, 0));
    Click(100, RowY(kAvailableTop, 0));
    EXPECT_EQ(Screen().ReserveList(0, 0).GetCount(0), 2);
    Click(100, RowY(kReserveTop, 0));
    EXPECT_EQ(Screen().ReserveList(0, 0).GetCount(0), 1);
    EXPECT_EQ(Screen().ForceList(0, 0).GetCount(0), 1);
    RightClick(100, RowY(kForceTop, 0));
    EXPECT_TRUE(Screen().ForceList(0, 0).IsEmpty());
    EXPECT_EQ(Screen().ReserveList(0, 0).GetCount(0), 2);
    RightClick(100, RowY(kReserveTop, 0));
    EXPECT_EQ(Screen().ReserveList(0, 0).GetCount(0), 1);
    // Rows below the last entry do nothing.
    Click(100, RowY(kReserveTop, 3));
    RightClick(100, RowY(kReserveTop, 3));
    EXPECT_EQ(Screen().GetReserveCount(0), 1);
    EXPECT_EQ(Screen().GetForceCount(0), 0);
    // Nothing went to side 1 or another class.
    EXPECT_EQ(Screen().GetReserveCount(1) + Screen().GetForceCount(1), 0);
    EXPECT_TRUE(Screen().ReserveList(0, 1).IsEmpty());
}

TEST_F(EditorScreenTest, PagingTenReserveEntriesAndResettingTheFirstRows) {
    // The available list's first nine types, then page down (eleven types:
    // the first row becomes 2) and its row 7, the tenth type.
    for (int r = 0; r < 9; ++r) Click(100, RowY(kAvailableTop, r));
    Click(31, 104);
    ASSERT_EQ(State().firstRow[EditorState::Available], 2);
    Click(100, RowY(kAvailableTop, 7));
    ASSERT_EQ(State().entryCount[EditorState::Reserve], 10);

    Click(31, 322);  // reserve page down
    EXPECT_EQ(State().firstRow[EditorState::Reserve], 1);
    g_drawn.clear();
    Tick();
    const QAI::GroupListEntry second = Screen().ReserveList(0, 0).GetEntry(1);
    ASSERT_EQ(DrawnAt(55, kReserveTop).size(), 1u);
    EXPECT_EQ(DrawnAt(55, kReserveTop)[0], group_data_base::get_name(second.type));
    EXPECT_EQ(DrawnAt(55, kReserveTop + 16 * 8).size(), 1u);
    EXPECT_TRUE(DrawnAt(55, kReserveTop + 16 * 9).empty());

    // Removing one entry (each holds one group) brings the first row back.
    RightClick(100, RowY(kReserveTop, 0));
    EXPECT_EQ(State().entryCount[EditorState::Reserve], 9);
    EXPECT_EQ(State().firstRow[EditorState::Reserve], 0);
    EXPECT_EQ(Screen().ReserveList(0, 0).GetCount(second.type), 0);

    // The class tab and the side put all three lists back to their first rows.
    const struct {
        const char* what;
        int x, y;
    } resets[] = {{"class tab", 154, 31}, {"side switch", 416, 113}};
    for (const auto& reset : resets) {
        Click(39, 31);
        Click(31, 104);
        ASSERT_GT(State().firstRow[EditorState::Available], 0) << reset.what;
        State().firstRow[EditorState::Reserve] = 1;
        State().firstRow[EditorState::Force] = 1;
        Click(reset.x, reset.y);
        for (int list = 0; list < 3; ++list) EXPECT_EQ(State().firstRow[list], 0) << reset.what << " list " << list;
    }
    EXPECT_EQ(Screen().GetCurrentSide(), 1);
    Click(416, 67);
}

TEST_F(EditorScreenTest, TheCellUnderAPointAndBackAtTheFourCorners) {
    const struct {
        int x, y, cx, cy;
        int left, top, right, bottom;
    } corners[] = {
        {473, 59, 0, 0, 473, 59, 499, 85},
        {1006, 59, 19, 0, 980, 59, 1007, 85},
        {473, 592, 0, 19, 473, 566, 499, 593},
        {1006, 592, 19, 19, 980, 566, 1007, 593},
    };
    for (const auto& c : corners) {
        int cx = -1, cy = -1;
        EditorCellAt(c.x, c.y, 20, 20, cx, cy);
        EXPECT_EQ(cx, c.cx) << c.x << "," << c.y;
        EXPECT_EQ(cy, c.cy) << c.x << "," << c.y;
        int l = 0, t = 0, r = 0, b = 0;
        EditorCellRect(c.cx, c.cy, 20, 20, l, t, r, b);
        EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{c.left, c.top, c.right, c.bottom}));
        // The cell's centre lies in it.
        EditorCellAt(CellX(c.cx), CellY(c.cy), 20, 20, cx, cy);
        EXPECT_EQ(cx * 100 + cy, c.cx * 100 + c.cy);
    }
}

TEST_F(EditorScreenTest, VictoryToolsPlaceRemoveAndReplace) {
    TakeWorld(0);
    ASSERT_TRUE(State().worldLoaded);
    ASSERT_EQ(QAI::CMapManager::GetWidth(), 20);
    ASSERT_EQ(QAI::CMapManager::GetHeight(), 20);
    ChooseTool(0);
    Click(CellX(19), CellY(19));
    QAI::CMapCell cell = QAI::CMapManager::GetCell(19, 19);
    EXPECT_EQ(cell.victoryControl, 0);
    EXPECT_EQ(cell.victoryPoints, 4);
    Click(CellX(19), CellY(19));
    cell = QAI::CMapManager::GetCell(19, 19);
    EXPECT_EQ(cell.victoryControl, -1);
    EXPECT_EQ(cell.victoryPoints, 0);
    Click(CellX(19), CellY(19));
    ChooseTool(3);
    Click(CellX(19), CellY(19));
    cell = QAI::CMapManager::GetCell(19, 19);
    EXPECT_EQ(cell.victoryControl, 1);
    EXPECT_EQ(cell.victoryPoints, 2);
    // A territory tool does nothing on a click.
    ChooseTool(8);
    Click(CellX(19), CellY(19));
    EXPECT_EQ(QAI::CMapManager::GetCell(19, 19).victoryControl, 1);
}

TEST_F(EditorScreenTest, TerritoryIsPaintedOncePerCellWhileTheButtonIsHeld) {
    TakeWorld(0);
    ASSERT_TRUE(State().worldLoaded);
    ChooseTool(7);
    Paint(5, 5);
    ASSERT_EQ(Owner(5, 5), 1);

    // Side 0 next to side 1 is refused; neutral takes.
    ChooseTool(6);
    Paint(6, 5);
    EXPECT_EQ(Owner(6, 5), 2);
    EXPECT_EQ(QAI::CMapManager::GetCell(6, 5).sides[0].value, 0);
    ChooseTool(8);
    Paint(6, 5);
    EXPECT_EQ(QAI::CMapManager::GetCell(6, 5).sides[2].value, 1);

    // Held over one cell: painted once. A fresh grid under the held button
    // shows whether it is painted again.
    ChooseTool(6);
    HoldOver(10, 10);
    input::test::PressButton(0);
    Tick();
    ASSERT_EQ(Owner(10, 10), 0);
    QAI::CMapManager::Init();
    QAI::CMapManager::CreateGrid(20, 20);
    Tick();
    Tick();
    EXPECT_NE(Owner(10, 10), 0);
    HoldOver(11, 10);
    EXPECT_EQ(Owner(11, 10), 0);
    HoldOver(10, 10);
    EXPECT_EQ(Owner(10, 10), 0);
    input::test::ReleaseButton(0);
    Tick();

    // Another world: the first paint on the cell last painted takes.
    TakeWorld(0);
    ASSERT_TRUE(State().worldLoaded);
    ASSERT_NE(Owner(10, 10), 0);
    Paint(10, 10);
    EXPECT_EQ(Owner(10, 10), 0);
}

TEST_F(EditorScreenTest, SupportButtonsFollowTheCountAndTheSide) {
    QV_UI::Gadget& plus = Gadget(EditorScreen::FirstSupportButton);
    QV_UI::Gadget& minus = Gadget(EditorScreen::FirstSupportButton + 1);
    EXPECT_TRUE(plus.IsEnabled());
    EXPECT_FALSE(minus.IsEnabled());
    for (int i = 0; i < 9; ++i) Click(365, 196);
    EXPECT_EQ(Screen().SupportCount(0, 0), 9);
    EXPECT_FALSE(plus.IsEnabled());
    EXPECT_TRUE(minus.IsEnabled());
    Click(365, 196);
    EXPECT_EQ(Screen().SupportCount(0, 0), 9);
    // The switch's own pass sets the buttons for side 1.
    Click(416, 113);
    EXPECT_TRUE(plus.IsEnabled());
    EXPECT_FALSE(minus.IsEnabled());
    Click(416, 67);
    EXPECT_FALSE(plus.IsEnabled());
    Click(343, 196);
    EXPECT_EQ(Screen().SupportCount(0, 0), 8);
    EXPECT_TRUE(plus.IsEnabled());
    // The count is drawn, centred, in grey.
    g_drawn.clear();
    Tick();
    ASSERT_EQ(DrawnAt(431, 196).size(), 1u);
    EXPECT_EQ(DrawnAt(431, 196)[0], "8");
}

TEST_F(EditorScreenTest, ThePointsFieldKeepsSevenDigitsAndShowsZeroWhenEmpty) {
    Click(134, 736);
    auto& field = dynamic_cast<QV_UI::TextEdit&>(Gadget(EditorScreen::PointsField));
    ASSERT_EQ(Screen().GetFocus(), &field);
    field.SetText(QV_Util::String(), true);
    field.KeyInput(QV_Util::String("123456789x"));
    Tick();
    EXPECT_EQ(std::string(field.GetText().GetNarrow()), "1234567");
    EXPECT_EQ(Screen().PurchasePoints(0), 1234567);
    field.KeyInput(QV_Util::String(std::u16string(7, u'\b')));
    EXPECT_TRUE(field.GetText().Empty());
    Tick();
    EXPECT_EQ(Screen().PurchasePoints(0), 0);
    EXPECT_EQ(std::string(field.GetText().GetNarrow()), "0");
    // Typed before the "0" shown, where the caret stayed.
    EXPECT_EQ(field.GetCaret(), 0);
    field.KeyInput(QV_Util::String("5"));
    Tick();
    EXPECT_EQ(std::string(field.GetText().GetNarrow()), "50");
    // Leading zeros go.
    field.SetText(QV_Util::String("0042"), true);
    Tick();
    EXPECT_EQ(std::string(field.GetText().GetNarrow()), "42");
    EXPECT_EQ(Screen().PurchasePoints(0), 42);
    field.SetText(QV_Util::String("50"), true);
    Tick();
    // Each side has its own points.
    Click(416, 113);
    EXPECT_EQ(std::string(field.GetText().GetNarrow()), "0");
    EXPECT_EQ(Screen().PurchasePoints(0), 50);
}

TEST_F(EditorScreenTest, FileListsAndWorldsWithAndWithoutASize) {
    QV_UI::Gadget& up = Gadget(EditorScreen::FileUp);
    QV_UI::Gadget& down = Gadget(EditorScreen::FileDown);
    Click(966, 664);  // seven custom battles
    EXPECT_EQ(State().fileListMode, EditorState::CustomBattles);
    EXPECT_EQ(State().fileList.size(), 7u);
    EXPECT_FALSE(up.IsEnabled());
    EXPECT_FALSE(down.IsEnabled());
    Click(966, 687);  // eight stock battles
    EXPECT_EQ(State().fileList.size(), 8u);
    EXPECT_EQ(std::string(State().fileList[0].GetNarrow()), "stock0");
    EXPECT_TRUE(up.IsEnabled());
    EXPECT_TRUE(down.IsEnabled());
    Click(876, 668);
    EXPECT_EQ(State().firstFileRow, 1);

    // A world without a size, and one under 10 units wide (no cells): the
    // list stays open, the map hidden.
    Click(966, 641);
    ASSERT_EQ(State().fileList.size(), 4u);
    for (int row : {1, 2}) {
        Click(600, RowY(kFileTop, row));
        EXPECT_EQ(State().fileListMode, EditorState::Worlds) << row;
        EXPECT_FALSE(State().worldLoaded) << row;
        EXPECT_EQ(Gadget(EditorScreen::MapArea).GetImage(0), nullptr) << row;
        EXPECT_FALSE(Gadget(EditorScreen::SaveButton).IsEnabled()) << row;
    }

    // The village: its picture shows and the list closes.
    Click(600, RowY(kFileTop, 3));
    EXPECT_TRUE(State().worldLoaded);
    EXPECT_EQ(State().fileListMode, EditorState::NoList);
    EXPECT_EQ(QAI::CMapManager::GetWidth(), 36);
    EXPECT_NE(Gadget(EditorScreen::MapArea).GetImage(0), nullptr);
    EXPECT_TRUE(Gadget(EditorScreen::SaveButton).IsEnabled());
    EXPECT_TRUE(Gadget(EditorScreen::BriefingButton).IsEnabled());
    EXPECT_FALSE(Gadget(EditorScreen::FileRows).IsEnabled());
}

// The file buttons and the exit show their lit pictures under the mouse
// and pressed, loaded as they are (no flags: nothing in them see-through).
TEST_F(EditorScreenTest, TheFileButtonsShowTheirLitPicturesWhole) {
    const struct {
        int id;
        const char* image;
    } buttons[] = {{EditorScreen::SaveButton, "Gizmos\\Editor_Save.bmp"},
                   {EditorScreen::StockBattlesButton, "Gizmos\\Editor_Save.bmp"},
                   {EditorScreen::CustomBattlesButton, "Gizmos\\Editor_Save.bmp"},
                   {EditorScreen::WorldsButton, "Gizmos\\Editor_Save.bmp"},
                   {EditorScreen::ExitButton, "Gizmos\\Editor_Exit.bmp"}};
    for (const auto& b : buttons)
        for (int image : {1, 2}) {
            SCOPED_TRACE(std::to_string(b.id) + " image " + std::to_string(image));
            const QV_Util::Bitmap* lit = Gadget(b.id).GetImage(image);
            ASSERT_NE(lit, nullptr);
            EXPECT_EQ(lit->fileName.ToUtf8(), b.image);
            EXPECT_EQ(lit->loadFlags, 0);
        }
}

TEST_F(EditorScreenTest, SaveChecksEachSideAndOpensThePopupOnAValidBattle) {
    TakeWorld(0);
    ASSERT_TRUE(State().worldLoaded);
    const std::string forces = "This scenario is invalid - Each side must have at least one playable group.";
    const std::string territory = "This scenario is invalid - Each side must control some territory.";
    // Side 0: one reserve rifle platoon (10 points); side 1: a force group.
    Screen().AddReserveGroup(0);
    Screen().AddForceGroup(3);
    const struct {
        const char* what;
        int points0;
        bool side0Land, side1Land;
        std::string message;  // empty: the popup
    } cases[] = {
        {"reserve bought with one point too few", 9, true, true, forces},
        {"no side-0 territory", 10, false, true, territory},
        {"no side-1 territory", 10, true, false, territory},
        {"reserve cost equal to the points, force with 0 points", 10, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen().PurchasePoints(0) = c.points0;
        Screen().PurchasePoints(1) = 0;
        QAI::CMapManager::Init();
        QAI::CMapManager::CreateGrid(20, 20);
        if (c.side0Land) QAI::CMapManager::AddControlLocation({1, 1, 1, 0}, 0);
        if (c.side1Land) QAI::CMapManager::AddControlLocation({18, 18, 1, 1}, 0);
        SavePopupScreen::Get().SetName("left over");
        Click(966, 711);
        if (c.message.empty()) {
            EXPECT_FALSE(MessageBoxScreen::IsOpen());
            EXPECT_TRUE(SavePopupScreen::Get().IsOnStack());
            EXPECT_EQ(SavePopupScreen::Get().GetName(), "");
        } else {
            EXPECT_TRUE(MessageBoxScreen::IsOpen());
            EXPECT_EQ(MessageBoxScreen::GetText(), c.message);
            EXPECT_FALSE(SavePopupScreen::Get().IsOnStack());
            MessageBoxScreen::Close();
        }
    }
    // What the popup's OK does: its name taken, then the completion.
    const fs::path written = install_.Path() / "game" / "save" / "custombattles" / "Hill 112.btl";
    ASSERT_FALSE(fs::exists(written));
    SavePopupScreen::Get().SetName("Hill 112");
    SaveEditedBattle();
    std::ifstream in(written, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, 87),
              "# Scenario file Hill 112\r\n# \r\n\r\n[Environment]\r\nWORLDFILE = \"models\\world\\Fixture.wld\"\r\n");
    stack->RemoveWindow(&SavePopupScreen::Get());
}

}  // namespace
