// The scenario editor's screen.
#include "editor/editor_screen.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "ai/map_manager.h"
#include "battle/battle_file.h"
#include "battle/custom_battle_file.h"
#include "battlefield/data_base.h"
#include "core/bitmap.h"
#include "core/file_helpers.h"
#include "core/util_library.h"
#include "editor/editor_battle_file.h"
#include "screens/briefing_text_screen.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "screens/save_popup_screen.h"
#include "screens/screen_trace.h"
#include "services/audio.h"
#include "services/direct_input.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "ui/radio.h"
#include "ui/text_edit.h"
#include "win/debug.h"
#include "win/paths.h"

// Shared by the free functions and the screen: scroll positions, cached list lengths, the open
// file list and the grid size. Code that changes a list has to bring entryCount up to date,
// because paging and drawing read the cached length.
EditorState TheEditorState;

namespace {

constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
// The map square in screen pixels. EditorCellAt, EditorCellRect and RenderMap all scale through
// these three values, so clicks, tints and markers stay lined up as long as they use the same
// ones.
constexpr int32_t kMapLeft = 473, kMapTop = 59, kMapSize = 534;
// Used for drawing rows and for turning a click back into a row, so the two agree.
constexpr int32_t kRowHeight = 16;
constexpr float kTextScale = 0.35f;
// Filtered and left-aligned, right-aligned, centred.
constexpr int32_t kLeft = 8, kRight = 10, kCentred = 9;
// The point values that RenderMap has markers for; they match the second column of kToolVictory.
constexpr int32_t kMajorPoints = 4, kMinorPoints = 2;
// "The selected scenario file is corrupt and cannot be used."
constexpr int32_t kCorruptScenarioText = 18;
constexpr const char* kClick = "ClickD.wav";
constexpr const char* kUpArrow = "Gizmos\\Scroll_Arrow_Up_2.bmp";
constexpr const char* kDownArrow = "Gizmos\\Scroll_Arrow_Down_2.bmp";
constexpr const char* kSaveImage = "Gizmos\\Editor_Save.bmp";

// Ordered so that 2 * control + (major ? 0 : 1) is the index: control 1 with minor points gives 3,
// the Axis minor marker.
constexpr const char* kMarkers[6] = {
    "Gizmos\\Allied_VL_Major.bmp", "Gizmos\\Allied_VL_Minor.bmp", "Gizmos\\Axis_VL_Major.bmp",
    "Gizmos\\Axis_VL_Minor.bmp",   "Gizmos\\Neutral_VL_Major.bmp", "Gizmos\\Neutral_VL_Minor.bmp"};
// Tools 0-5 place victory locations and 6-8 paint territory for owner tool - 6. The painting tools
// reuse the three major images.
constexpr const char* kToolImages[EditorScreen::kToolCount] = {
    "Gizmos\\VL_A1.bmp", "Gizmos\\VL_A2.bmp", "Gizmos\\VL_X1.bmp", "Gizmos\\VL_X2.bmp", "Gizmos\\VL_N1.bmp",
    "Gizmos\\VL_N2.bmp", "Gizmos\\VL_A1.bmp", "Gizmos\\VL_X1.bmp", "Gizmos\\VL_N1.bmp"};
constexpr int32_t kToolLeft[EditorScreen::kToolCount] = {534, 573, 612, 651, 690, 729, 837, 876, 915};
constexpr int32_t kSupportTop[EditorScreen::kSupportKinds] = {188, 217, 246, 275, 304, 333, 362, 391, 419};
// Weather value of each choice rectangle from the top.
constexpr int32_t kWeatherOrder[6] = {0, 2, 3, 1, 5, 4};
// (control, points) of the victory-location tools 0-5.
constexpr int32_t kToolVictory[6][2] = {{0, 4}, {0, 2}, {1, 4}, {1, 2}, {2, 4}, {2, 2}};

// Top of each group list's row gadget, and its row gadget.
constexpr int32_t kListRowGadget[3] = {EditorScreen::AvailableRows, EditorScreen::ReserveRows,
                                       EditorScreen::ForceRows};

// Returns a bare pointer, which each caller puts into a GadgetRef at once. With overImage the same
// picture also serves as image 2.
QV_UI::Button* MakeButton(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* image, bool overImage) {
    auto* button = new QV_UI::Button;
    button->SetRectLTRB(left, top, right, bottom);
    if (image) {
        button->SetImage(1, image, 0);
        if (overImage) button->SetImage(2, image, 0);
    }
    button->SetClickSound(kClick);
    return button;
}

// The choice rectangles are left to the caller. A choice's number is later read back with
// GetImageIndex, so it should be the value the screen stores.
QV_UI::Radio* MakeRadio(const char* image) {
    auto* radio = new QV_UI::Radio;
    radio->SetImage(1, image, 0);
    radio->SetImage(3, image, 0);
    radio->SetClickSound(kClick);
    return radio;
}

// An area without a picture of its own: Render writes the rows over it, and RowUnderMouse turns a
// click into a row number.
QV_UI::Gadget* MakeRows(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto* rows = new QV_UI::Gadget;
    rows->SetImageCount(1);
    rows->SetRectLTRB(left, top, right, bottom);
    return rows;
}

// Moves one row less than a page, so that a row from the old page stays in view. With 9 visible
// rows, a first row of 12 becomes 4, and then 0 because of the clamp.
void PageUp(int32_t& first, int32_t visible) {
    if (first > 0) first = std::max(0, first - (visible - 1));
}

// Stops when the last entry sits on the last visible row. With 20 entries and 9 visible rows the
// first row goes 0, 8, 11. If the entries fit on one page, count - visible is zero or less and
// nothing moves.
void PageDown(int32_t& first, int32_t visible, int32_t count) {
    if (first < count - visible) first = std::min(first + (visible - 1), count - visible);
}

// One owned cell is enough. Save asks this of both sides before it opens the popup.
bool SideHoldsTerritory(int32_t side) {
    for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells())
        if (cell.owner == side) return true;
    return false;
}

}  // namespace

// Resets scrolling, the file selection and the grid size, with selectedFile -1 meaning none. The
// file names and entryCount stay as they are: Close clears both itself, and Open recomputes the
// counts afterwards.
void EditorState::ForgetWorld() {
    for (int32_t& row : firstRow) row = 0;
    firstFileRow = 0;
    selectedFile = -1;
    worldFile = QV_Util::String();
    gridWidth = gridHeight = 0;
    worldLoaded = false;
    fileListMode = NoList;
}

