#pragma once
// The scenario editor's screen: a battle for two sides on one world, made
// of each side's force and reserve of group types, the territory each side
// holds at the start, the victory locations, each side's support counts,
// purchase points and supply status, and the weather; saved as a custom
// battle under a name the player types.
//
// One static window object. Its territory and victory locations live in
// the map manager's ownership map, which the editor makes when it opens and
// deletes when it closes; its lists are group lists by side and class. What
// lasts between openings beyond the screen's own fields (the world, the
// victory texts, the file list, the grid size, the last paint) is the
// editor's module state, below.
//
// Group classes: a type's side is 0 for a side value of 0 (its id / 1000
// - 1), 1 for any other; its class is 0 for class code 0, 1 for codes 2
// and 3, 2 for every other code.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/group_list.h"
#include "core/string.h"
#include "ui/counted_ref.h"
#include "ui/game_window.h"

class EditorScreen : public GameWindowClass {
public:
    enum Gadgets {
        ClassTab = 0,
        AvailableUp = 1,
        AvailableDown = 2,
        AvailableRows = 3,
        ReserveUp = 4,
        ReserveDown = 5,
        ReserveRows = 6,
        ForceUp = 7,
        ForceDown = 8,
        ForceRows = 9,
        Side0Switch = 10,
        Side1Switch = 11,
        SupplyRadio = 12,
        WeatherRadio = 13,
        BriefingButton = 14,
        FirstTool = 15,           // 15-23: tools 0-8
        FirstSupportButton = 24,  // 24-41: plus, minus of kinds 0-8
        FileRows = 42,
        FileUp = 43,
        FileDown = 44,
        SaveButton = 45,
        StockBattlesButton = 46,
        CustomBattlesButton = 47,
        WorldsButton = 48,
        ExitButton = 49,
        MapArea = 50,
        PointsField = 51,
        GadgetCount = 52
    };
    enum PendingAction { NoAction = -1, OpenBriefing = 14, LeaveEditor = 49 };
    static constexpr int32_t kSides = 2;
    static constexpr int32_t kClasses = 3;
    static constexpr int32_t kSupportKinds = 9;
    static constexpr int32_t kToolCount = 9;

    static EditorScreen& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;

    // What the battle-file code uses.
    void ClearGroupLists();
    // To the list of the side and class the type belongs to; nothing for a
    // type outside the table.
    void AddForceGroup(int32_t type);
    void AddReserveGroup(int32_t type);
    // Sums over the side's three lists; 0 for a side other than 0 and 1.
    int32_t GetForceCount(int32_t side) const;
    int32_t GetReserveCount(int32_t side) const;
    int32_t GetForceCost(int32_t side) const;
    int32_t GetReserveCost(int32_t side) const;
    void ClearSupport();
    // The map picture "Menus\\Editor\\<world's name>.bmp"; none for an empty
    // world file or a missing picture.
    void SetMapPicture(const QV_Util::String& worldFile);
    // The supply radio shows the current side's supply status.
    void UpdateSupplySelector();
    // Reads a battle file into the editor, and writes the edited battle as
    // "game\\save\\custombattles\\<name>.btl".
    void LoadBattleFile(const QV_Util::String& path);
    void SaveBattleFile(const QV_Util::String& name);

    // A side is playable with a force group, or with a reserve group it can
    // buy with its purchase points.
    bool IsSidePlayable(int32_t side) const;

    // Fields (the battle-file code reads and writes them).
    int32_t GetCurrentSide() const { return currentSide_; }
    int32_t GetCurrentClass() const { return availableClass_; }
    int32_t GetCurrentTool() const { return currentTool_; }
    int32_t& SupplyStatus(int32_t side) { return supply_[Side(side)]; }
    int32_t& PurchasePoints(int32_t side) { return points_[Side(side)]; }
    int32_t& SupportCount(int32_t side, int32_t kind) { return support_[Side(side)][Kind(kind)]; }
    int32_t& Weather() { return weather_; }
    int32_t& GroundCondition() { return groundCondition_; }
    const QAI::GroupList& ForceList(int32_t side, int32_t groupClass) const { return force_[Side(side)][Class(groupClass)]; }
    const QAI::GroupList& ReserveList(int32_t side, int32_t groupClass) const {
        return reserve_[Side(side)][Class(groupClass)];
    }
    const std::vector<int32_t>& AvailableTypes(int32_t side, int32_t groupClass) const {
        return available_[Side(side)][Class(groupClass)];
    }

private:
    EditorScreen();
    static int32_t Side(int32_t side) { return side == 1 ? 1 : 0; }
    static int32_t Class(int32_t c) { return c < 0 || c >= kClasses ? 0 : c; }
    static int32_t Kind(int32_t k) { return k < 0 || k >= kSupportKinds ? 0 : k; }

