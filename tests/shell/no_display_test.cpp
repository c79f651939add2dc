// The game started where there is no display: the 3D environment cannot
// start, the player is told so, the log says why and the exit is an error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/core/command_run.h"

namespace {

struct GameRun {
    int status = -1;
    std::string output;
};

// The installed game with the given environment, killed after 60 s.
GameRun RunGame(const std::string& environment) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " QOVA_INSTALL_PATH=" + dir +
                          " timeout 60 " + dir + "/qova 2>&1";
    GameRun run;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) run.output += line;
    int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    program_logs::Keep("the game with " + environment + " (status " + std::to_string(run.status) + ")", run.output);
    return run;
}

TEST(NoDisplay, StartUpFailsWithTheEnvironmentBoxAndAReason) {
    const struct {
        const char* environment;
        const char* reason;
    } cases[] = {
        {"", "no display"},                          // SDL would fall back to drawing off screen
        {"SDL_VIDEODRIVER=x11", "x11 not available"},
        {"DISPLAY=:4095 SDL_VIDEODRIVER=x11", "x11 not available"},
        {"DISPLAY=:4095", "no display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        GameRun run = RunGame(c.environment);
        EXPECT_EQ(run.status, 1) << run.output;
        size_t box = run.output.find("QOVA Application Error: Could not Initialize the 3D Environment.\n");
        size_t last = run.output.find("QOVA Application Error: Error in initialization!\n");
        EXPECT_NE(box, std::string::npos) << run.output;
        EXPECT_NE(last, std::string::npos) << run.output;
        EXPECT_LT(box, last);
        EXPECT_NE(run.output.find(std::string("CreateMainWindow() - ")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    }
}

}  // namespace