// Folds the class codes of the type table into the three tabs: 0 stays 0, 2 and 3 become 1, and
// any other code, 1 included, becomes 2. The result is used directly as an array index.
int32_t EditorClassOfCode(int32_t classCode) {
    if (classCode == 0) return 0;
    return classCode == 2 || classCode == 3 ? 1 : 2;
}

// Every category other than 0 counts as side 1, so the result is a valid side index for any id.
int32_t EditorSideOfId(int32_t id) { return data_base_id_category(id) == 0 ? 0 : 1; }

// Scales the pixel offset in the map square to a cell, rounding down: on a grid 10 wide, x = 740
// gives 267 * 10 / 534 = 5. There is no range check here; callers get here through a click or
// mouse-over on MapArea.
void EditorCellAt(int32_t x, int32_t y, int32_t width, int32_t height, int32_t& cx, int32_t& cy) {
    cx = ((x - kMapLeft) * width) / kMapSize;
    cy = ((y - kMapTop) * height) / kMapSize;
}

// The right and bottom edges are computed as the left and top of the next cell, so neighbours
// share an edge and rounding leaves no gaps. On a grid 4 wide, cell 0 spans 473 to 606 and cell 1
// spans 606 to 740.
void EditorCellRect(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t& left, int32_t& top,
                    int32_t& right, int32_t& bottom) {
    // Avoids a division by zero while no grid size is known; the caller gets an empty rectangle.
    if (width < 1 || height < 1) {
        left = top = right = bottom = 0;
        return;
    }
    left = kMapLeft + (kMapSize * cx) / width;
    top = kMapTop + (kMapSize * cy) / height;
    right = kMapLeft + (kMapSize * (cx + 1)) / width;
    bottom = kMapTop + (kMapSize * (cy + 1)) / height;
}

// Looks the world up by its bare file name. The two sizes are stored together and only on success,
// so a failed lookup leaves the previous grid size in place.
bool ReadWorldGridSize(const QV_Util::String& worldFile) {
    std::string name, plain;
    GetFileName(std::string_view(worldFile.GetNarrow()), name);
    StripExtension(name, plain);
    // The size file names its sections in lower case.
    for (char& c : plain) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int32_t width = 0, height = 0;
    // A size below 10 units would make a grid without cells.
    if (!read_map_size(plain, width, height) || width < 1 || height < 1) return false;
    TheEditorState.gridWidth = width;
    TheEditorState.gridHeight = height;
    return true;
}

// Names are kept without their extension, as they are shown; ClickFileList puts the folder and
// extension back. The list goes back to its top, while resetting selectedFile is the caller's job.
void FillEditorFileList(const char* mask) {
    EditorState& s = TheEditorState;
    s.fileList.clear();
    s.firstFileRow = 0;
    for (const std::string& found : win::FindFiles(mask)) {
        std::string plain;
        StripExtension(found, plain);
        s.fileList.emplace_back(plain);
    }
}

// A plain function, so that Save can hand its address to the popup as the completion. It takes the
// name from the popup when it runs.
void SaveEditedBattle() {
    EditorScreen::Get().SaveBattleFile(QV_Util::String(SavePopupScreen::Get().GetName()));
}

// Both texts are loaded on the first call, whichever id is asked for, and the references stay
// valid until the program ends. Any id other than 15 gives the territory text.
const std::string& EditorMessageText(int32_t id) {
    static const std::string invalidForces = QV_Util::String::LoadResource(15).GetNarrow();
    static const std::string invalidTerritory = QV_Util::String::LoadResource(16).GetNarrow();
    return id == 15 ? invalidForces : invalidTerritory;
}

EditorScreen::EditorScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowModal); }

// There is one screen object for the whole run. Neither Open nor Close resets the chosen side,
// class or tool, so those choices last from one opening to the next.
EditorScreen& EditorScreen::Get() {
    static EditorScreen screen;
    return screen;
}

void EditorScreen::Open() {
    if (IsOpen()) return;
    QAI::CMapManager::Init();
    GameWindowClass::Open();
    // Supply and weather have to be set before BuildGadgets, which copies them into the radio
    // buttons.
    supply_[0] = supply_[1] = 0;
    weather_ = 0;
    listFont_ = DefaultFont20;
    supportFont_ = DefaultFont20;
    countdown_ = 1.0f;
    // HandleInput takes a value of zero or more as a waiting action, and Update takes a negative
    // one as none, so NoAction has to be negative.
    pendingAction_ = NoAction;
    // Taken once, whatever comes later.
    EditorMessageText(15);

    BuildGadgets();

    for (auto& side : available_)
        for (auto& list : side) list.clear();
    // Fills the catalogue in table order. It has to come before RefreshListCounts, which takes the
    // length of the available list from it.
    for (int32_t type = 0; type < GroupTypeTable::Count(); ++type) ClassifyGroupType(type);

    TheEditorState.ForgetWorld();
    for (auto& side : TheEditorState.victoryTexts)
        for (QV_Util::String& text : side) text = QV_Util::String();

    RefreshListCounts();
    ClearSupport();
    // HandleInput returns early while the fade runs, so clicks have no effect until it ends.
    StartFade(0, QV_UI::kScreenFadeSeconds);
    SetOpen(true);
    ScreenTrace("screen EditorScreen -1");
}

