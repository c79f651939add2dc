// The crossroads demo battle played through the interface, as a player
// plays it: the game opens it in deployment under the in-battle screen; an
// input script clicks the briefing's OK, shows the overlay map with both
// territories, presses the start switch, clicks the first US group's
// monitor, begins a march with X and clicks the field at the frame's
// centre, the camera looking straight down. The trace shows each step's
// event in turn, the march goes to the ground under the camera and the
// group covers a good part of the way; qova-battle replays the saved log
// to the hash the game logged. Screen-shots of the
// same run show the overlay with both territories in deployment, then the
// HUD strip, the jump map, the message panel and the figures on the field.
// The frames are kept as played_battle_*.png in the build folder for a
// look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "tests/shell/game_run.h"

namespace fs = std::filesystem;

namespace {

// The march needs some 300 ticks to cover its first 20 units.
constexpr int kOverlayShot = 34, kFieldShot = 150, kLastTick = 500;
// Straight down (pitch 90) from above the point 60 units in front of the
// first US group as it stands when the battle starts.
constexpr float kView[3] = {211.5f, 100, 117.5f};
// Overlay switch, start switch, the first monitor (HUD panel), the
// briefing's OK.
constexpr const char* kInput =
    "20 move 694 486\n21 button-down 0\n22 button-up 0\n"   // OK
    "26 move 497 715\n27 button-down 0\n28 button-up 0\n"   // overlay on
    "36 button-down 0\n37 button-up 0\n"                     // overlay off
    "40 move 467 715\n41 button-down 0\n42 button-up 0\n"   // start
    "75 move 47 644\n76 button-down 0\n77 button-up 0\n"    // monitor 0
    "80 key-down 45\n81 key-up 45\n"                          // X: march
    "84 move 512 384\n85 button-down 0\n86 button-up 0\n";  // the field

// One event line of the trace, "event turn T class C player P ...".
struct EventLine {
    size_t at = 0;  // its place among the trace's lines
    int player = -1;
    std::string cls, rest;
};

std::vector<EventLine> Events(const std::vector<std::string>& trace) {
    std::vector<EventLine> events;
    for (size_t i = 0; i < trace.size(); ++i) {
        std::istringstream in(trace[i]);
        std::string word, turn;
        EventLine e;
        if (!(in >> word) || word != "event") continue;
        in >> word >> turn >> word >> e.cls >> word >> e.player;
        std::getline(in, e.rest);
        e.at = i;
        events.push_back(e);
    }
    return events;
}

// Where the first event of the class (and player, unless -1) whose rest
// holds the text lies at or after a place in the trace; npos when none.
size_t Find(const std::vector<EventLine>& events, size_t from, const std::string& cls, int player,
            const std::string& text = "") {
    for (const EventLine& e : events)
        if (e.at >= from && e.cls == cls && (player < 0 || e.player == player) &&
            e.rest.find(text) != std::string::npos)
            return e.at;
    return std::string::npos;
}

std::string HashAt(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size(), 16);
    return "";
}

}  // namespace

