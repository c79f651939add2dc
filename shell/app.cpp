// Process entry and start-up in its fixed order.
#include "shell/app.h"

#include <unistd.h>

#include <string>

#include "battle/game_data.h"
#include "battle/scenario.h"
#include "battlefield/mini_data.h"
#include "core/random.h"
#include "core/util_library.h"
#include "core/video.h"
#include "environment/environment.h"
#include "network/battle_files.h"
#include "network/net_manager.h"
#include "network/seed_and_ping.h"
#include "screens/main_menu_screen.h"
#include "screens/video_screen.h"
#include "services/audio.h"
#include "services/input_tables.h"
#include "shell/app_settings.h"
#include "shell/command_line.h"
#include "shell/console.h"
#include "shell/console_commands.h"
#include "shell/frame_drawing.h"
#include "shell/game_seams.h"
#include "shell/hot_keys.h"
#include "shell/kit_world.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/message_boxes.h"
#include "shell/render_kit.h"
#include "shell/test_switches.h"
#include "ui/interface_controller.h"
#include "view/camera.h"
#include "view/input_controller.h"
#include "view/world_load.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/instance_lock.h"
#include "win/memory.h"
#include "win/message_box.h"
#include "win/paths.h"
#include "win/resources.h"

namespace {

void Step(int number, const char* name) { Trace("start " + std::to_string(number) + " " + name); }

void ReadInstallPath() {
    std::string folder = win::InstallPath();
    if (!folder.empty()) chdir(folder.c_str());
}

// A second game on one installation would write its options over the
// first's, or the first over its own at its end: it plays, but leaves the
// options to the first, and the main menu says so.
void HoldTheInstallation() {
    if (win::HoldInstallation()) return;
    const std::string text = "Another QOVA is running on this installation: this one does not save its options.";
    win::DebugOutput(text + "\n");
    // An automated run waits for no click.
    if (CurrentTestSwitches().quitAfterTicks < 0) MainMenuScreen::SetStartWarning(text);
}

bool ChooseVideoMode() {
    int width = 0, height = 0;
    bool exclusive = false;
    if (!KitChooseVideoMode(&width, &height, &exclusive)) return false;
    if (exclusive) {
        AppSettings.width = width;
        AppSettings.height = height;
        ShellState.fullScreen = true;
    }
    return true;
}

void CreateEmptyWorld() {
    if (!WorldCreate()) CameraDestroy();
}

bool StartRenderKit() {
    if (!KitInitEngine()) return false;
    if (!KitAttachPlugins()) return false;
    if (!KitOpen()) return false;
    if (!ChooseVideoMode() || !KitStart() || !KitRegisterImageFormats()) {
        KitStopAndClose();
        return false;
    }
    KitSetResourceArena(10240000);
    if (!CameraCreate(AppSettings.width, AppSettings.height)) return false;
    CameraSetClipPlanes(1200.0f, 0.5f);
    CreateDebugConsole();
    BuildCommandCompletionList();
    CreateEmptyWorld();
    return true;
}

// String 58 is loaded once and kept.
const std::string& KitFailureText() {
    static const std::string text = [] {
        char buffer[1024];
        int n = win::LoadStringResource(58, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }();
    return text;
}

// The 3D environment cannot start: string 58, and the window goes.
bool FailKitStart() {
    win::MessageBox(KitFailureText(), win::kErrorTitle, win::MessageBoxIcon::Error);
    DestroyMainWindow();
    AppSettings.quit = 1;
    return false;
}

bool CreateWindowAndKit() {
    Step(5, "InitAppSettings");
    AppSettings = AppSettingsRecord{};
    Step(6, "RegisterMainWindowClass");
    Step(7, "CreateMainWindow");
    // No window means no display to draw on: the same failure as the kit's.
    if (!CreateMainWindow(AppSettings.title, AppSettings.width, AppSettings.height))
        return FailKitStart();
    Step(8, "StartRenderKit");
    if (!StartRenderKit()) return FailKitStart();
    Step(9, "CreateRasterCharset");
    if (!CharsetCreate()) {
        ShowErrorMessage("Cannot create raster chraset.");
        return false;
    }
    Step(10, "ApplyFullScreenStyle");
    Step(11, "SetCameraViewport");
    CameraSetViewport(0, 0, AppSettings.width, AppSettings.height, 0.7f, 4.0f / 3.0f);
    Step(12, "ShowMainWindow");
    ShowMainWindow();
    Step(13, "CentreCursor");
    SetCursorToClientPoint(AppSettings.width * 0.5f, AppSettings.height * 0.5f);
    return true;
}

bool StartSingletons() {
    Step(14, "PerfClock::Init");
    ThePerfClock.Init();
    Step(15, "DirectInputClass");
    // A machine without input devices still starts.
    (new GameInput)->Initialize(MainWindowId());
    Step(16, "InputClass");
    (new InputClass)->Initialize();
    Step(17, "InitEnvironmentSystem");
    // The environment makes the game's effect controllers through its seam.
    InstallGameSeams();
    if (!InitEnvironmentSystem(true, KitCamera(), KitWorld()))
        return false;
    CopyEnvironmentObjects();
    Step(18, "ApplyTextureSearchPaths");
    ApplyTextureSearchPaths();
    Step(19, "InterfaceControllerClass");
    new InterfaceControllerClass;
    Step(20, "InputControllerClass");
    new InputControllerClass(TheInput);
    Step(21, "MouseCursorClass");
    new MouseCursorClass;
    Step(22, "QV_Util::Initialize, QV_Net::Init, load_tree_and_ground_data");
    QV_Util::Initialize();
    QV_Net::Init();
    if (CurrentTestSwitches().netPort > 0 && TheNetManager)
        TheNetManager->GetDpSettings().port = CurrentTestSwitches().netPort;
    load_tree_and_ground_data();
    Step(23, "SeedKitRandom");
    QV_Net::LastSeed = CurrentTestSwitches().seed >= 0 ? CurrentTestSwitches().seed
                                                       : static_cast<int32_t>(ThePerfClock.NowMs());
    SeedKitRand(static_cast<uint32_t>(QV_Net::LastSeed));
    Step(24, "init_game_data");
    init_game_data();
    Step(25, "ShowFirstScreen");
    // A scripted battle for a test takes the first screen's place; the
    // world viewer shows the world with no screen over it.
    if (!TestBattleWanted())
        TheInterfaceController->ShowFirstScreen(CurrentTestSwitches().world.empty() ? &IntroVideoScreen::Get()
                                                                                   : nullptr);
    Step(26, "SeedCrtRandom");
    SeedCrtRand(static_cast<uint32_t>(QV_Net::LastSeed));
    Step(27, "open_audio");
    if (!open_audio(MainWindowId(), 24, "Data\\Music", "Data\\Effects", nullptr, true))
        win::DebugOutput("Sound: none could be opened; the game plays silent.\n");
    return true;
}

}  // namespace

bool AppCreate(const std::vector<std::string>& args) {
    Step(1, "ReadInstallPath");
    ReadInstallPath();
    HoldTheInstallation();
    // Two spellings of a folder the battle reads would let two machines
    // that pass the join's check read two different files.
    if (const std::string spelling = QV_Net::BattleFileSpellingError(); !spelling.empty()) {
        win::MessageBox(spelling, win::kErrorTitle, win::MessageBoxIcon::Error);
        return false;
    }
    Step(2, "Video::SetFolder");
    QV_Util::Video::SetFolder("Videos\\");
    Step(3, "ParseCommandLine");
    ApplyCommandLine(ParseCommandLine(args));
    Step(4, "InitializeCom");
    if (!CreateWindowAndKit()) return false;
    if (!StartSingletons()) return false;
    Step(28, "done");
    return true;
}

int QovaMain(const std::vector<std::string>& args) {
    win::KeepFreedHeapMemory();
    ReadTestSwitches();
    // An automated run must not wait for a click on a box.
    if (CurrentTestSwitches().quitAfterTicks >= 0) win::SetMessageBoxesOnScreen(false);
    if (!AppCreate(args)) {
        win::MessageBox("Error in initialization!", win::kErrorTitle, win::MessageBoxIcon::Error);
        // A failed start is an error to whoever started the program.
        return 1;
    }
    LoadTestWorld();
    BuildTestBattle();
    int result = RunMainLoop();
    // The loop returns the last message's parameter, which after the quit
    // flag (the main menu's quit) is whatever message came last, an
    // activation's 1 as like as not: a quit the player chose ends well.
    if (AppSettings.quit) result = 0;
    EndTestBattle();
    UnloadTestWorld();
    AppShutdown();
    return result;
}