// Creates each gadget and stores it under its id. Some ids are computed: the arrows of a group
// list come right before its rows, and the tools and support buttons are runs of consecutive ids.
// Reordering the id enumeration would break these sums and the decoding in OnLeftClick.
void EditorScreen::BuildGadgets() {
    QV_UI::BitmapRef background(QV_UI::LoadBitmap("Editor\\Editor_Screen_QOVA.bmp", 0));
    QV_UI::PlaceBitmap(*background, kScreen);
    SetBitmap(0, background.Get());

    QV_UI::GadgetRef tab(MakeRadio("Gizmos\\Editor_But_2.bmp"));
    auto& tabRadio = static_cast<QV_UI::Radio&>(*tab);
    // The choice numbers are the group classes, so a click can be passed to ChooseClass unchanged.
    tabRadio.SetChoiceRect(0, 30, 22, 48, 41);
    tabRadio.SetChoiceRect(1, 145, 22, 163, 41);
    tabRadio.SetChoiceRect(2, 260, 22, 278, 41);
    tabRadio.SetState(availableClass_);
    SetGadget(tab.Get(), ClassTab);

    const int32_t listTops[3] = {52, 270, 501};
    for (int32_t list = 0; list < 3; ++list) {
        const int32_t id = kListRowGadget[list], top = listTops[list];
        // The up arrow is stored two ids before the list's rows and the down arrow one before.
        SetGadget(QV_UI::GadgetRef(MakeButton(21, top, 42, top + 35, kUpArrow, false)).Get(), id - 2);
        SetGadget(QV_UI::GadgetRef(MakeButton(21, top + 35, 42, top + 70, kDownArrow, false)).Get(), id - 1);
    }
    SetGadget(QV_UI::GadgetRef(MakeRows(55, 99, 302, 246)).Get(), AvailableRows);
    SetGadget(QV_UI::GadgetRef(MakeRows(55, 315, 302, 462)).Get(), ReserveRows);
    SetGadget(QV_UI::GadgetRef(MakeRows(55, 547, 302, 694)).Get(), ForceRows);

    const char* sideImages[2] = {"Gizmos\\Allied_Select.bmp", "Gizmos\\Axis_Select.bmp"};
    for (int32_t side = 0; side < kSides; ++side) {
        QV_UI::GadgetRef sw(new QV_UI::Switch);
        sw->SetRectLTRB(394, side == 0 ? 55 : 101, 439, side == 0 ? 79 : 125);
        // Only image 1 gets a picture. EveryPass selects index 1 for the chosen side and 0 for the
        // other.
        sw->SetImage(1, sideImages[side], 0);
        sw->SetClickSound(kClick);
        sw->LockImage(true);
        SetGadget(sw.Get(), Side0Switch + side);
    }

    QV_UI::GadgetRef supply(MakeRadio("Gizmos\\Editor_But_1.bmp"));
    for (int32_t k = 0; k < 3; ++k)
        static_cast<QV_UI::Radio&>(*supply).SetChoiceRect(k, 340, 500 + 25 * k, 384, 521 + 25 * k);
    SetGadget(supply.Get(), SupplyRadio);
    // Has to follow SetGadget, since it finds the radio by its id.
    UpdateSupplySelector();

    QV_UI::GadgetRef weather(MakeRadio("Gizmos\\Editor_But_1.bmp"));
    // Each rectangle is registered under its weather value, not its row: the second row, at 645,
    // is choice 2 and the fourth, at 689, is choice 1. The radio's state can therefore be copied
    // to and from weather_ directly.
    for (int32_t row = 0; row < 6; ++row)
        static_cast<QV_UI::Radio&>(*weather).SetChoiceRect(kWeatherOrder[row], 339, 623 + 22 * row, 383,
                                                           644 + 22 * row);
    weather->SetState(weather_);
    SetGadget(weather.Get(), WeatherRadio);

    QV_UI::GadgetRef briefing(MakeButton(962, 32, 1006, 53, "Gizmos\\Editor_But_1.bmp", false));
    // Stays disabled, like Save, until CloseFileList enables both after a file has been picked.
    briefing->Disable();
    SetGadget(briefing.Get(), BriefingButton);

    for (int32_t tool = 0; tool < kToolCount; ++tool) {
        QV_UI::GadgetRef sw(new QV_UI::Switch);
        sw->SetRectLTRB(kToolLeft[tool], 20, kToolLeft[tool] + 33, 49);
        sw->SetImage(1, kToolImages[tool], 0);
        sw->SetClickSound(kClick);
        sw->LockImage(true);
        SetGadget(sw.Get(), FirstTool + tool);
    }

    // Each kind takes two ids, plus at the even offset and minus at the odd one: kind 2 has
    // offsets 4 and 5. Minus starts disabled because the counts start at zero; EveryPass keeps
    // both up to date after that.
    for (int32_t kind = 0; kind < kSupportKinds; ++kind) {
        const int32_t t = kSupportTop[kind];
        SetGadget(QV_UI::GadgetRef(MakeButton(357, t, 374, t + 17, "Gizmos\\Editor_Plus.bmp", false)).Get(),
                  FirstSupportButton + 2 * kind);
        QV_UI::GadgetRef minus(MakeButton(335, t, 352, t + 17, "Gizmos\\Editor_Minus.bmp", false));
        minus->Disable();
        SetGadget(minus.Get(), FirstSupportButton + 2 * kind + 1);
    }

    QV_UI::GadgetRef files(MakeRows(477, 637, 856, 750));
    // The rows and both arrows do nothing until ShowFileList has names to show.
    files->Disable();
    SetGadget(files.Get(), FileRows);
    QV_UI::GadgetRef fileUp(MakeButton(864, 626, 889, 652, "Gizmos\\Editor_Arrow_Up.bmp", false));
    fileUp->Disable();
    SetGadget(fileUp.Get(), FileUp);
    QV_UI::GadgetRef fileDown(MakeButton(864, 655, 889, 681, "Gizmos\\Editor_Arrow_Down.bmp", false));
    fileDown->Disable();
    SetGadget(fileDown.Get(), FileDown);

    QV_UI::GadgetRef save(MakeButton(944, 699, 988, 724, kSaveImage, true));
    // The pictures of these stacked buttons overlap by a few pixels: this one starts at 699, while
    // the one above ends at 701. The trimmed hit rectangles (654-675, 676-698, 699-723) do not, so
    // a click reaches just one button.
    save->SetHitRect({944, 699, 988, 723});
    save->Disable();
    SetGadget(save.Get(), SaveButton);
    QV_UI::GadgetRef stock(MakeButton(944, 676, 988, 701, kSaveImage, true));
    stock->SetHitRect({944, 676, 988, 698});
    SetGadget(stock.Get(), StockBattlesButton);
    QV_UI::GadgetRef custom(MakeButton(944, 654, 988, 679, kSaveImage, true));
    custom->SetHitRect({944, 654, 988, 675});
    SetGadget(custom.Get(), CustomBattlesButton);
    SetGadget(QV_UI::GadgetRef(MakeButton(944, 630, 988, 653, kSaveImage, true)).Get(), WorldsButton);
    SetGadget(QV_UI::GadgetRef(MakeButton(944, 724, 988, 749, "Gizmos\\Editor_Exit.bmp", true)).Get(), ExitButton);

    QV_UI::GadgetRef map(new QV_UI::Gadget);
    // The single image slot holds the picture of the world, which SetMapPicture sets or empties.
    map->SetImageCount(1);
    map->SetRectLTRB(kMapLeft, kMapTop, 1006, 592);
    SetGadget(map.Get(), MapArea);

    QV_UI::GadgetRef points(new QV_UI::TextEdit);
    auto& field = static_cast<QV_UI::TextEdit&>(*points);
    field.SetFont(DefaultFont20);
    field.SetTextScale(kTextScale);
    field.SetColor(0, 0, 0, 255);
    field.SetAlignment(1);
    // Seven digits give at most 9999999, which fits an int32_t, and with digits as the only
    // allowed characters no minus sign can be typed.
    field.SetMaxLength(7);
    field.SetAllowedCharacters("0123456789");
    field.SetRectLTRB(101, 728, 167, 744);
    field.SetText(QV_Util::String(0), true);
    SetGadget(points.Get(), PointsField);

    // One white bitmap serves every cell: RenderMap recolours and moves it before each draw. Half
    // alpha lets the map picture show through.
    tint_ = QV_UI::LoadBitmap("Editor\\whitebox.bmp", 0);
    if (tint_) QV_UI::SetBitmapAlpha(*tint_, 0.5f);
    for (int32_t i = 0; i < 6; ++i) markers_[i] = QV_UI::LoadBitmap(kMarkers[i], 0);
}

