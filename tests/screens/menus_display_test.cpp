// The main menu and the options screen in the installed game, driven by an
// input script: past the start-up sequence into the options, every setting
// changed, back, and quit by the menu's button. The options file the game
// writes as it shuts down holds the new values, and a second run shows them.
#include <gtest/gtest.h>

#include <cstdio>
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

struct Box {
    int left, top, right, bottom;  // inclusive
};

// Presses and releases the left button over a point over three ticks from
// tick: the move, the press, the release.
std::string ClickAt(int tick, int x, int y) {
    return std::to_string(tick) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(tick + 1) + " button-down 0\n" + std::to_string(tick + 2) + " button-up 0\n";
}

// The start-up sequence skipped by a held button, then the main menu's
// options button.
std::string IntoTheOptions() {
    return "2 move 512 400\n2 button-down 0\n8 button-up 0\n" + ClickAt(30, 643, 685);
}

// Every setting of a default record changed, each by one click.
const int kClicks[][2] = {
    {197, 630},  // draw distance up
    {207, 296},  // low texture detail
    {207, 358},  // trees
    {207, 420},  // markers on all units
    {207, 480},  // casualty markers
    {207, 540},  // weather effects
    {917, 286},  // music
    {917, 330},  // vehicle sounds
    {918, 455},  // birds
    {932, 585},  // German soldiers speak English
    {932, 637},  // French soldiers speak English
    {640, 313},  // camera minimum up
    {551, 261},  // camera maximum down
};
constexpr int kMenuShot = 25, kBeforeShot = 55, kFirstClick = 60, kAfterShot = 104;
constexpr int kBackClick = 106, kQuitClick = 130, kBackstop = 300;

// The record as the archive tool prints it after those changes.
const char* const kChangedDump =
    "AIOptionsC \"\"\n"
    "  version 0\n"
    "  player_name \"Player\"\n"
    "  host_address \"0.0.0.0\"\n"
    "  draw_distance 150\n"
    "  texture_detail 0\n"
    "  trees 0\n"
    "  unit_marks 0\n"
    "  casualty_decals 0\n"
    "  weather_effects 0\n"
    "  group_rings 1\n"
    "  jump_map 1\n"
    "  orders_menu 1\n"
    "  camera_min_height 8\n"
    "  camera_max_height 250\n"
    "  update_while_paused 1\n"
    "  auto_pause 0\n"
    "  auto_pause_interval 60\n"
    "  fire_modifier_level 5\n"
    "  game_speed 1\n"
    "  music 0\n"
    "  unit_voices 0\n"
    "  ambience 0\n"
    "  german_voices 0\n"
    "  french_voices 0\n"
    "  side 0\n"
    "  handicap[0] 1\n"
    "  handicap[1] 1\n"
    "  time_limit 0\n"
    "  no_morale 0\n"
    "  fixed_qualities 0\n"
    "  enemy_always_visible 0\n"
    "  all_locations_win 0\n"
    "  air_delay 30000\n"
    "  artillery_delay 30000\n"
    "  naval_delay 30000\n";

struct Picture {
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * 1024 + size_t(x)) * 4]; }
    bool Near(int x, int y, int r, int g, int b) const {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    }
    // Pixels well darker than the paper (red, green and blue summing to
    // 643): black text, blurred or not.
    int Dark(const Box& box, int below = 500) const {
        int n = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const uint8_t* p = At(x, y);
                n += p[0] + p[1] + p[2] < below ? 1 : 0;
            }
        return n;
    }
    // Pixels of the lit lamp's face.
    int Lit(const Box& box) const {
        int n = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) n += Near(x, y, 196, 214, 92) ? 1 : 0;
        return n;
    }
    bool Same(const Picture& other, const Box& box) const {
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(At(x, y)[c] - other.At(x, y)[c]) > 8) return false;
        return true;
    }
};

Picture Shot(const std::string& file) {
    Picture picture;
    int width = 0, height = 0;
    picture.rgba = ReadPng(file, &width, &height);
    if (width != 1024 || height != 768) picture.rgba.clear();
    return picture;
}

class MenusDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install.Ok());
        LinkDemoInstallation(install.Path());
    }

    // The game in the linked installation with the script and switches;
    // a run whose leak checker failed itself is repeated from the same
    // options file.
    CommandRun Run(const std::string& script, const std::string& switches) {
        const std::string scriptFile = install.File("input.txt");
        std::ofstream(scriptFile) << script;
        const fs::path options = install.Path() / "options.sav";
        std::vector<char> before;
        if (fs::exists(options)) {
            std::ifstream in(options, std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string command = "QOVA_TRACE=1 QOVA_INPUT_SCRIPT=" + scriptFile + " " + switches +
                                    " QOVA_INSTALL_PATH=" + install.Path().string() + " " +
                                    (DemoGameDir() / "qova").string();
        CommandRun run = RunCommand(command);
        for (int again = 0; again < 2 && LeakCheckerFailedItself(run.output); ++again) {
            fs::remove(options);
            if (!before.empty()) std::ofstream(options, std::ios::binary).write(before.data(), std::streamsize(before.size()));
            run = RunCommand(command);
        }
        return run;
    }
    std::string File(const char* name) { return install.File(name); }

    TempFolder install;
};

// The trace's lines in order ("tick 5", "shutdown 16 DestroyMainWindow").
std::vector<std::string> Trace(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("trace: ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        lines.push_back(output.substr(at + 7, end - at - 7));
        at = end;
    }
    return lines;
}

int LastTick(const std::vector<std::string>& trace) {
    int last = 0;
    for (const std::string& line : trace)
        if (line.rfind("tick ", 0) == 0) last = std::atoi(line.c_str() + 5);
    return last;
}

TEST_F(MenusDisplay, TheOptionsChangedThroughTheMenusAreSavedAtQuitAndShownByTheNextRun) {
    std::string script = IntoTheOptions();
    int tick = kFirstClick;
    for (const auto& click : kClicks) {
        script += ClickAt(tick, click[0], click[1]);
        tick += 3;
    }
    script += std::to_string(kAfterShot - 2) + " move 400 150\n";
    script += ClickAt(kBackClick, 310, 686);
    script += ClickAt(kQuitClick, 777, 685);
    const std::string shots = std::to_string(kMenuShot) + ":" + File("menu.png") + "," +
                              std::to_string(kBeforeShot) + ":" + File("before.png") + "," +
                              std::to_string(kAfterShot) + ":" + File("after.png");
    CommandRun run = Run(script, "QOVA_QUIT_AFTER_TICKS=" + std::to_string(kBackstop) + " QOVA_SCREENSHOT=" + shots);
    ASSERT_EQ(run.status, 0) << run.output;

    // The quit button ended the loop: its 0.45 s and a tick or two, then
    // the whole shutdown.
    const std::vector<std::string> trace = Trace(run.output);
    ASSERT_FALSE(trace.empty());
    const int last = LastTick(trace);
    EXPECT_GE(last, kQuitClick + 2 + 6);
    EXPECT_LE(last, kQuitClick + 2 + 9);
    EXPECT_EQ(trace.back().rfind("shutdown 16 ", 0), 0u) << trace.back();
    int screens = 0;
    for (const std::string& line : trace) screens += line == "screen OptionsScreen -1" ? 1 : 0;
    EXPECT_EQ(screens, 1);

    const CommandRun dump = RunCommand((DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive").string() +
                                       " dump " + File("options.sav"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.output, kChangedDump);

    const Picture menu = Shot(File("menu.png")), before = Shot(File("before.png")), after = Shot(File("after.png"));
    ASSERT_FALSE(menu.rgba.empty());
    ASSERT_FALSE(before.rgba.empty());
    ASSERT_FALSE(after.rgba.empty());

    // The menu: its button plate, the paper strip and the version line on
    // it, right-aligned at x 1010.
    EXPECT_TRUE(menu.Near(190, 685, 34, 38, 22));
    EXPECT_TRUE(menu.Near(30, 760, 226, 221, 196));
    EXPECT_GT(menu.Dark({900, 740, 1012, 766}), 20);
    EXPECT_EQ(menu.Dark({1015, 740, 1023, 766}), 0);
    EXPECT_EQ(menu.Dark({0, 740, 850, 766}), 0);

    // The options: a panel, and the three numbers in their paper frames.
    EXPECT_TRUE(before.Near(50, 640, 34, 38, 22));
    const Box fields[] = {{126, 620, 178, 648}, {568, 301, 620, 322}, {568, 250, 620, 271}};
    for (const Box& field : fields) {
        EXPECT_GT(before.Dark(field), 10) << field.left << " " << field.top;
        EXPECT_FALSE(before.Same(after, field)) << field.left << " " << field.top;
    }
    // Every lamp of a default record lit before, none of the switches after.
    const Box switches[] = {{182, 351, 233, 365}, {182, 413, 233, 427}, {182, 473, 233, 487},
                            {182, 533, 233, 547}, {892, 279, 943, 293}, {892, 323, 943, 337}};
    for (const Box& lamp : switches) {
        EXPECT_GT(before.Lit(lamp), 100) << lamp.left << " " << lamp.top;
        EXPECT_EQ(after.Lit(lamp), 0) << lamp.left << " " << lamp.top;
    }

    // The second run opens the options with the saved record: what the
    // first showed after the changes, but for the weather switch, which
    // the options file never brings back.
    const std::string second = File("second.png");
    run = Run(IntoTheOptions(), "QOVA_QUIT_AFTER_TICKS=" + std::to_string(kBeforeShot + 1) + " QOVA_SCREENSHOT=" +
                                    std::to_string(kBeforeShot) + ":" + second);
    ASSERT_EQ(run.status, 0) << run.output;
    const Picture shown = Shot(second);
    ASSERT_FALSE(shown.rgba.empty());
    const Box changed[] = {fields[0], fields[1], fields[2], switches[0], switches[1], switches[2], switches[4],
                           switches[5],
                           // detail, ambience, voices
                           {66, 289, 117, 303}, {182, 289, 233, 303}, {893, 402, 944, 416}, {893, 448, 944, 462},
                           {816, 578, 852, 592}, {914, 578, 950, 592}, {816, 630, 852, 644}, {914, 630, 950, 644}};
    for (const Box& gadget : changed) {
        EXPECT_TRUE(shown.Same(after, gadget)) << gadget.left << " " << gadget.top;
        EXPECT_FALSE(shown.Same(before, gadget)) << gadget.left << " " << gadget.top;
    }
    // The choice of no ambience is unlit in both.
    EXPECT_TRUE(shown.Same(after, {892, 494, 943, 508}));
    EXPECT_TRUE(shown.Same(before, switches[3]));
}

}  // namespace
