// The scenario editor in the installed game, driven by an input script from
// the main menu: the worlds listed and the village taken, two groups for
// each side, territory painted for both sides, a major Allied victory
// location and three support calls; the screen-shot shows them. The battle
// is then saved as "MyBattle", typed in the save popup, and after the
// editor is left it is the one custom battle of the scenario selection,
// whose Next leads to the strategic map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/editor/editor_installation.h"
#include "tests/shell/game_run.h"

namespace {

namespace fs = std::filesystem;

std::string At(int tick, const std::string& event) { return std::to_string(tick) + " " + event + "\n"; }
std::string Move(int tick, int x, int y) { return At(tick, "move " + std::to_string(x) + " " + std::to_string(y)); }
// The move, the press, the release over three ticks.
std::string ClickAt(int tick, int x, int y) {
    return Move(tick, x, y) + At(tick + 1, "button-down 0") + At(tick + 2, "button-up 0");
}

struct Box {
    int left, top, right, bottom;  // inclusive
};

int Count(const std::vector<uint8_t>& rgba, const Box& box, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) n += test(&rgba[(size_t(y) * 1024 + size_t(x)) * 4]) ? 1 : 0;
    return n;
}

bool Black(const uint8_t* p) { return p[0] + p[1] + p[2] < 150; }
bool Bluish(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 40; }
bool Reddish(const uint8_t* p) { return p[0] > p[2] + 60 && p[0] > p[1] + 60; }
bool Grey(const uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170 && std::abs(p[0] - p[2]) < 30; }

// The row of the village in the sorted world list.
int VillageIndex() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(DemoGameDir() / "models" / "world"))
        if (e.path().extension() == ".wld") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end(), [](std::string a, std::string b) {
        for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return a < b;
    });
    return static_cast<int>(std::find(names.begin(), names.end(), "village") - names.begin());
}

constexpr int kEditorClick = 30, kFirstClick = 60, kShot = 150, kSaveClick = 152, kTyping = 158,
              kPopupShot = 180, kOkClick = 182, kExitClick = 188, kPlayClick = 215, kSavedClick = 250,
              kSelectionShot = 258, kNextClick = 260, kBackstop = 290;
constexpr int kLeftShift = 0x2A;

