#pragma once
// The scenario editor's screen over the fake devices, on a small group-type
// table (both sides, all three classes) and an installation whose map-size
// file gives the fixture world 200 x 200 units (a 20 x 20 grid), with the
// default victory texts, empty stock and custom battles, and the worlds
// Fixture, nosize (no size), tiny (under one cell wide) and village.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/map_manager.h"
#include "battlefield/data_base.h"
#include "editor/editor_screen.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screens_rig.h"
#include "ui/drawing.h"
#include "win/paths.h"

namespace fs = std::filesystem;

struct FixtureType {
    const char* name;
    int id, classCode, cost;
};
// Side 0 ids are 1xxx, side 1 ids 13xxx, the demo's codes, so that a battle
// written here checks against the demo installation; class codes 0 | 2, 3 | others.
inline const FixtureType kTypes[] = {
    {"Rifle Platoon", 1001, 0, 10}, {"Mortar Section", 1002, 2, 20}, {"Sherman", 1003, 8, 30},
    {"Grenadiers", 13001, 0, 15},   {"Pak Gun", 13002, 3, 25},       {"Panzer IV", 13003, 1, 35},
};
// Ten more side-0 class-0 types, for a reserve of ten entries.
inline constexpr int kExtraTypes = 10;

// "Data\\Base\\VictoryText.txt" of the fixture installation, and its ten
// texts by side in the order of the keys.
inline constexpr char kDefaultVictoryTexts[] =
    "[VICTORY_0]\r\nMAJOR_VICTORY = \"A0 major victory\"\r\nMINOR_VICTORY = \"A0 minor victory\"\r\n"
    "DRAW = \"A0 draw\"\r\nMINOR_DEFEAT = \"A0 minor defeat\"\r\nMAJOR_DEFEAT = \"A0 major defeat\"\r\n"
    "[VICTORY_1]\r\nMAJOR_VICTORY = \"A1 major victory\"\r\nMINOR_VICTORY = \"A1 minor victory\"\r\n"
    "DRAW = \"A1 draw\"\r\nMINOR_DEFEAT = \"A1 minor defeat\"\r\nMAJOR_DEFEAT = \"A1 major defeat\"\r\n";
inline const char* const kDefaultTexts[2][5] = {
    {"A0 major victory", "A0 minor victory", "A0 draw", "A0 minor defeat", "A0 major defeat"},
    {"A1 major victory", "A1 minor victory", "A1 draw", "A1 minor defeat", "A1 major defeat"}};

inline std::vector<QV_UI::DrawnText> g_drawn;
inline void RecordText(const QV_UI::DrawnText& drawn) { g_drawn.push_back(drawn); }

// The centre of row r of a list whose rows start at top.
inline int RowY(int top, int r) { return top + 16 * r + 8; }
inline constexpr int kAvailableTop = 99, kReserveTop = 315, kForceTop = 547, kFileTop = 637;

class EditorScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(install_.Ok());
        MakeInstallation();
        setenv("QOVA_INSTALL_PATH", install_.Path().c_str(), 1);
        win::ClearPathCache();

        ensure_data_base_tables();
        saved_ = std::make_unique<group_data_base>(*Group_data_base);
        Group_data_base->count = 0;
        for (const FixtureType& t : kTypes) AddType(t.name, t.id, t.classCode, t.cost);
        for (int i = 0; i < kExtraTypes; ++i) AddType(("Extra " + std::to_string(i)).c_str(), 1004 + i, 0, 5);

        g_drawn.clear();
        QV_UI::SetTextRecorder(RecordText);
        stack->PushWindow(&Screen());
        for (int i = 0; i < 12 && Screen().IsFading(); ++i) Tick();
        ASSERT_FALSE(Screen().IsFading());
        // The side and the class tab last from one opening to the next.
        Click(416, 67);
        Click(39, 31);
        ASSERT_EQ(Screen().GetCurrentSide(), 0);
        ASSERT_EQ(Screen().GetCurrentClass(), 0);
    }
    void TearDown() override {
        QV_UI::SetTextRecorder(nullptr);
        ScreensTest::TearDown();
        Screen().PurchasePoints(0) = Screen().PurchasePoints(1) = 0;
        if (saved_) *Group_data_base = *saved_;
    }

    void MakeInstallation() {
        for (const fs::directory_entry& entry : fs::directory_iterator(GameDir())) {
            const std::string name = entry.path().filename().string();
            if (name == "data" || name == "models" || name == "game" || name == "qova" || name == "options.sav")
                continue;
            fs::create_symlink(entry.path(), install_.Path() / name);
        }
        fs::create_directories(install_.Path() / "data");
        std::ofstream(install_.Path() / "data" / "MapSize.txt")
            << "[fixture]\r\nSIZE_X = 200\r\nSIZE_Z = 200\r\n[village]\r\nSIZE_X = 360\r\nSIZE_Z = 360\r\n"
               "[tiny]\r\nSIZE_X = 9\r\nSIZE_Z = 200\r\n[crossroads]\r\nSIZE_X = 540\r\nSIZE_Z = 540\r\n";
        // The default victory texts; the crossroads has a size but no world
        // file here (the editor needs none to write a battle on it).
        fs::create_directories(install_.Path() / "data" / "base");
        std::ofstream(install_.Path() / "data" / "base" / "VictoryText.txt", std::ios::binary) << kDefaultVictoryTexts;
        const fs::path worlds = install_.Path() / "models" / "world";
        fs::create_directories(worlds);
        for (const char* world : {"Fixture", "nosize", "tiny", "village"}) std::ofstream(worlds / (std::string(world) + ".wld"));
        const fs::path stock = install_.Path() / "game" / "battles";
        const fs::path custom = install_.Path() / "game" / "save" / "custombattles";
        fs::create_directories(stock);
        fs::create_directories(custom);
        for (int i = 0; i < 8; ++i) std::ofstream(stock / ("stock" + std::to_string(i) + ".btl"));
        for (int i = 0; i < 7; ++i) std::ofstream(custom / ("custom" + std::to_string(i) + ".btl"));
    }

    static void AddType(const char* name, int id, int classCode, int cost) {
        GroupTypeRecord& r = Group_data_base->rows[Group_data_base->count++];
        r = GroupTypeRecord{};
        r.set_text(0, name, NameChars);
        r[14] = id;
        r[20] = classCode;
        r[36] = cost;
    }

    static EditorScreen& Screen() { return EditorScreen::Get(); }
    static EditorState& State() { return TheEditorState; }
    QV_UI::Gadget& Gadget(int id) { return *Screen().GetGadget(id); }

    void RightClick(int x, int y) {
        input::test::MoveCursor(x, y);
        Tick();
        input::test::PressButton(1);
        Tick();
        input::test::ReleaseButton(1);
        Tick();
    }
    static int CellX(int cx) { return 473 + (534 * cx + 267) / 20; }
    static int CellY(int cy) { return 59 + (534 * cy + 267) / 20; }
    void ChooseTool(int tool) {
        static const int lefts[9] = {534, 573, 612, 651, 690, 729, 837, 876, 915};
        Click(lefts[tool] + 16, 34);
        ASSERT_EQ(Screen().GetCurrentTool(), tool);
    }
    // The worlds button, then the world's row of the sorted list
    // (Fixture, nosize, tiny, village); the size file names it in lower case.
    void TakeWorld(int row) {
        Click(966, 641);
        Click(600, RowY(kFileTop, row));
    }
    void HoldOver(int cx, int cy) {
        input::test::MoveCursor(CellX(cx), CellY(cy));
        Tick();
    }
    // A press and release over the cell.
    void Paint(int cx, int cy) {
        HoldOver(cx, cy);
        input::test::PressButton(0);
        Tick();
        input::test::ReleaseButton(0);
        Tick();
    }
    int Owner(int cx, int cy) { return QAI::CMapManager::GetCell(cx, cy).owner; }
    std::vector<std::string> DrawnAt(int x, int y) {
        std::vector<std::string> texts;
        for (const QV_UI::DrawnText& d : g_drawn)
            if (static_cast<int>(d.x) == x && static_cast<int>(d.y) == y) texts.push_back(d.text.GetNarrow());
        return texts;
    }

    TempFolder install_;
    std::unique_ptr<group_data_base> saved_;
};