TEST(PlayedBattle, TheCrossroadsPlayedThroughTheInterfaceReplaysToItsHash) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(source, nullptr);
    // A build configured without the demo worlds' cover caches would
    // compute one here, under the sanitizers, for longer than a test may.
    if (!fs::exists(fs::path(dir) / "models" / "world" / "crossroads.cov"))
        GTEST_SKIP() << "models/world/crossroads.cov is not built (configure with -DQOVA_WORLD_COVER=ON)";
    const fs::path tool = BuiltTool("qova-battle");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-battle is not built";
    const std::string script = std::string(source) + "/tests/data/battles/demo/crossroads.txt";
    const std::string input = ::testing::TempDir() + "played_battle_input.txt";
    std::ofstream(input) << kInput;
    const std::string log = ::testing::TempDir() + "played_battle.rpl";
    const std::string overlay = ::testing::TempDir() + "played_battle_overlay.png";
    const std::string field = ::testing::TempDir() + "played_battle_field.png";
    for (const std::string& f : {log, log + ".battle", overlay, field}) std::remove(f.c_str());
    char view[128];
    std::snprintf(view, sizeof view, "%g,%g,%g,0,90", kView[0], kView[1], kView[2]);
    const GameRun run = RunGame("QOVA_TRACE=1 QOVA_VIEW=" + std::string(view) + " QOVA_BATTLE=" + script +
                                " QOVA_INPUT_SCRIPT=" + input +
                                " QOVA_SAVE_REPLAY=" + log + " QOVA_QUIT_AFTER_TICKS=" + std::to_string(kLastTick) +
                                " QOVA_SCREENSHOT=" + std::to_string(kOverlayShot) + ":" + overlay + "," +
                                std::to_string(kFieldShot) + ":" + field +
                                // Ticks back to back, one frame drawn in kSkippedFrames
                                // and the shots' (the battle is the same).
                                " QOVA_FAST=" + std::to_string(kSkippedFrames));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* missing : {"Unable to open", "File not found", "Could not create segment"})
        EXPECT_EQ(run.output.find(missing), std::string::npos) << missing;

    // The trace: the fade and both players' deployment moves, then in turn
    // the OK's unpause, the start, the battle's phase, and the player's one
    // march (pace 1) for the first group.
    const std::vector<EventLine> events = Events(run.trace);
    // The end-of-run lines: the hash, then each group.
    const size_t at = run.output.find("battle tick ");
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(Find(events, 0, "EventStartInGameFade", -1), std::string::npos);
    const size_t unpause = Find(events, 0, "EventUnpauseGame", 0);
    ASSERT_NE(unpause, std::string::npos);
    for (int player : {0, 1})
        EXPECT_LT(Find(events, 0, "OrderMove", player, " kind 3 "), unpause) << "player " << player << "'s deployment";
    const size_t start = Find(events, unpause, "EventStartGame", 0);
    ASSERT_NE(start, std::string::npos);
    const size_t battle = Find(events, start, "EventPhaseChange", -1, "phase 4");
    ASSERT_NE(battle, std::string::npos);
    int marches = 0;
    float point[3] = {}, before[3] = {};
    for (const EventLine& e : events)
        if (e.at > battle && e.cls == "OrderMove" && e.player == 0) {
            ++marches;
            EXPECT_EQ(e.rest.rfind(" groups 0 kind 1 point ", 0), 0u) << e.rest;
            std::istringstream in(e.rest.substr(e.rest.find(" point ") + 7));
            std::string word;
            in >> point[0] >> point[1] >> point[2] >> word >> before[0] >> before[1] >> before[2];
            EXPECT_EQ(word, "centre") << e.rest;
        }
    ASSERT_EQ(marches, 1);
    // The frame's centre looks straight down: the point is the ground under
    // the camera, below it.
    EXPECT_LT(std::hypot(point[0] - kView[0], point[2] - kView[2]), 2.0f)
        << point[0] << " " << point[1] << " " << point[2];
    EXPECT_LT(point[1], kView[1]);
    // The view was over a point 60 units in front of the group (its side's
    // front is +z) where the march began.
    EXPECT_LT(std::hypot(before[0] - kView[0], before[2] + 60 - kView[2]), 5.0f)
        << before[0] << " " << before[1] << " " << before[2];
    // At the end the group has marched at least 20 units nearer the point.
    float after[3] = {};
    bool listed = false;
    {
        std::istringstream in(run.output.substr(at));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("group 0 side 0 centre ", 0) == 0) {
                std::istringstream(line.substr(22)) >> after[0] >> after[1] >> after[2];
                listed = true;
            }
    }
    ASSERT_TRUE(listed) << run.output.substr(at);
    auto distance = [&](const float* c) {
        return std::hypot(c[0] - point[0], c[1] - point[1], c[2] - point[2]);
    };
    EXPECT_GE(distance(before) - distance(after), 20.0f)
        << "from " << distance(before) << " to " << distance(after);

    // The saved log replays to the hash the game logged at its end, at the
    // battle's turn the game names (the tool's ticks count deployment too).
    const int turn = std::atoi(run.output.c_str() + at + 12);
    const std::string logged = HashAt(run.output.substr(at), "battle tick " + std::to_string(turn) + " hash ");
    ASSERT_EQ(logged.size(), 16u);
    std::string replayed;
    ASSERT_EQ(RunBuiltTool(tool,
                           "replay " + script + " " + log + " --ticks " + std::to_string(kLastTick + 30) +
                               " --hash-every 1 --trace",
                           replayed),
              0)
        << replayed;
    EXPECT_EQ(ToolHashAtBattleTurn(replayed, turn), logged) << replayed;

    // The overlay in deployment: side 0's territory in translucent blue,
    // side 1's in red, on the map over the middle of the field.
    int width = 0, height = 0;
    const std::vector<uint8_t> map = ReadPng(overlay, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    const std::vector<uint8_t> shot = ReadPng(field, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{overlay, "played_battle_overlay.png"},
                                   {field, "played_battle_field.png"}}) {
        std::error_code kept;
        fs::copy_file(from, fs::path(dir).parent_path() / to, fs::copy_options::overwrite_existing, kept);
        std::remove(from.c_str());
    }
    auto at_ = [](const std::vector<uint8_t>& p, int x, int y) { return &p[(size_t(y) * 1024 + size_t(x)) * 4]; };
    auto count = [&](const std::vector<uint8_t>& p, int l, int t, int r, int b, auto test) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += test(at_(p, x, y)) ? 1 : 0;
        return n;
    };
    const auto blue = [](const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 40; };
    const auto red = [](const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; };
    EXPECT_GT(count(map, 245, 50, 780, 585, blue), 3000) << "side 0's territory";
    EXPECT_GT(count(map, 245, 50, 780, 585, red), 3000) << "side 1's territory";

    // The field once the battle runs: the HUD strip's dark olive at the
    // bottom, the jump map's frame in the top-right corner, the message
    // panel's parchment, and uniforms on the field.
    const auto strip = [](const uint8_t* p) { return std::abs(p[0] - 34) <= 12 && std::abs(p[1] - 38) <= 12 && std::abs(p[2] - 22) <= 12; };
    EXPECT_GT(count(shot, 0, 620, 1024, 768, strip), 20000) << "the HUD strip";
    EXPECT_GT(count(shot, 840, 6, 1019, 185, [](const uint8_t* p) { return p[1] > p[2] + 20; }), 10000)
        << "the jump map's picture";
    EXPECT_GT(count(shot, 716, 508, 1018, 616, [](const uint8_t* p) { return p[0] > 220 && p[1] > 210 && p[2] > 180; }),
              15000)
        << "the message panel's parchment";
    EXPECT_GT(count(shot, 0, 22, 830, 619, [](const uint8_t* p) { return OliveCloth(p); }), 300) << "the figures";
}