// Undoes Open and discards the edited groups. A call on a closed screen returns at once, so the
// map manager is not shut down a second time.
void EditorScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    QAI::CMapManager::Shutdown();
    listFont_.Release();
    supportFont_.Release();
    tint_.Release();
    for (QV_UI::BitmapRef& marker : markers_) marker.Release();
    for (auto& side : available_)
        for (auto& list : side) list.clear();
    ClearGroupLists();
    TheEditorState.fileList.clear();
    TheEditorState.ForgetWorld();
    // ForgetWorld does not touch the counts, and the lists they describe have just been emptied.
    for (int32_t& count : TheEditorState.entryCount) count = 0;
}

// Stores the index into the type table, not the id; drawing, costs and the group lists all work
// with that index.
void EditorScreen::ClassifyGroupType(int32_t type) {
    const int32_t side = EditorSideOfId(GroupTypeTable::GetId(type));
    available_[side][EditorClassOfCode(GroupTypeTable::GetClass(type))].push_back(type);
}

// Has to run after any change to the lists, the side or the class. Reserve and force can shrink
// under the scroll position, so their first row is pulled back: with a page of 9 rows, going from
// 10 entries to 9 moves a first row of 1 to 0. The available list changes only with side or class,
// and those reset the scrolling themselves.
void EditorScreen::RefreshListCounts() {
    EditorState& s = TheEditorState;
    s.entryCount[EditorState::Available] = static_cast<int32_t>(available_[currentSide_][availableClass_].size());
    s.entryCount[EditorState::Reserve] = reserve_[currentSide_][reserveClass_].GetNumEntries();
    s.entryCount[EditorState::Force] = force_[currentSide_][forceClass_].GetNumEntries();
    for (int32_t list : {EditorState::Reserve, EditorState::Force}) {
        const int32_t last = std::max(0, s.entryCount[list] - EditorState::kListRows);
        if (s.firstRow[list] > last) s.firstRow[list] = last;
    }
}

// Leaves entryCount as it was, so the caller has to refresh or zero it.
void EditorScreen::ClearGroupLists() {
    for (int32_t side = 0; side < kSides; ++side)
        for (int32_t c = 0; c < kClasses; ++c) {
            force_[side][c].Clear();
            reserve_[side][c].Clear();
        }
}

// The type itself decides the side and class, whatever is selected on the screen. An index outside
// the table is ignored. The cached counts are not refreshed here.
void EditorScreen::AddForceGroup(int32_t type) {
    if (type < 0 || type >= GroupTypeTable::Count()) return;
    force_[EditorSideOfId(GroupTypeTable::GetId(type))][EditorClassOfCode(GroupTypeTable::GetClass(type))].Add(type);
}

// Files the type by its own side and class, as AddForceGroup does, but into the reserve.
void EditorScreen::AddReserveGroup(int32_t type) {
    if (type < 0 || type >= GroupTypeTable::Count()) return;
    reserve_[EditorSideOfId(GroupTypeTable::GetId(type))][EditorClassOfCode(GroupTypeTable::GetClass(type))].Add(
        type);
}

// Adds up one GroupList value, passed as a member function pointer, over the classes of a side, so
// that the four getters share one loop. A side other than 0 or 1 gives 0.
int32_t EditorScreen::SumOver(const QAI::GroupList (&lists)[kSides][kClasses], int32_t side,
                             int32_t (QAI::GroupList::*value)() const) {
    if (side != 0 && side != 1) return 0;
    int32_t sum = 0;
    for (const QAI::GroupList& list : lists[side]) sum += (list.*value)();
    return sum;
}

int32_t EditorScreen::GetForceCount(int32_t side) const { return SumOver(force_, side, &QAI::GroupList::GetTotalCount); }
int32_t EditorScreen::GetReserveCount(int32_t side) const {
    return SumOver(reserve_, side, &QAI::GroupList::GetTotalCount);
}
// Covers every class of the side, not just the tab on show, so the total under the list can be
// more than the visible rows add up to.
int32_t EditorScreen::GetForceCost(int32_t side) const { return SumOver(force_, side, &QAI::GroupList::GetTotalCost); }
int32_t EditorScreen::GetReserveCost(int32_t side) const {
    return SumOver(reserve_, side, &QAI::GroupList::GetTotalCost);
}

// The plus and minus buttons follow the zeroed counts at the next EveryPass.
void EditorScreen::ClearSupport() {
    for (auto& side : support_)
        for (int32_t& count : side) count = 0;
}

// Derives the picture from the world's name: Foo.wld becomes Editor\Foo.bmp. The existence test
// adds the Menus folder, while SetImage is given the path without it.
void EditorScreen::SetMapPicture(const QV_Util::String& worldFile) {
    QV_UI::Gadget* map = GetGadget(MapArea);
    if (!map) return;
    std::string name, plain;
    GetFileName(std::string_view(worldFile.GetNarrow()), name);
    StripExtension(name, plain);
    const std::string picture = "Editor\\" + plain + ".bmp";
    // An empty world name or a missing picture empties the image slot, so the previous world's map
    // does not stay on screen.
    if (plain.empty() || !win::FileExists("Menus\\" + picture)) {
        map->SetImage(0, QV_Util::String(), 0);
        return;
    }
    map->SetImage(0, QV_Util::String(picture), 0);
}

// Supply is stored per side but there is one radio, so it has to be set again whenever the side
// changes.
void EditorScreen::UpdateSupplySelector() {
    if (QV_UI::Gadget* radio = GetGadget(SupplyRadio)) radio->SetState(supply_[currentSide_]);
}

