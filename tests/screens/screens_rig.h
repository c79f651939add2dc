#pragma once
// What the screen tests stand on: the interface rig (the installation's
// pictures and fonts on the recording device, the fake input devices),
// a window stack and the mouse cursor, and the screens' trace lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "screens/screen_trace.h"
#include "tests/battleui/interface_rig.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "win/paths.h"

// The built installation in `folder` but for its "game" folder and options,
// with the game's folders empty; the game's paths resolve there from now on.
inline void UseInstallationWithEmptyGameFolders(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(GameDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "game" || name == "options.sav" || name == "qova") continue;
        fs::create_directory_symlink(entry.path(), folder / name);
    }
    for (const char* dir : {"game/battles", "game/operations", "game/campaigns", "game/save/custombattles",
                            "game/save/operations", "game/save/campaigns"})
        fs::create_directories(folder / dir);
    setenv("QOVA_INSTALL_PATH", folder.c_str(), 1);
    win::ClearPathCache();
}

class ScreensTest : public ::testing::Test, public InterfaceRig {
protected:
    static constexpr float kTick = 1.0f / 15;

    void SetUp() override {
        StartInterface();
        stack = std::make_unique<InterfaceControllerClass>();
        cursor = std::make_unique<MouseCursorClass>();
        CurrentScreenId = 0;
        Lines().clear();
        SetScreenTraceSink(&Record);
    }
    void TearDown() override {
        stack->CloseAllWindows();
        SetScreenTraceSink(nullptr);
        cursor.reset();
        stack.reset();
        CurrentScreenId = 0;
        StopInterface();
        StopDrawing();
    }

    // The input devices' poll, the windows' input, update and frame, the
    // tables cleared: one tick of the game's windows.
    void Tick() override {
        devices->Update(kTick);
        stack->HandleInput(kTick);
        stack->Update(kTick);
        stack->Render();
        tables->Update(kTick);
    }

    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Record(const std::string& line) { Lines().push_back(line); }

    std::unique_ptr<InterfaceControllerClass> stack;
    std::unique_ptr<MouseCursorClass> cursor;
};
