// The scenario editor in the installed game, driven by an input script from
// the main menu: the worlds listed and the village taken, two groups for
// each side, territory painted for both sides, a major Allied victory
// location and three support calls; the screen-shot shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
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

// The demo installation linked, but for its US group types, whose type
// codes (2001 on) give a side value of 1: the copy numbers them from 1001,
// the codes of side 0's types.
void MakeInstallation(const fs::path& to) {
    LinkDemoInstallation(to);
    const fs::path demoData = DemoGameDir() / "data";
    fs::remove(to / "data");
    fs::create_directories(to / "data" / "base");
    for (const fs::directory_entry& e : fs::directory_iterator(demoData))
        if (e.path().filename() != "base") fs::create_symlink(e.path(), to / "data" / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(demoData / "base"))
        if (e.path().filename() != "US_GROUPS.TXT")
            fs::create_symlink(e.path(), to / "data" / "base" / e.path().filename());
    std::ifstream in(demoData / "base" / "US_GROUPS.TXT");
    std::ofstream out(to / "data" / "base" / "US_GROUPS.TXT");
    std::string line;
    for (int n = 0, type = 0; std::getline(in, line); ++n) {
        // Three heading lines, then one type a line: the type code is the
        // fourth field.
        if (n >= 3 && !line.empty()) {
            size_t at = 0;
            for (int tab = 0; tab < 3; ++tab) at = line.find('\t', at) + 1;
            const size_t end = line.find('\t', at);
            line.replace(at, end - at, std::to_string(1001 + type++));
        }
        out << line << "\n";
    }
}

constexpr int kEditorClick = 30, kFirstClick = 60, kShot = 150, kBackstop = 152;

TEST(EditorDisplay, TheVillageWithGroupsTerritoryAVictoryLocationAndSupport) {
    TempFolder install;
    ASSERT_TRUE(install.Ok());
    MakeInstallation(install.Path());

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
    const std::string scriptFile = install.File("input.txt");
    std::ofstream(scriptFile) << script;

    const std::string shot = install.File("editor.png");
    const std::string switches = "QOVA_INPUT_SCRIPT=" + scriptFile + " QOVA_QUIT_AFTER_TICKS=" +
                                 std::to_string(kBackstop) + " QOVA_SCREENSHOT=" + std::to_string(kShot) + ":" +
                                 shot + " QOVA_INSTALL_PATH=" + install.Path().string() + " ";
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
}

}  // namespace