// A side is playable with at least one group in its force, or with a reserve group it can afford.
// Costs are compared one group at a time and not summed: with 100 points, reserve groups costing
// 120 and 100 pass because of the second.
bool EditorScreen::IsSidePlayable(int32_t side) const {
    if (side != 0 && side != 1) return false;
    for (const QAI::GroupList& list : force_[side])
        if (!list.IsEmpty()) return true;
    for (const QAI::GroupList& list : reserve_[side])
        for (int32_t i = 0; i < list.GetNumEntries(); ++i)
            if (QAI::GroupTypeCost(list.GetEntry(i).type) <= points_[side]) return true;
    return false;
}

// Returns -1 without a gadget or input, or above the rows. There is no upper limit, so callers
// compare the result with their page size. With rows starting at 99, a cursor at 130 gives 31 / 16
// = 1.
int32_t EditorScreen::RowUnderMouse(int32_t id) const {
    const QV_UI::Gadget* rows = GetGadget(id);
    if (!rows || !TheDirectInput) return -1;
    const int32_t dy = TheDirectInput->cursorY - rows->GetRect().top;
    // The sign is tested first because integer division rounds toward zero: -5 / 16 would give row
    // 0.
    return dy < 0 ? -1 : dy / kRowHeight;
}

// Lets the base class process the input, then acts on the clicks it recorded in the gadgets.
// Painting depends on the button being held rather than on a click, so dragging across the map
// paints cell after cell. While a fade runs or an action is waiting, everything is ignored, so a
// second click cannot replace the action.
bool EditorScreen::HandleInput(float seconds) {
    if (IsFading() || pendingAction_ >= 0) return false;
    const bool result = GameWindowClass::HandleInput(seconds);
    for (int32_t id = 0; id < GadgetCount; ++id) {
        const QV_UI::Gadget* gadget = GetGadget(id);
        if (gadget && gadget->WasLeftClicked()) OnLeftClick(id);
        else if (gadget && gadget->WasRightClicked()) OnRightClick(id);
        else if (id == MapArea && gadget && TheEditorState.worldLoaded && gadget->IsMouseOver() && TheDirectInput &&
                 TheDirectInput->IsMouseButtonDown(0) && currentTool_ >= 6)
            PaintTerritory();
        // A click may have closed the screen (the save popup over it does not).
        if (!IsOpen()) return result;
    }
    EveryPass();
    return result;
}

// Brings the gadgets in line with the current side, tool and counts at the end of each input pass,
// so click handlers only change the values. The chosen side and tool are disabled, since choosing
// them again would change nothing.
void EditorScreen::EveryPass() {
    for (int32_t side = 0; side < kSides; ++side)
        if (QV_UI::Gadget* sw = GetGadget(Side0Switch + side)) {
            sw->SetImageIndex(currentSide_ == side ? 1 : 0);
            if (currentSide_ == side) sw->Disable();
            else sw->Enable();
        }
    for (int32_t tool = 0; tool < kToolCount; ++tool)
        if (QV_UI::Gadget* sw = GetGadget(FirstTool + tool)) {
            sw->SetImageIndex(currentTool_ == tool ? 1 : 0);
            if (currentTool_ == tool) sw->Disable();
            else sw->Enable();
        }
    // These limits keep each count between 0 and 9; OnLeftClick adds or subtracts without a check
    // of its own.
    for (int32_t kind = 0; kind < kSupportKinds; ++kind) {
        const int32_t count = support_[currentSide_][kind];
        if (QV_UI::Gadget* plus = GetGadget(FirstSupportButton + 2 * kind)) {
            if (count < 9) plus->Enable();
            else plus->Disable();
        }
        if (QV_UI::Gadget* minus = GetGadget(FirstSupportButton + 2 * kind + 1)) {
            if (count > 0) minus->Enable();
            else minus->Disable();
        }
    }
    auto* field = static_cast<QV_UI::TextEdit*>(GetGadget(PointsField));
    // The field is read only while it has the focus; otherwise points_ is the source and
    // ShowPoints fills the field. Writing the number back normalises what was typed, so 007 turns
    // into 7, without sending the caret to the end.
    if (field && GetFocus() == field) {
        // At most 7 digits: the value is never negative.
        points_[currentSide_] = std::max(0, field->GetText().ToInt());
        ShowPoints(false);
    }
}

// Call this after changing points_ or the side outside the field, which does not pick up such
// changes by itself.
void EditorScreen::ShowPoints(bool caretToEnd) {
    if (auto* field = static_cast<QV_UI::TextEdit*>(GetGadget(PointsField)))
        field->SetText(QV_Util::String(points_[currentSide_]), caretToEnd);
}

// Ids with a meaning of their own are handled in the switch. Tools and support buttons fall
// through to the range checks below it, which recover the tool or kind from the offset.
void EditorScreen::OnLeftClick(int32_t id) {
    EditorState& s = TheEditorState;
    switch (id) {
    case ClassTab: ChooseClass(GetGadget(ClassTab)->GetImageIndex()); return;
    case AvailableUp: PageUp(s.firstRow[EditorState::Available], EditorState::kListRows); return;
    case AvailableDown:
        PageDown(s.firstRow[EditorState::Available], EditorState::kListRows, s.entryCount[EditorState::Available]);
        return;
    case ReserveUp: PageUp(s.firstRow[EditorState::Reserve], EditorState::kListRows); return;
    case ReserveDown:
        PageDown(s.firstRow[EditorState::Reserve], EditorState::kListRows, s.entryCount[EditorState::Reserve]);
        return;
    case ForceUp: PageUp(s.firstRow[EditorState::Force], EditorState::kListRows); return;
    case ForceDown:
        PageDown(s.firstRow[EditorState::Force], EditorState::kListRows, s.entryCount[EditorState::Force]);
        return;
    case AvailableRows: AddAvailableToReserve(RowUnderMouse(id)); return;
    case ReserveRows: MoveReserveToForce(RowUnderMouse(id)); return;
    case Side0Switch:
    case Side1Switch: ChooseSide(id - Side0Switch); return;
    case SupplyRadio: supply_[currentSide_] = GetGadget(SupplyRadio)->GetImageIndex(); return;
    case WeatherRadio: weather_ = GetGadget(WeatherRadio)->GetImageIndex(); return;
    case BriefingButton:
        pendingAction_ = OpenBriefing;
        // With nothing left to count down, the next Update opens the briefing, with no fade before
        // it.
        countdown_ = 0.0f;
        return;
    case FileRows: ClickFileList(); return;
    case FileUp: PageUp(s.firstFileRow, EditorState::kFileRows); return;
    case FileDown:
        PageDown(s.firstFileRow, EditorState::kFileRows, static_cast<int32_t>(s.fileList.size()));
        return;
    case SaveButton: Save(); return;
    // The folders in these masks have to match the ones ClickFileList puts in front of the chosen
    // name.
    case StockBattlesButton: ShowFileList(EditorState::StockBattles, "game\\battles\\*.btl"); return;
    case CustomBattlesButton: ShowFileList(EditorState::CustomBattles, "game\\save\\custombattles\\*.btl"); return;
    case WorldsButton: ShowFileList(EditorState::Worlds, "models\\world\\*.wld"); return;
    case ExitButton:
        // The screen leaves in Update once the countdown has run out, which gives the fade time to
        // show. Until then HandleInput accepts nothing.
        pendingAction_ = LeaveEditor;
        countdown_ = QV_UI::kScreenLeaveSeconds;
        StartFade(1, QV_UI::kScreenFadeSeconds);
        return;
    case MapArea:
        // Only tools 0-5 act on a click here; the painting tools are handled in HandleInput while
        // the button is down.
        if (s.worldLoaded && currentTool_ < 6) PlaceVictoryLocation();
        return;
    default: break;
    }
    if (id >= FirstTool && id < FirstTool + kToolCount) {
        currentTool_ = id - FirstTool;
    } else if (id >= FirstSupportButton && id < FirstSupportButton + 2 * kSupportKinds) {
        // Offset 5, for example, is kind 5 / 2 = 2, and being odd it is the minus button.
        int32_t& count = support_[currentSide_][(id - FirstSupportButton) / 2];
        count += (id - FirstSupportButton) % 2 == 0 ? 1 : -1;
    }
}