// Keys by their codes, one every two ticks from tick (a capital with the
// left shift held); the tick after.
int Type(std::string& script, int tick, std::initializer_list<std::pair<int, bool>> keys) {
    for (const auto& [code, capital] : keys) {
        if (capital) script += At(tick++, "key-down " + std::to_string(kLeftShift));
        script += At(tick, "key-down " + std::to_string(code)) + At(tick + 1, "key-up " + std::to_string(code));
        tick += 2;
        if (capital) script += At(tick++, "key-up " + std::to_string(kLeftShift));
    }
    return tick;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EditorDisplay, TheVillageWithGroupsTerritoryAVictoryLocationAndSupport) {
    TempFolder install;
    ASSERT_TRUE(install.Ok());
    LinkEditorInstallation(install.Path());

    // The start-up sequence skipped by a held button, then the editor.
    std::string script = Move(2, 512, 400) + At(2, "button-down 0") + At(8, "button-up 0");
    script += ClickAt(kEditorClick, 510, 685);
    int tick = kFirstClick;
    auto click = [&](int x, int y) {
        script += ClickAt(tick, x, y);
        tick += 3;
    };
    // The third class tab (class code 1), which holds most demo types; the
    // worlds, paged down when the village lies below the seventh row.
    click(269, 31);
    click(966, 641);
    int row = VillageIndex();
    if (row >= 7) {
        click(876, 668);
        row -= 1;
    }
    click(600, 637 + 16 * row + 8);
    // Side 0: two groups of the first type, one moved to the force; the
    // same for side 1, whose lists and counts the shot shows.
    click(100, 107);
    click(100, 107);
    click(100, 323);
    // Allied territory: the button held while the cursor crosses a strip.
    click(853, 34);
    script += Move(tick, 500, 300) + At(tick + 1, "button-down 0");
    for (int x = 500; x <= 620; x += 12) script += Move(++tick + 1, x, 300);
    ++tick;
    script += Move(tick + 1, 620, 320) + At(tick + 2, "button-up 0");
    tick += 3;
    // Axis territory on the far side, a major Allied victory location.
    click(892, 34);
    script += Move(tick, 880, 300) + At(tick + 1, "button-down 0");
    for (int x = 880; x <= 990; x += 12) script += Move(++tick + 1, x, 300);
    script += At(tick + 2, "button-up 0");
    tick += 3;
    click(551, 34);
    click(740, 450);
    click(416, 113);
    click(100, 107);
    click(100, 107);
    click(100, 323);
    for (int i = 0; i < 3; ++i) click(365, 196);
    ASSERT_LT(tick, kShot - 2);
    script += Move(kShot - 2, 1015, 600);
    // Save, "MyBattle" typed, OK; the editor left; the main menu's play
    // button; the saved switch; Next.
    script += ClickAt(kSaveClick, 966, 711);
    const int typed = Type(script, kTyping,
                           {{0x32, true}, {0x15, false}, {0x30, true}, {0x1E, false}, {0x14, false}, {0x14, false},
                            {0x26, false}, {0x12, false}});
    ASSERT_LE(typed, kPopupShot - 2);
    script += Move(kPopupShot - 2, 1015, 600);
    script += ClickAt(kOkClick, 581, 421);
    script += ClickAt(kExitClick, 966, 736);
    script += ClickAt(kPlayClick, 245, 685);
    script += ClickAt(kSavedClick, 665, 217);
    script += Move(kSelectionShot - 2, 1000, 100);
    script += ClickAt(kNextClick, 710, 686);
    const std::string scriptFile = install.File("input.txt");
    std::ofstream(scriptFile) << script;

    const std::string shot = install.File("editor.png"), popupShot = install.File("popup.png"),
                      selectionShot = install.File("selection.png");
    const std::string switches = "QOVA_TRACE=1 QOVA_INPUT_SCRIPT=" + scriptFile + " QOVA_QUIT_AFTER_TICKS=" +
                                 std::to_string(kBackstop) + " QOVA_SCREENSHOT=" + std::to_string(kShot) + ":" +
                                 shot + "," + std::to_string(kPopupShot) + ":" + popupShot + "," +
                                 std::to_string(kSelectionShot) + ":" + selectionShot +
                                 " QOVA_INSTALL_PATH=" + install.Path().string() + " ";
    CommandRun run = RunCommand(switches + (DemoGameDir() / "qova").string());
    for (int again = 0; again < 2 && LeakCheckerFailedItself(run.output); ++again) {
        fs::remove(install.Path() / "options.sav");
        run = RunCommand(switches + (DemoGameDir() / "qova").string());
    }
    ASSERT_EQ(run.status, 0) << run.output;

    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = ReadPng(shot, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);

    // Side 1's lists: a name and cost in the available, reserve and force
    // rows; nothing in the reserve's second row.
    EXPECT_GT(Count(rgba, {55, 99, 302, 114}, Black), 40);
    EXPECT_GT(Count(rgba, {55, 315, 302, 330}, Black), 40);
    EXPECT_GT(Count(rgba, {55, 547, 302, 562}, Black), 40);
    EXPECT_EQ(Count(rgba, {55, 333, 302, 346}, Black), 0);
    // The map: blue over the Allied strip, red over the Axis one, none
    // between them but the marker's.
    EXPECT_GT(Count(rgba, {510, 292, 610, 308}, Bluish), 800);
    EXPECT_EQ(Count(rgba, {510, 292, 610, 308}, Reddish), 0);
    EXPECT_GT(Count(rgba, {890, 292, 980, 308}, Reddish), 700);
    EXPECT_EQ(Count(rgba, {890, 292, 980, 308}, Bluish), 0);
    EXPECT_EQ(Count(rgba, {660, 200, 820, 400}, Bluish) + Count(rgba, {660, 200, 820, 400}, Reddish), 0);
    // The marker: an Allied disc round the village's cell under (740, 450).
    EXPECT_GT(Count(rgba, {725, 435, 755, 465}, Bluish), 60);
    // Side 1's first support count, 3, in grey; the second, 0, too.
    EXPECT_GT(Count(rgba, {421, 189, 443, 205}, Grey), 10);
    EXPECT_GT(Count(rgba, {421, 218, 443, 234}, Grey), 10);

    // The name typed in the popup's field.
    const std::vector<uint8_t> popup = ReadPng(popupShot, &width, &height);
    ASSERT_EQ(width, 1024);
    EXPECT_GT(Count(popup, {369, 370, 652, 387}, Black), 60);

    // The file: the name as typed, the village, each side's one force group
    // and one reserve group, side 1's three calls of support kind 0.
    const std::string file = ReadText(install.Path() / "game" / "save" / "custombattles" / "MyBattle.btl");
    EXPECT_EQ(file.rfind("# Scenario file MyBattle\r\n# \r\n\r\n[Environment]\r\n"
                         "WORLDFILE = \"models\\world\\village.wld\"\r\n\r\n[GROUPS_0]\r\nNUM_GROUPS = 1\r\n",
                         0),
              0u)
        << file;
    for (const char* part : {"NUM_RESERVE = 1\r\n", "[GROUPS_1]\r\nNUM_GROUPS = 1\r\n",
                             "[SUPPORT_LIST_1]\r\nSUPPORT_0 = 3\r\n", "[VICTORY_LOCATIONS]\r\nNUM_VLOCS = 1\r\n"})
        EXPECT_NE(file.find(part), std::string::npos) << part << file;

    // The scenario selection with the saved switch: MyBattle alone, chosen
    // (red); then Next to the strategic map.
    const std::vector<uint8_t> selection = ReadPng(selectionShot, &width, &height);
    ASSERT_EQ(width, 1024);
    EXPECT_GT(Count(selection, {319, 250, 600, 268}, Reddish), 100);
    EXPECT_EQ(Count(selection, {319, 280, 600, 500}, Reddish) + Count(selection, {319, 280, 600, 500}, Black), 0);
    const size_t chosen = run.output.find("trace: screen GameScreen 8\n");
    const size_t strategic = run.output.find("trace: screen StrategicScreen 11\n");
    EXPECT_NE(chosen, std::string::npos) << run.output;
    ASSERT_NE(strategic, std::string::npos) << run.output;
    EXPECT_LT(chosen, strategic);
}

}  // namespace
