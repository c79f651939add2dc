// The debriefing as a player reaches it: the game plays a battle file on
// the test field (the demo worlds' cover caches are not in the test
// build), an input script surrenders (Esc, yes), the page shows the
// player's defeat, the losses and the victory text; its video button plays
// the Allied major defeat's film, and the page comes back after it. The
// frames are kept as debriefing_*.png in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/core/temp_folder.h"
#include "tests/shell/game_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPageShot = 110, kFilmShot = 150, kBackShot = 310;
// The briefing's OK, Esc, the surrender popup's yes; later the page's
// video button.
constexpr const char* kInput =
    "20 move 694 486\n21 button-down 0\n22 button-up 0\n"
    "40 key-down 1\n41 key-up 1\n"
    "46 move 567 362\n47 button-down 0\n48 button-up 0\n"
    "120 move 968 311\n121 button-down 0\n122 button-up 0\n";

struct Shot {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    // Pixels of the rectangle darker than the paper's 100 in each channel.
    int Dark(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(x, y)[0] < 100 && At(x, y)[1] < 100 && At(x, y)[2] < 100;
        return n;
    }
};

void ExpectNear(const uint8_t* p, int r, int g, int b, const char* what) {
    EXPECT_NEAR(p[0], r, 12) << what;
    EXPECT_NEAR(p[1], g, 12) << what;
    EXPECT_NEAR(p[2], b, 12) << what;
}

// The Allied picture's outcome box (major defeat's dark red) and its side's
// olive; the Axis picture's box (major victory's gold) and its grey.
void ExpectThePlayersDefeat(const Shot& s) {
    ExpectNear(s.At(436, 221), 150, 30, 30, "Allied outcome box");
    ExpectNear(s.At(436, 446), 236, 200, 120, "Axis outcome box");
    const uint8_t* allied = s.At(58, 222);
    const uint8_t* axis = s.At(58, 447);
    EXPECT_GT(allied[1], allied[2] + 20) << "Allied olive";
    EXPECT_GT(axis[2], axis[1]) << "Axis grey";
    // The numbers in their sockets and the victory text on its paper.
    EXPECT_GT(s.Dark(100, 256, 150, 276), 10) << "Axis men lost";
    EXPECT_GT(s.Dark(100, 480, 150, 500), 10) << "Allied men lost";
    EXPECT_GT(s.Dark(512, 223, 930, 260), 100) << "victory text";
}

}  // namespace

