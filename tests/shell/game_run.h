#pragma once
// Runs the installed game as a player starts it, with test switches in its
// environment, and reads the screen-shots it saves.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "tests/core/command_run.h"

struct GameRun {
    int status = -1;
    std::vector<std::string> trace;  // the lines after "trace: "
    std::string output;               // everything else it printed
};

// The ticks a script copy of ScriptStartingAt(script, 1) spends before its
// battle stands where the script itself stood at tick 0: the start's
// frame, then the phase change's.
constexpr int kBattleBegun = 30;

// Frames a screen-shot run draws one of between its shots (QOVA_FAST).
constexpr int kSkippedFrames = 30;

// A battle script of tests/data/battles (or one named by its path) as the
// game plays it from deployment: the copy starts itself at the turn rather
// than wait for the player's start switch. Written to the test's temporary
// folder; its path ("" when the script cannot be read).
inline std::string ScriptStartingAt(const std::string& script, int startTurn) {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    const std::string path =
        script.rfind('/', 0) == 0 ? script : std::string(source ? source : ".") + "/tests/data/battles/" + script;
    std::ifstream in(path);
    if (!in) return "";
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string key = "[Battle]";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    text.insert(at + key.size(), "\nSTART_TURN = " + std::to_string(startTurn));
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string copy = ::testing::TempDir() + "start_" + std::to_string(startTurn) + "_" + name;
    std::ofstream(copy) << text;
    return copy;
}

// An input script (its switch, " QOVA_INPUT_SCRIPT=FILE") that clears the
// field for a look at the battle: from the tick on, a click on the
// briefing's OK, then U, I, J and O take the HUD strip, the message panel
// (unless kept: only while it is up are the battle's messages taken and
// traced), the jump map and the orders menu away; the toolbar (0, 0) -
// (80, 20) stays. The in-battle screen takes no input
// before its fade in is over, a few ticks after the first frame's turn.
inline std::string FieldClearingInput(int tick, bool keepMessages = false) {
    const std::string file = ::testing::TempDir() + "clear_field_" + std::to_string(tick) +
                             (keepMessages ? "_messages" : "") + ".txt";
    std::ofstream out(file);
    out << tick << " move 694 486\n" << tick + 1 << " button-down 0\n" << tick + 2 << " button-up 0\n";
    int at = tick + 4;
    for (int key : {22, 23, 36, 24}) {
        if (key == 23 && keepMessages) continue;
        out << at << " key-down " << key << "\n" << at + 1 << " key-up " << key << "\n";
        at += 2;
    }
    return " QOVA_INPUT_SCRIPT=" + file;
}

// Runs the installed game with the given switches and keeps its trace.
inline GameRun RunGameOnce(const std::string& switches) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    std::string command = switches + " QOVA_INSTALL_PATH=" + dir + " " + dir + "/qova 2>&1";
    GameRun run;
    FILE* out = popen(polling::Bounded(command).c_str(), "r");
    if (!out) return run;
    char line[4096];
    std::string all;
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        all += text;
        if (text.rfind("trace: ", 0) == 0) run.trace.push_back(text.substr(7, text.find('\n') - 7));
        else run.output += text;
    }
    int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    program_logs::Keep("the game with " + switches.substr(0, 200) + " (status " + std::to_string(run.status) + ")",
                       all);
    return run;
}

// A run whose leak checker failed itself is repeated (see command_run.h).
inline GameRun RunGame(const std::string& switches) {
    GameRun run = RunGameOnce(switches);
    for (int again = 0; again < 2 && LeakCheckerFailedItself(run.output); ++again) run = RunGameOnce(switches);
    return run;
}

// RGBA pixels of a PNG file; empty when it cannot be read.
inline std::vector<uint8_t> ReadPng(const std::string& file, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    *width = int(image.width);
    *height = int(image.height);
    return pixels;
}

// A scripted battle (a file of tests/data/battles) seen from view (the
// QOVA_VIEW form) as the game plays it: from deployment, started by itself
// at turn 1, the field cleared from tick 20 on (FieldClearingInput). The
// frames drawn after each of the ascending ticks, saved in one run that
// ends a tick after the last; each picture's RGBA pixels (empty where none
// was read). The run is left in *run.
inline std::vector<std::vector<uint8_t>> BattleShots(const std::string& script, const std::string& view,
                                                     const std::vector<int>& ticks, const std::string& name,
                                                     GameRun* run) {
    std::string shots;
    std::vector<std::string> files;
    for (int tick : ticks) {
        files.push_back(::testing::TempDir() + name + "_" + std::to_string(tick) + ".png");
        std::remove(files.back().c_str());
        if (!shots.empty()) shots += ',';
        shots += std::to_string(tick) + ":" + files.back();
    }
    // Only the shots' frames are looked at: the ticks between run back to
    // back and draw one frame in kSkippedFrames (the battle is the same).
    *run = RunGame("QOVA_BATTLE=" + ScriptStartingAt(script, 1) + FieldClearingInput(20) + " QOVA_VIEW=" + view +
                   " QOVA_QUIT_AFTER_TICKS=" + std::to_string(ticks.back() + 1) + " QOVA_SCREENSHOT=" + shots +
                   " QOVA_FAST=" + std::to_string(kSkippedFrames));
    std::vector<std::vector<uint8_t>> pictures;
    for (const std::string& file : files) {
        int width = 0, height = 0;
        pictures.push_back(ReadPng(file, &width, &height));
        if (width != 1024 || height != 768) pictures.back().clear();
        std::remove(file.c_str());
    }
    return pictures;
}

// Olive drab cloth of the US figures, lit or shaded: red and green alike and
// well above blue, darker than the sky; the grass is greener than it is red.
inline bool OliveCloth(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return r >= g - 6 && r > b + 12 && g > b + 10 && r < 140 && g < 140;
}
