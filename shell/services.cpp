// The shell's seam to the layers it starts, with the least behaviour where
// a layer is not there: no window, no drawing, a fixed 67 ms turn.
#include "shell/services.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "shell/app.h"

namespace shell_services {
namespace {

std::vector<CapturedBox> g_boxes;
bool g_force_kit_failure = false;
bool g_window = false;
bool g_camera = false;
bool g_world = false;
bool g_net = false;
bool g_seen_pass = false;
int g_seen_pass_time = 0;

}  // namespace

void DebugOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void MessageBox(std::string_view text, std::string_view title, BoxIcon) {
    DebugOutput(std::string(title) + ": " + std::string(text) + "\n");
    g_boxes.push_back({std::string(text), std::string(title)});
}

std::vector<CapturedBox> TakeCapturedBoxesForTest() {
    std::vector<CapturedBox> boxes;
    boxes.swap(g_boxes);
    return boxes;
}

std::string LoadString(int id) {
    return id == 58 ? "Could not Initialize the 3D Environment." : "";
}

std::string InstallPath() {
    if (const char* path = std::getenv("QOVA_INSTALL_PATH")) return path;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string folder(exe, static_cast<size_t>(n));
    return folder.substr(0, folder.rfind('/'));
}

bool SetWorkingFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }
void SetVideoFolder(const char*) {}

bool CreateMainWindow(const std::string&, int, int) { return g_window = true; }
void ShowMainWindow() {}
void DestroyMainWindow() { g_window = false; }
bool HasMainWindow() { return g_window; }
void PumpWindowEvents() {}
void WaitWindowEvent() {}
void WarpCursor(int, int) {}
void ReleaseCursorClip() {}

bool KitInitEngine() { return !g_force_kit_failure; }
bool KitAttachPlugins() { return true; }
bool KitOpen() { return true; }
bool KitChooseVideoMode(int* width, int* height, bool* exclusive) {
    *width = 1024;
    *height = 768;
    *exclusive = false;
    return true;
}
bool KitStart() { return true; }
bool KitRegisterImageFormats() { return true; }
void KitSetResourceArena(int) {}
void KitStopAndClose() {}
void ForceKitStartFailureForTest(bool fail) { g_force_kit_failure = fail; }

bool CameraCreate(int, int) { return g_camera = true; }
bool CameraExists() { return g_camera; }
void CameraSetClipPlanes(float, float) {}
void CameraSetViewport(int, int, int, int, float, float) {}
void CameraSaveEyeAndLookFromOrigin() {}
void CameraRestoreEye() {}
void CameraUpdate(float) {}
void CameraEyePosition(float* x, float* y, float* z) { *x = *y = *z = 0.0f; }
void CameraDestroy() { g_camera = false; }
kit::Camera* KitCamera() { return nullptr; }

bool WorldCreate() { return g_world = true; }
bool WorldExists() { return g_world; }
void WorldRemoveCamera() {}
void WorldDestroy() { g_world = false; }
kit::World* KitWorld() { return nullptr; }

bool CharsetCreate() { return true; }
void CharsetDestroy() {}

bool FrameClear(int, int, int) { return g_camera; }
bool FrameBeginUpdate() { return g_camera; }
void FrameSetFog(const uint8_t*, int, int, int) {}
void FrameEnableDepthTest() {}
void FrameRenderWorld() {}
void FrameDrawConsole() {}
void FramePrintTopLine(const std::string&) {}
void FrameEndUpdate() {}
void FramePresent() {}
bool FrameSavePng(const std::string&) { return false; }

void CreateInputDevices() {}
void CreateInputTables() {}
void CreateInterfaceController() {}
void CreateInputController() {}
void CreateMouseCursor() {}
void ShowFirstScreen() {}
void DeleteMouseCursor() {}
void ShutdownInterfaceController() {}
void DeleteInputObjects() {}
void DeleteInterfaceController() {}

void UtilInitialize() {}
void UtilShutdown() {}
void NetInit() {
    g_net = true;
    g_seen_pass = false;
}
void NetShutdown() { g_net = false; }
void LoadTreeAndGroundData() {}
bool TreeAlphaSortOn() { return true; }
void SeedKitRandom(uint32_t) {}
void SeedCrtRandom(uint32_t) {}
void EvictManagedTextures() {}

bool NetExists() { return g_net; }
int MillisecondsPerTurn() { return 67; }
bool NetStalled() { return false; }
bool NetPaused() { return false; }
uint32_t GameClockMs() { return 0; }
int TakeElapsedTime() {
    int now = ShellState.previousPassTime;
    int elapsed = g_seen_pass ? now - g_seen_pass_time : 0;
    g_seen_pass = true;
    g_seen_pass_time = now;
    return elapsed;
}
void NetUpdate() {}

bool ConsoleCreate() { return true; }
void ConsoleDestroy() {}
void OpenAudio() {}
void CloseAudio() {}
void SoundFacadeAppActive(bool) {}
bool WorldLoaded() { return false; }

}  // namespace shell_services