TEST(DebriefingDisplay, ASurrenderShowsThePlayersDefeatAndItsFilmThenThePageAgain) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!fs::exists(fs::path(dir) / "models" / "world" / "battle_field.cov"))
        GTEST_SKIP() << "the battle field world is not built";
    TempFolder folder;
    // The installation linked, with one battle file more on the test field.
    const fs::path install = folder.Path() / "install";
    fs::create_directories(install / "game");
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != "game" && name != "qova" && name != "options.sav") fs::create_symlink(e.path(), install / name);
    }
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dir) / "game"))
        if (e.path().filename() != "battles") fs::create_symlink(e.path(), install / "game" / e.path().filename());
    fs::create_directories(install / "game" / "battles");
    std::ofstream(install / "game" / "battles" / "field.btl", std::ios::binary)
        << "[Environment]\r\nWORLDFILE = \"models\\world\\battle_field.wld\"\r\n"
           "[GROUPS_0]\r\nNUM_GROUPS = 1\r\nGROUP_ID_0 = 1001\r\n"
           "[GROUPS_1]\r\nNUM_GROUPS = 1\r\nGROUP_ID_0 = 13001\r\n"
           "[CONTROL_0]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <2 0 2>\r\n"
           "[CONTROL_1]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <15 0 15>\r\n"
           "[VICTORY_0]\r\nMAJOR_VICTORY = \"The field is ours.\"\r\nMINOR_VICTORY = \"We hold most of the field.\"\r\n"
           "DRAW = \"Nobody holds the field.\"\r\nMINOR_DEFEAT = \"We hold little of the field.\"\r\n"
           "MAJOR_DEFEAT = \"We gave up the field without a fight.\"\r\n"
           "[VICTORY_1]\r\nMAJOR_VICTORY = \"Sieg\"\r\nMINOR_VICTORY = \"Halber Sieg\"\r\nDRAW = \"Gleich\"\r\n"
           "MINOR_DEFEAT = \"Halbe Niederlage\"\r\nMAJOR_DEFEAT = \"Niederlage\"\r\n";
    const std::string script = (folder.Path() / "field.txt").string();
    std::ofstream(script) << "[Battle]\nBATTLE_FILE = \"game\\battles\\field.btl\"\nSEED = 7\nMS_PER_TURN = 67\n"
                             "FRONT_0 = <0 0 1>\nFRONT_1 = <0 0 -1>\nLOCAL_SIDE = 0\nSTART_TURN = 1\nORDERS = 0\n"
                             "[End]\n";
    const std::string input = (folder.Path() / "input.txt").string();
    std::ofstream(input) << kInput;

    std::vector<std::string> files;
    std::string shots;
    for (const auto& [tick, name] : {std::pair<int, const char*>{kPageShot, "page"}, {kFilmShot, "film"},
                                     {kBackShot, "back"}}) {
        files.push_back(fs::absolute(std::string("debriefing_") + name + ".png").string());
        std::remove(files.back().c_str());
        if (!shots.empty()) shots += ',';
        shots += std::to_string(tick) + ":" + files.back();
    }
    const std::string command = "QOVA_BATTLE=" + script + " QOVA_INPUT_SCRIPT=" + input + " QOVA_SCREENSHOT=" + shots +
                                " QOVA_QUIT_AFTER_TICKS=" + std::to_string(kBackShot + 1) + " QOVA_TRACE=1" +
                                " QOVA_INSTALL_PATH=" + install.string() + " " + dir + "/qova 2>&1";
    std::string output;
    int status = -1;
    // A run whose leak checker failed itself is repeated (command_run.h).
    for (int run = 0; run < 3 && (run == 0 || LeakCheckerFailedItself(output)); ++run) {
        output.clear();
        FILE* out = popen(polling::Bounded(command).c_str(), "r");
        ASSERT_NE(out, nullptr);
        char line[4096];
        while (std::fgets(line, sizeof line, out)) output += line;
        status = pclose(out);
    }
    program_logs::Keep("the game", output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The page, the film over black, the page again.
    const size_t page = output.find("screen DebriefingScreen 14");
    ASSERT_NE(page, std::string::npos) << output;
    const size_t film = output.find("screen VictoryVideoScreen -1", page);
    ASSERT_NE(film, std::string::npos) << output;
    EXPECT_NE(output.find("screen DebriefingScreen 14", film), std::string::npos) << output;

    Shot s[3];
    for (int i = 0; i < 3; ++i) {
        s[i].pixels = ReadPng(files[size_t(i)], &s[i].width, &s[i].height);
        ASSERT_EQ(s[i].pixels.size(), size_t(1024 * 768 * 4)) << files[size_t(i)];
    }
    {
        SCOPED_TRACE("page");
        ExpectThePlayersDefeat(s[0]);
    }
    {
        SCOPED_TRACE("film");
        // The film at its own size in the centre: the installation's films
        // are the screen's size, so it fills the screen to its corners.
        int lit = 0;
        for (int y = 4; y < 768; y += 16)
            for (int x = 4; x < 1024; x += 16) lit += s[1].At(x, y)[0] + s[1].At(x, y)[1] + s[1].At(x, y)[2] > 60;
        EXPECT_GT(lit, 48 * 64 * 9 / 10);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{1023, 0}, std::pair{0, 767}, std::pair{1023, 767}}) {
            const uint8_t* p = s[1].At(x, y);
            EXPECT_GT(p[0] + p[1] + p[2], 60) << x << "," << y;
        }
    }
    {
        SCOPED_TRACE("back");
        ExpectThePlayersDefeat(s[2]);
    }
}
