// Start-up and shutdown pinned by what each step leaves behind: at every
// trace line the test notes which of the shell's objects exist, and the
// order in which they appear and go must be the one the game relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/util_library.h"
#include "environment/environment.h"
#include "gfx/kit_render.h"
#include "network/net_manager.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "shell/app.h"
#include "shell/frame_drawing.h"
#include "shell/kit_world.h"
#include "shell/main_window.h"
#include "shell/test_switches.h"
#include "ui/interface_controller.h"
#include "view/camera.h"
#include "view/input_controller.h"

namespace {

namespace fs = std::filesystem;

struct Probe {
    const char* name;
    bool (*exists)();
};

std::string g_install;

// In the order the test reports them.
const Probe kProbes[] = {
    {"install folder", [] { return fs::current_path() == fs::path(g_install); }},
    {"window", [] { return HasMainWindow(); }},
    {"kit drawing", [] { return gfx::KitRenderer::Current() != nullptr; }},
    {"camera", [] { return KitCamera() != nullptr; }},
    {"world", [] { return KitWorld() != nullptr; }},
    {"character set", [] { return CharsetExists(); }},
    {"input devices", [] { return TheDirectInput != nullptr; }},
    {"input tables", [] { return TheInput != nullptr; }},
    {"environment", [] {
         EnvironmentObjects objects;
         GetEnvironmentObjects(&objects);
         return objects.settings != nullptr;
     }},
    {"window stack", [] { return TheInterfaceController != nullptr; }},
    {"input controller", [] { return TheInputController != nullptr; }},
    {"mouse cursor", [] { return TheMouseCursor != nullptr; }},
    {"utility library", [] { return TheRandom != nullptr; }},
    {"net manager", [] { return TheNetManager != nullptr; }},
    {"data bases", [] { return Unit_data_base != nullptr && ElementCount > 0; }},
    {"options", [] { return TheOptions != nullptr; }},
};

std::vector<bool> Snapshot() {
    std::vector<bool> s;
    for (const Probe& p : kProbes) s.push_back(p.exists());
    return s;
}

struct Seen {
    std::string line;
    std::vector<bool> state;
};
std::vector<Seen> g_seen;

void Observe(const std::string& line) {
    // Ticks repeat; only start-up and shutdown steps matter here.
    if (line.rfind("start ", 0) == 0 || line.rfind("shutdown ", 0) == 0) g_seen.push_back({line, Snapshot()});
}

// What came ("+name") and went ("-name") between one trace line and the
// next, as one text per step that changed anything.
std::vector<std::string> Changes(const std::vector<Seen>& seen) {
    std::vector<std::string> changes;
    for (size_t i = 1; i < seen.size(); ++i) {
        std::string change;
        for (size_t k = 0; k < std::size(kProbes); ++k) {
            if (seen[i].state[k] == seen[i - 1].state[k]) continue;
            if (!change.empty()) change += ", ";
            change += seen[i].state[k] ? '+' : '-';
            change += kProbes[k].name;
        }
        if (!change.empty()) changes.push_back(change);
    }
    return changes;
}

TEST(StartupOrder, EachStepBringsUpOrTearsDownItsObjectsInTurn) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    g_install = fs::canonical(game).string();
    fs::path before = fs::current_path();
    // Started from outside its folder, as a player starts it: a game run
    // earlier in this process may have left it there.
    fs::current_path(::testing::TempDir());
    setenv("QOVA_INSTALL_PATH", g_install.c_str(), 1);
    setenv("QOVA_QUIT_AFTER_TICKS", "2", 1);
    g_seen.clear();
    SetTraceObserverForTest(Observe);

    int result = QovaMain({"qova"});
    g_seen.push_back({"after shutdown", Snapshot()});

    SetTraceObserverForTest(nullptr);
    unsetenv("QOVA_QUIT_AFTER_TICKS");
    unsetenv("QOVA_INSTALL_PATH");
    fs::current_path(before);

    EXPECT_EQ(result, 0);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(Snapshot().size(), g_seen.front().state.size());
    for (size_t k = 1; k < std::size(kProbes); ++k)
        EXPECT_FALSE(g_seen.front().state[k]) << kProbes[k].name << " exists before start-up";

    const std::vector<std::string> want = {
        "+install folder",
        "+window",
        "+kit drawing, +camera, +world",
        "+character set",
        "+input devices",
        "+input tables",
        "+environment",
        "+window stack",
        "+input controller",
        "+mouse cursor",
        "+utility library, +net manager",
        "+data bases, +options",
        // shutdown
        "-data bases, -options",
        "-mouse cursor",
        "-character set",
        "-input devices, -input tables, -input controller",
        "-environment",
        "-utility library, -net manager",
        "-camera, -world",
        "-window stack",
        "-kit drawing",
        "-window",
    };
    std::vector<std::string> got = Changes(g_seen);
    EXPECT_EQ(got, want);
    if (got != want)
        for (const Seen& s : g_seen) ADD_FAILURE() << "trace line: " << s.line;
}

}  // namespace
