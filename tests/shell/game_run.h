#pragma once
// Runs the installed game as a player starts it, with test switches in its
// environment, and reads the screen-shots it saves.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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

// Runs the installed game with the given switches and keeps its trace.
inline GameRun RunGameOnce(const std::string& switches) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    std::string command = switches + " QOVA_INSTALL_PATH=" + dir + " " + dir + "/qova 2>&1";
    GameRun run;
    FILE* out = popen(polling::Bounded(command).c_str(), "r");
    if (!out) return run;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        if (text.rfind("trace: ", 0) == 0) run.trace.push_back(text.substr(7, text.find('\n') - 7));
        else run.output += text;
    }
    int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
// QOVA_VIEW form): the frames drawn after each of the ascending ticks,
// saved in one run that ends a tick after the last; each picture's RGBA
// pixels (empty where none was read). The run is left in *run.
inline std::vector<std::vector<uint8_t>> BattleShots(const std::string& script, const std::string& view,
                                                     const std::vector<int>& ticks, const std::string& name,
                                                     GameRun* run) {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    std::string shots;
    std::vector<std::string> files;
    for (int tick : ticks) {
        files.push_back(::testing::TempDir() + name + "_" + std::to_string(tick) + ".png");
        std::remove(files.back().c_str());
        shots += (shots.empty() ? "" : ",") + std::to_string(tick) + ":" + files.back();
    }
    *run = RunGame("QOVA_BATTLE=" + std::string(source ? source : ".") + "/tests/data/battles/" + script +
                   " QOVA_VIEW=" + view + " QOVA_QUIT_AFTER_TICKS=" + std::to_string(ticks.back() + 1) +
                   " QOVA_SCREENSHOT=" + shots);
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