    static int32_t SumOver(const QAI::GroupList (&lists)[kSides][kClasses], int32_t side,
                           int32_t (QAI::GroupList::*value)() const);
    void BuildGadgets();
    void ClassifyGroupType(int32_t type);
    void RefreshListCounts();
    void OnLeftClick(int32_t id);
    void OnRightClick(int32_t id);
    void EveryPass();
    void ChooseClass(int32_t groupClass);
    void ChooseSide(int32_t side);
    void ShowPoints(bool caretToEnd);
    // The row of a list gadget under the mouse.
    int32_t RowUnderMouse(int32_t id) const;
    void AddAvailableToReserve(int32_t row);
    void MoveReserveToForce(int32_t row);
    void RemoveFromReserve(int32_t row);
    void MoveForceToReserve(int32_t row);
    void ShowFileList(int32_t mode, const char* mask);
    void ClickFileList();
    void CloseFileList();
    void Save();
    void PlaceVictoryLocation();
    void PaintTerritory();
    void DrawText(QV_Util::Font2& font, const QV_Util::String& text, int32_t x, int32_t y, int32_t flags);
    void RenderMap();
    void RenderLists();

    QV_UI::Font2Ref listFont_;
    QV_UI::Font2Ref supportFont_;
    float countdown_ = 1.0f;
    int32_t pendingAction_ = NoAction;
    int32_t availableClass_ = 0;
    int32_t reserveClass_ = 0;
    int32_t forceClass_ = 0;
    int32_t currentSide_ = 0;
    int32_t supply_[kSides] = {};
    int32_t weather_ = 0;
    int32_t groundCondition_ = 0;
    int32_t currentTool_ = 0;
    int32_t points_[kSides] = {};
    int32_t support_[kSides][kSupportKinds] = {};
    QV_UI::BitmapRef tint_;
    QV_UI::BitmapRef markers_[6];
    std::vector<int32_t> available_[kSides][kClasses];
    QAI::GroupList reserve_[kSides][kClasses];
    QAI::GroupList force_[kSides][kClasses];
};

// The editor's module state, one for the whole program.
struct EditorState {
    static constexpr int32_t kListRows = 9;
    static constexpr int32_t kFileRows = 7;
    enum FileListMode { NoList = 0, Worlds = 1, StockBattles = 2, CustomBattles = 3 };
    enum Lists { Available = 0, Reserve = 1, Force = 2 };

    QV_Util::String worldFile;  // "models\\world\\<name>.wld", empty when none
    QV_Util::String victoryTexts[2][5];
    std::vector<QV_Util::String> fileList;
    int32_t firstRow[3] = {};
    int32_t firstFileRow = 0;
    int32_t entryCount[3] = {};
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    bool worldLoaded = false;
    int32_t fileListMode = NoList;
    int32_t selectedFile = -1;
    int32_t lastPaint[3] = {-1, -1, -1};  // tool, x, y

    // No world, no file list, every list at its first row (the editor's
    // opening and closing).
    void ForgetWorld();
};
extern EditorState TheEditorState;

// The group class (0-2) of a group type's class code, and the side (0, 1)
// of its id.
int32_t EditorClassOfCode(int32_t classCode);
int32_t EditorSideOfId(int32_t id);

// The cell under a screen point and a cell's screen rectangle, for a grid
// of width x height cells over the map area (473, 59, 1006, 592).
void EditorCellAt(int32_t x, int32_t y, int32_t width, int32_t height, int32_t& cx, int32_t& cy);
void EditorCellRect(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t& left, int32_t& top,
                    int32_t& right, int32_t& bottom);

// Sets the grid size from "data\\MapSize.txt" by the world's plain name
// (tenths of its size); false (size kept) when it cannot be read.
bool ReadWorldGridSize(const QV_Util::String& worldFile);
// Empties the file list and fills it with the names (without extension)
// of the files matching the mask.
void FillEditorFileList(const char* mask);
// The save popup's completion: saves under the popup's name.
void SaveEditedBattle();
// Strings 15 and 16 of the string table, taken once.
const std::string& EditorMessageText(int32_t id);