// A right click undoes the left click's step: force groups go back to the reserve, and reserve
// groups are dropped.
void EditorScreen::OnRightClick(int32_t id) {
    if (id == ReserveRows) RemoveFromReserve(RowUnderMouse(id));
    else if (id == ForceRows) MoveForceToReserve(RowUnderMouse(id));
}

// The three lists change class together, so a group taken from one list lands in the class shown
// in the next. Choosing the current class again returns early and keeps the scroll positions.
void EditorScreen::ChooseClass(int32_t groupClass) {
    if (groupClass == availableClass_ || groupClass < 0 || groupClass >= kClasses) return;
    availableClass_ = reserveClass_ = forceClass_ = groupClass;
    for (int32_t& row : TheEditorState.firstRow) row = 0;
    RefreshListCounts();
}

void EditorScreen::ChooseSide(int32_t side) {
    if (side == currentSide_) return;
    // Comes first because the counts, points and supply refreshed below are all looked up by
    // currentSide_.
    currentSide_ = side;
    for (int32_t& row : TheEditorState.firstRow) row = 0;
    RefreshListCounts();
    ShowPoints(true);
    UpdateSupplySelector();
}

// The catalogue is not used up, so the same type can be added again and again. The index is the
// scroll position plus the row: first row 8 and row 2 give entry 10.
void EditorScreen::AddAvailableToReserve(int32_t row) {
    const std::vector<int32_t>& types = available_[currentSide_][availableClass_];
    const int32_t i = TheEditorState.firstRow[EditorState::Available] + row;
    if (row < 0 || row >= EditorState::kListRows || i >= static_cast<int32_t>(types.size())) return;
    reserve_[currentSide_][reserveClass_].Add(types[static_cast<size_t>(i)]);
    RefreshListCounts();
}

void EditorScreen::MoveReserveToForce(int32_t row) {
    QAI::GroupList& reserve = reserve_[currentSide_][reserveClass_];
    const int32_t i = TheEditorState.firstRow[EditorState::Reserve] + row;
    if (row < 0 || row >= EditorState::kListRows || i >= TheEditorState.entryCount[EditorState::Reserve] ||
        i >= reserve.GetNumEntries())
        return;
    // Copied out before the lists change, because after Remove the entry at i may be gone or be
    // another type.
    const int32_t type = reserve.GetEntry(i).type;
    force_[currentSide_][forceClass_].Add(type);
    reserve.Remove(type);
    RefreshListCounts();
}

// A row outside the list removes nothing. The entry is checked against both the cached count and
// the list itself.
void EditorScreen::RemoveFromReserve(int32_t row) {
    QAI::GroupList& reserve = reserve_[currentSide_][reserveClass_];
    const int32_t i = TheEditorState.firstRow[EditorState::Reserve] + row;
    if (row >= 0 && row < EditorState::kListRows && i < TheEditorState.entryCount[EditorState::Reserve] &&
        i < reserve.GetNumEntries())
        reserve.Remove(reserve.GetEntry(i).type);
    RefreshListCounts();
}

// The reverse of MoveReserveToForce, working on the side and class on show.
void EditorScreen::MoveForceToReserve(int32_t row) {
    QAI::GroupList& force = force_[currentSide_][forceClass_];
    const int32_t i = TheEditorState.firstRow[EditorState::Force] + row;
    if (row >= 0 && row < EditorState::kListRows && i < TheEditorState.entryCount[EditorState::Force] &&
        i < force.GetNumEntries()) {
        const int32_t type = force.GetEntry(i).type;
        reserve_[currentSide_][reserveClass_].Add(type);
        force.Remove(type);
    }
    RefreshListCounts();
}

void EditorScreen::ShowFileList(int32_t mode, const char* mask) {
    EditorState& s = TheEditorState;
    // Pressing the button of the list already open keeps its scroll position and selection.
    if (s.fileListMode == mode) return;
    s.fileListMode = mode;
    FillEditorFileList(mask);
    if (s.fileList.size() > EditorState::kFileRows) {
        GetGadget(FileUp)->Enable();
        GetGadget(FileDown)->Enable();
    }
    GetGadget(FileRows)->Enable();
    s.selectedFile = -1;
    // Opening a battle list stops here, so the current battle stays as it is until a file is
    // picked. Opening the world list starts a new scenario and clears the map, points and support
    // below.
    if (mode != EditorState::Worlds) return;
    GetGadget(SaveButton)->Disable();
    GetGadget(BriefingButton)->Disable();
    // Turns off map drawing, placing and painting until a world has been loaded.
    s.worldLoaded = false;
    s.worldFile = QV_Util::String();
    SetMapPicture(s.worldFile);
    LoadDefaultVictoryTexts();
    points_[0] = points_[1] = 0;
    ShowPoints(true);
    ClearSupport();
}

