// Process entry, start-up in its fixed order, and the message boxes.
#include "shell/app.h"

#include <deque>

#include "battle/options.h"
#include "environment/environment.h"
#include "shell/command_line.h"
#include "shell/services.h"
#include "shell/test_switches.h"
#include "win/clock.h"
#include "win/message_box.h"

AppSettingsRecord AppSettings;
ShellStateRecord ShellState;
int BattleClock = 0;
int32_t FrameAccumulator = 0;
uint32_t AppRandomSeed = 0;
EnvironmentSettings* EnvSettings = nullptr;
void* EnvTextureManager = nullptr;
char ErrorMessageText[1024];
char WarningMessageText[1024];

namespace {

void Step(int number, const char* name) { Trace("start " + std::to_string(number) + " " + name); }

void ReadInstallPath() {
    std::string folder = shell_services::InstallPath();
    if (!folder.empty()) shell_services::SetWorkingFolder(folder);
}

bool ChooseVideoMode() {
    int width = 0, height = 0;
    bool exclusive = false;
    if (!shell_services::KitChooseVideoMode(&width, &height, &exclusive)) return false;
    if (exclusive) {
        AppSettings.width = width;
        AppSettings.height = height;
        ShellState.fullScreen = true;
    }
    return true;
}

void CreateEmptyWorld() {
    if (!shell_services::WorldCreate()) shell_services::CameraDestroy();
}

bool StartRenderKit() {
    if (!shell_services::KitInitEngine()) return false;
    if (!shell_services::KitAttachPlugins()) return false;
    if (!shell_services::KitOpen()) return false;
    if (!ChooseVideoMode() || !shell_services::KitStart() || !shell_services::KitRegisterImageFormats()) {
        shell_services::KitStopAndClose();
        return false;
    }
    shell_services::KitSetResourceArena(10240000);
    if (!shell_services::CameraCreate(AppSettings.width, AppSettings.height)) return false;
    shell_services::CameraSetClipPlanes(1200.0f, 0.5f);
    shell_services::ConsoleCreate();
    CreateEmptyWorld();
    return true;
}

// String 58 is loaded once and kept.
const std::string& KitFailureText() {
    static const std::string text = shell_services::LoadString(58);
    return text;
}

// The 3D environment cannot start: string 58, and the window goes.
bool FailKitStart() {
    shell_services::MessageBox(KitFailureText(), win::kErrorTitle, shell_services::BoxIcon::Error);
    shell_services::DestroyMainWindow();
    AppSettings.quit = 1;
    return false;
}

bool CreateWindowAndKit() {
    Step(5, "InitAppSettings");
    AppSettings = AppSettingsRecord{};
    Step(6, "RegisterMainWindowClass");
    Step(7, "CreateMainWindow");
    // No window means no display to draw on: the same failure as the kit's.
    if (!shell_services::CreateMainWindow(AppSettings.title, AppSettings.width, AppSettings.height))
        return FailKitStart();
    Step(8, "StartRenderKit");
    if (!StartRenderKit()) return FailKitStart();
    Step(9, "CreateRasterCharset");
    if (!shell_services::CharsetCreate()) {
        ShowErrorMessage("Cannot create raster chraset.");
        return false;
    }
    Step(10, "ApplyFullScreenStyle");
    Step(11, "SetCameraViewport");
    shell_services::CameraSetViewport(0, 0, AppSettings.width, AppSettings.height, 0.7f, 4.0f / 3.0f);
    Step(12, "ShowMainWindow");
    shell_services::ShowMainWindow();
    Step(13, "CentreCursor");
    SetCursorToClientPoint(AppSettings.width * 0.5f, AppSettings.height * 0.5f);
    return true;
}

bool StartSingletons() {
    Step(14, "PerfClock::Init");
    ThePerfClock.Init();
    Step(15, "DirectInputClass");
    shell_services::CreateInputDevices();
    Step(16, "InputClass");
    shell_services::CreateInputTables();
    Step(17, "InitEnvironmentSystem");
    if (!InitEnvironmentSystem(true, shell_services::KitCamera(), shell_services::KitWorld()))
        return false;
    CopyEnvironmentObjects();
    Step(18, "ApplyTextureSearchPaths");
    ApplyTextureSearchPaths();
    Step(19, "InterfaceControllerClass");
    shell_services::CreateInterfaceController();
    Step(20, "InputControllerClass");
    shell_services::CreateInputController();
    Step(21, "MouseCursorClass");
    shell_services::CreateMouseCursor();
    Step(22, "QV_Util::Initialize, QV_Net::Init, load_tree_and_ground_data");
    shell_services::UtilInitialize();
    shell_services::NetInit();
    shell_services::LoadTreeAndGroundData();
    Step(23, "SeedKitRandom");
    AppRandomSeed = static_cast<uint32_t>(ThePerfClock.NowMs());
    shell_services::SeedKitRandom(AppRandomSeed);
    Step(24, "init_game_data");
    init_game_data();
    Step(25, "ShowFirstScreen");
    shell_services::ShowFirstScreen();
    Step(26, "SeedCrtRandom");
    shell_services::SeedCrtRandom(AppRandomSeed);
    Step(27, "open_audio");
    shell_services::OpenAudio();
    return true;
}

std::deque<ShellMessage>& Queue() {
    static std::deque<ShellMessage> queue;
    return queue;
}

}  // namespace

void PostShellMessage(const ShellMessage& message) { Queue().push_back(message); }
void PostQuitMessage(int result) { PostShellMessage({ShellMessageKind::Quit, result, 0}); }
void ClearShellMessages() { Queue().clear(); }

bool TakeShellMessage(ShellMessage* message) {
    if (Queue().empty()) return false;
    *message = Queue().front();
    Queue().pop_front();
    return true;
}

bool AppCreate(const std::vector<std::string>& args) {
    Step(1, "ReadInstallPath");
    ReadInstallPath();
    Step(2, "Video::SetFolder");
    shell_services::SetVideoFolder("Videos\\");
    Step(3, "ParseCommandLine");
    ApplyCommandLine(ParseCommandLine(args));
    Step(4, "InitializeCom");
    if (!CreateWindowAndKit()) return false;
    if (!StartSingletons()) return false;
    Step(28, "done");
    return true;
}

int QovaMain(const std::vector<std::string>& args) {
    ReadTestSwitches();
    // An automated run must not wait for a click on a box.
    if (CurrentTestSwitches().quitAfterTicks >= 0) win::SetMessageBoxesOnScreen(false);
    if (!AppCreate(args)) {
        shell_services::MessageBox("Error in initialization!", win::kErrorTitle, shell_services::BoxIcon::Error);
        // A failed start is an error to whoever started the program.
        return 1;
    }
    int result = RunMainLoop();
    AppShutdown();
    return result;
}

void CopyEnvironmentObjects() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EnvSettings = objects.settings;
    EnvTextureManager = objects.textureManager;
}

void ShowErrorMessage(const char* text) {
    shell_services::MessageBox(text, win::kErrorTitle, shell_services::BoxIcon::Error);
    ErrorMessageText[0] = '\0';
}

void ShowWarningMessage(const char* text) {
    shell_services::MessageBox(text, win::kWarningTitle, shell_services::BoxIcon::Warning);
    WarningMessageText[0] = '\0';
}

void SetCursorToClientPoint(float x, float y) {
    shell_services::WarpCursor(static_cast<int>(x), static_cast<int>(y));
}
