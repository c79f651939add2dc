#pragma once
// For a test's length: the build's demo installation (QOVA_GAME_DIR) is
// the game's installation, so units find the fallback figure to play their
// animations on.
#include <stdlib.h>

#include <string>

#include "win/paths.h"

class DemoInstall {
public:
    DemoInstall() {
        if (const char* kept = std::getenv("QOVA_INSTALL_PATH")) kept_ = kept, had_ = true;
        if (const char* game = std::getenv("QOVA_GAME_DIR")) ::setenv("QOVA_INSTALL_PATH", game, 1);
        win::ClearPathCache();
    }
    ~DemoInstall() {
        if (had_)
            ::setenv("QOVA_INSTALL_PATH", kept_.c_str(), 1);
        else
            ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    DemoInstall(const DemoInstall&) = delete;
    DemoInstall& operator=(const DemoInstall&) = delete;

private:
    std::string kept_;
    bool had_ = false;
};