// Picking a world builds an empty map of its size; picking a battle loads it. A click below the
// last name or with no list open is ignored.
void EditorScreen::ClickFileList() {
    EditorState& s = TheEditorState;
    const int32_t row = RowUnderMouse(FileRows);
    const int32_t i = s.firstFileRow + row;
    if (s.fileListMode == EditorState::NoList || row < 0 || row >= EditorState::kFileRows ||
        i >= static_cast<int32_t>(s.fileList.size()))
        return;
    s.selectedFile = i;
    const QV_Util::String name = s.fileList[static_cast<size_t>(i)];
    if (s.fileListMode == EditorState::Worlds) {
        const QV_Util::String worldFile = QV_Util::String("models\\world\\") + name + QV_Util::String(".wld");
        s.worldFile = worldFile;
        // Without a usable size the list stays open for another choice. ShowFileList has already
        // cleared worldLoaded and disabled Save, and both stay that way.
        if (!ReadWorldGridSize(worldFile)) return;
        SetMapPicture(worldFile);
        QAI::CMapManager::Init();
        // Needs the size that ReadWorldGridSize has just stored. worldLoaded is set only after
        // this, since drawing and painting rely on it to know that the cells exist.
        QAI::CMapManager::CreateGrid(s.gridWidth, s.gridHeight);
        s.worldLoaded = true;
        // The last paint belonged to the world before.
        s.lastPaint[0] = s.lastPaint[1] = s.lastPaint[2] = -1;
        CloseFileList();
        BriefingTextScreen& briefing = BriefingTextScreen::Get();
        // A new world starts with both briefing texts empty.
        briefing.SetText(0, QV_Util::String());
        briefing.SetText(1, QV_Util::String());
        return;
    }
    if (name.Empty()) return;
    const char* folder = s.fileListMode == EditorState::StockBattles ? "game\\battles\\" : "game\\save\\custombattles\\";
    const QV_Util::String path = QV_Util::String(folder) + name + QV_Util::String(".btl");
    // A file cut short or damaged would come in without what it lost and
    // be saved so: it is refused, named, and the editor keeps its battle.
    if (const std::string damage = QV_GameSystem::Battle::DamageOfFile(path); !damage.empty()) {
        win::DebugOutput("GS Warning: Battle file \"" + std::string(path.GetNarrow()) +
                         "\" is damaged and refused: incomplete " + damage + "\n");
        const std::string text = std::string(QV_Util::String::LoadResource(kCorruptScenarioText).GetNarrow()) + " (" +
                                 std::string(name.GetNarrow()) + ".btl)";
        MessageBoxScreen::Show(text.c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
    } else {
        LoadBattleFile(path);
    }
    CloseFileList();
}

// Ends the choice of a file and makes Save and Briefing available. The names stay in fileList, but
// with NoList they are neither drawn nor clickable.
void EditorScreen::CloseFileList() {
    TheEditorState.fileListMode = EditorState::NoList;
    GetGadget(FileUp)->Disable();
    GetGadget(FileDown)->Disable();
    GetGadget(FileRows)->Disable();
    GetGadget(SaveButton)->Enable();
    GetGadget(BriefingButton)->Enable();
}

// Checks that both sides are playable, then that both hold territory, and shows one message for
// the first check that fails. Nothing is written here: the popup calls SaveEditedBattle when it
// completes.
void EditorScreen::Save() {
    if (!IsSidePlayable(0) || !IsSidePlayable(1)) {
        MessageBoxScreen::Show(EditorMessageText(15).c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
        return;
    }
    if (!SideHoldsTerritory(0) || !SideHoldsTerritory(1)) {
        MessageBoxScreen::Show(EditorMessageText(16).c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
        return;
    }
    SavePopupScreen& popup = SavePopupScreen::Get();
    // Empties the name, so the one from an earlier save is not offered again.
    popup.SetName(std::string());
    popup.SetCompletion(&SaveEditedBattle);
    if (TheInterfaceController) TheInterfaceController->PushWindow(&popup);
    TheEditorState.fileListMode = EditorState::NoList;
}

// Works as a toggle: clicking a cell that already has this tool's control and points clears it,
// and anything else there is replaced. Tool 3 stands for control 1 with 2 points, so on a cell
// with control 1 and 4 points the first click makes it minor and the second removes it.
void EditorScreen::PlaceVictoryLocation() {
    if (!TheDirectInput || currentTool_ < 0 || currentTool_ >= 6) return;
    int32_t cx = 0, cy = 0;
    EditorCellAt(TheDirectInput->cursorX, TheDirectInput->cursorY, TheEditorState.gridWidth,
                 TheEditorState.gridHeight, cx, cy);
    const int32_t control = kToolVictory[currentTool_][0], points = kToolVictory[currentTool_][1];
    const QAI::CMapCell cell = QAI::CMapManager::GetCell(cx, cy);
    if (cell.victoryControl == control && cell.victoryPoints == points) QAI::CMapManager::ClearVictoryLocation(cx, cy);
    else QAI::CMapManager::SetVictoryLocation(cx, cy, {control, control, points});
}

// The caller makes sure the tool is 6 or higher, so the owner value passed on is 0, 1 or 2.
void EditorScreen::PaintTerritory() {
    if (!TheDirectInput) return;
    EditorState& s = TheEditorState;
    int32_t cx = 0, cy = 0;
    EditorCellAt(TheDirectInput->cursorX, TheDirectInput->cursorY, s.gridWidth, s.gridHeight, cx, cy);
    // This runs on every input pass while the button is held, so a repeat of the same tool on the
    // same cell is skipped. Changing the tool or the cell paints again.
    if (s.lastPaint[0] == currentTool_ && s.lastPaint[1] == cx && s.lastPaint[2] == cy) return;
    QAI::CMapManager::AddControlLocation({cx, cy, 1, currentTool_ - 6}, 0);
    s.lastPaint[0] = currentTool_;
    s.lastPaint[1] = cx;
    s.lastPaint[2] = cy;
}

// Carries out the action left by a click once its countdown has ended. With no action waiting, it
// only updates the base window and the music.
void EditorScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    keep_music_playing();
    if (pendingAction_ < 0) return;
    countdown_ -= seconds;
    if (countdown_ > 0.0f) return;
    const int32_t action = pendingAction_;
    // Cleared before any window changes, so the action runs once and input is accepted again when
    // the player returns from the briefing. The local copy remains for the tests below.
    pendingAction_ = NoAction;
    if (!TheInterfaceController) return;
    if (action == OpenBriefing) {
        TheInterfaceController->PushWindow(&BriefingTextScreen::Get());
    } else if (action == LeaveEditor) {
        TheInterfaceController->CloseAllWindows();
        TheInterfaceController->PushWindow(&MainMenuScreen::Get());
    }
}

void EditorScreen::DrawText(QV_Util::Font2& font, const QV_Util::String& text, int32_t x, int32_t y, int32_t flags) {
    QV_UI::DrawFontText(font, text, static_cast<float>(x), static_cast<float>(y), kTextScale, flags);
}

// Draws from back to front: background, gadgets with the map picture, cell tints and markers, then
// the texts. The fade comes last so that it covers everything.
void EditorScreen::Render() {
    QV_UI::Begin2DDrawing();
    if (QV_Util::Bitmap* background = GetBitmap(0)) QV_UI::DrawBitmap(*background);
    for (const QV_UI::GadgetRef& gadget : gadgets_)
        if (gadget) gadget->Draw();
    const EditorState& s = TheEditorState;
    if (s.worldLoaded) RenderMap();
    if (QV_Util::Font2* font = listFont_.Get()) {
        if (s.fileListMode != EditorState::NoList) {
            for (int32_t i = 0; i < EditorState::kFileRows; ++i) {
                const int32_t at = s.firstFileRow + i;
                if (at >= static_cast<int32_t>(s.fileList.size())) break;
                // The colour belongs to the font and lasts until it is changed, so it is set for
                // each name; otherwise the red would carry over to the rows after the selected
                // one.
                if (at == s.selectedFile) QV_UI::SetFontColor(*font, 255, 0, 0, 255);
                else QV_UI::SetFontColor(*font, 0, 0, 0, 255);
                DrawText(*font, s.fileList[static_cast<size_t>(at)], 477, 637 + kRowHeight * i, kLeft);
            }
        }
        RenderLists();
        QV_UI::SetFontColor(*font, 0, 0, 0, 255);
        DrawText(*font, QV_Util::String(GetReserveCost(currentSide_)), 294, 477, kRight);
        DrawText(*font, QV_Util::String(GetForceCost(currentSide_)), 295, 708, kRight);
    }
    if (QV_Util::Font2* font = supportFont_.Get()) {
        QV_UI::SetFontColor(*font, 205, 205, 205, 255);
        for (int32_t kind = 0; kind < kSupportKinds; ++kind)
            DrawText(*font, QV_Util::String(support_[currentSide_][kind]), 431, 196 + 29 * kind, kCentred);
    }
    if (IsFading()) RenderFade();
}

// Draws each cell's owner tint and victory marker over the map picture. The size check protects
// the divisions below.
void EditorScreen::RenderMap() {
    const EditorState& s = TheEditorState;
    if (s.gridWidth < 1 || s.gridHeight < 1) return;
    for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells()) {
        QV_UI::Rect rect;
        EditorCellRect(cell.x, cell.y, s.gridWidth, s.gridHeight, rect.left, rect.top, rect.right, rect.bottom);
        // Side 0 is tinted blue and side 1 red; a cell with any other owner shows the plain map.
        if (tint_ && (cell.owner == 0 || cell.owner == 1)) {
            tint_->red = cell.owner == 0 ? 0 : 255;
            tint_->green = 0;
            tint_->blue = cell.owner == 0 ? 255 : 0;
            QV_UI::PlaceBitmap(*tint_, rect);
            QV_UI::DrawBitmap(*tint_);
        }
        const int32_t control = cell.victoryControl;
        // Only controls 0-2 have markers, so this also keeps the index into markers_ in range.
        // Point values other than major and minor are skipped in the same way.
        if (control < 0 || control > 2) continue;
        const bool major = cell.victoryPoints == kMajorPoints;
        if (!major && cell.victoryPoints != kMinorPoints) continue;
        QV_Util::Bitmap* marker = markers_[2 * control + (major ? 0 : 1)].Get();
        if (!marker) continue;
        // Adding half the map size before dividing gives the middle of the cell: on a grid 10
        // wide, cell 2 runs from 579 to 633 and (1068 + 267) / 10 puts x at 606.
        const int32_t x = kMapLeft + (kMapSize * cell.x + kMapSize / 2) / s.gridWidth;
        const int32_t y = kMapTop + (kMapSize * cell.y + kMapSize / 2) / s.gridHeight;
        // Markers have a fixed size, 22 by 13 pixels for major and 16 by 9 for minor, whatever the
        // size of the cell.
        QV_UI::PlaceBitmap(*marker, major ? QV_UI::Rect{x - 11, y - 7, x + 11, y + 6} : QV_UI::Rect{x - 8, y - 5, x + 8, y + 4});
        QV_UI::DrawBitmap(*marker);
    }
}

// Uses listFont_ without a test, so it may only be called after Render has found the font present.
void EditorScreen::RenderLists() {
    QV_Util::Font2& font = *listFont_;
    QV_UI::SetFontColor(font, 0, 0, 0, 255);
    const EditorState& s = TheEditorState;
    const std::vector<int32_t>& types = available_[currentSide_][availableClass_];
    const int32_t availableFirst = s.firstRow[EditorState::Available];
    for (int32_t i = 0; i < std::min(EditorState::kListRows, s.entryCount[EditorState::Available]); ++i) {
        const int32_t at = availableFirst + i;
        // entryCount is a cached value, so the real length is checked as well before indexing. The
        // two lists below do the same.
        if (at >= static_cast<int32_t>(types.size())) break;
        const int32_t type = types[static_cast<size_t>(at)];
        DrawText(font, QV_Util::String(group_data_base::get_name(type)), 55, 99 + kRowHeight * i, kLeft);
        DrawText(font, QV_Util::String(QAI::GroupTypeCost(type)), 250, 99 + kRowHeight * i, kRight);
    }
    // Reserve and force share one layout and differ only in list, scroll position and top, so a
    // small table drives one loop. Unlike the catalogue rows, theirs also show how many of each
    // type there are.
    const struct {
        const QAI::GroupList& list;
        int32_t which, top;
    } lists[2] = {{reserve_[currentSide_][reserveClass_], EditorState::Reserve, 315},
                  {force_[currentSide_][forceClass_], EditorState::Force, 547}};
    for (const auto& l : lists) {
        for (int32_t i = 0; i < std::min(EditorState::kListRows, s.entryCount[l.which]); ++i) {
            const int32_t at = s.firstRow[l.which] + i;
            if (at >= l.list.GetNumEntries()) break;
            const QAI::GroupListEntry& entry = l.list.GetEntry(at);
            const int32_t y = l.top + kRowHeight * i;
            DrawText(font, QV_Util::String(group_data_base::get_name(entry.type)), 55, y, kLeft);
            DrawText(font, QV_Util::String(QAI::GroupTypeCost(entry.type)), 250, y, kRight);
            DrawText(font, QV_Util::String(entry.count), 275, y, kRight);
        }
    }
}
