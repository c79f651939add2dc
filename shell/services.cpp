// The shell's seam to the layers it starts: the Windows layer, the window
// and its device, the kit's camera and world, the input objects, the window
// stack and cursor, the net manager, the utility library, audio. The camera
// object and the console are not built yet: the least they must do is here.
#include "shell/services.h"

#include <unistd.h>

#include <memory>

#include "battlefield/mini_data.h"
#include "core/random.h"
#include "core/texture.h"
#include "core/util_library.h"
#include "gfx/gfx.h"
#include "gfx/kit_render.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "network/net_manager.h"
#include "shell/app.h"
#include "shell/audio.h"
#include "shell/direct_input.h"
#include "shell/input_controller.h"
#include "shell/input_tables.h"
#include "ui/interface_controller.h"
#include "win/debug.h"
#include "win/message_box.h"
#include "win/paths.h"
#include "win/resources.h"
#include "win/window_messages.h"

namespace shell_services {
namespace {

// Carries the shell's plain calls to the window, kit, input, network and audio layers. The window,
// renderer, character set, camera, frame and world sit in file-level variables that the functions
// share, and many calls do nothing while their object is missing. Window events are pumped into
// shell messages; a picture goes through clear, begin, world, end and present. The window has to
// open before the kit and the character set, and the camera has to exist before the world, which
// takes it in when made.
bool g_force_kit_failure = false;
// Statics are destroyed in reverse order of declaration, so the window, which owns the device,
// outlives the renderer and the character set made on it.
std::unique_ptr<gfx::Window> g_window;
std::unique_ptr<gfx::KitRenderer> g_renderer;
std::unique_ptr<gfx::CharSet> g_charset;
// The kit's objects are plain pointers: nothing frees them at exit, only CameraDestroy and
// WorldDestroy.
kit::Camera* g_camera = nullptr;
kit::Frame* g_camera_frame = nullptr;
kit::World* g_world = nullptr;
kit::V3d g_saved_eye{0, 0, 0};

// Goes by the window alone: a device given to UseFrameForTest reaches the renderer but not the
// character set or the top line.
gfx::Device* Device() { return g_window ? &g_window->GetDevice() : nullptr; }

// The game reads and sets frame pixels wherever the window shows the frame.
input::FrameView ShownFrame() {
    // Turns position and size into edges: a 1024 by 768 frame at 100, 50 becomes 100, 50, 1124,
    // 818. The window is used unchecked, so this may be installed only while one is open.
    gfx::WindowRect r = g_window->FrameRect();
    return {{r.x, r.y, r.x + r.width, r.y + r.height}, g_window->Width(), g_window->Height()};
}

void Post(ShellMessageKind kind, int param1 = 0, int param2 = 0) {
    PostShellMessage({kind, param1, param2});
}

// The Win32 messages a window event stands for, in the order Windows sends them.
void PostFor(const win::WindowMessage& m) {
    // Activate carries the active state first and a minimised mark second, so minimising posts 0,
    // 1 and losing focus 0, 0. Only the focus changes post ActivateApp as well, and before
    // Activate.
    switch (m.kind) {
        case win::WindowMessageKind::Close: Post(ShellMessageKind::CloseCommand); break;
        case win::WindowMessageKind::FocusGained:
            Post(ShellMessageKind::ActivateApp, 1);
            Post(ShellMessageKind::Activate, 1, 0);
            break;
        case win::WindowMessageKind::FocusLost:
            Post(ShellMessageKind::ActivateApp, 0);
            Post(ShellMessageKind::Activate, 0, 0);
            break;
        case win::WindowMessageKind::Minimised: Post(ShellMessageKind::Activate, 0, 1); break;
        case win::WindowMessageKind::Restored: Post(ShellMessageKind::Activate, 1, 0); break;
        case win::WindowMessageKind::MiddleButtonDown: Post(ShellMessageKind::MiddleButtonDown); break;
        case win::WindowMessageKind::MiddleButtonUp: Post(ShellMessageKind::MiddleButtonUp); break;
        case win::WindowMessageKind::MouseWheel:
            Post(ShellMessageKind::MouseWheel, m.wheelDelta, m.middleHeld ? 1 : 0);
            break;
    }
}

}  // namespace

void DebugOutput(std::string_view text) { win::DebugOutput(text); }

void MessageBox(std::string_view text, std::string_view title, BoxIcon icon) {
    // Every icon other than Error is shown as a warning.
    win::MessageBox(text, title,
                    icon == BoxIcon::Error ? win::MessageBoxIcon::Error : win::MessageBoxIcon::Warning);
}

std::string LoadString(int id) {
    char buffer[1024];
    int n = win::LoadStringResource(id, buffer, sizeof buffer);
    // The returned count sets the length; zero or a negative count gives an empty string.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string InstallPath() { return win::InstallPath(); }
bool SetWorkingFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }
void SetVideoFolder(const char*) {}

bool CreateMainWindow(const std::string& title, int width, int height) {
    gfx::WindowOptions options;
    options.title = title;
    options.width = width;
    options.height = height;
    std::string error;
    g_window = gfx::Window::Open(options, &error);
    if (!g_window) DebugOutput("CreateMainWindow() - " + error + "\n");
    // Passed as a function, so each call reads the frame's rectangle afresh instead of keeping the
    // one from creation.
    if (g_window) input::SetFrameView(g_window->Id(), ShownFrame);
    return g_window != nullptr;
}

void ShowMainWindow() {}
void DestroyMainWindow() {
    // The view goes first, because ShownFrame uses the window without a check.
    input::SetFrameView(0, {});
    g_window.reset();
}
bool HasMainWindow() { return g_window != nullptr; }

void PumpWindowEvents() {
    // Runs until no event waits, so one call may post several shell messages.
    win::WindowMessage m;
    while (win::PeekWindowMessage(&m)) PostFor(m);
}

void WaitWindowEvent(int timeoutMs) {
    // With no window this returns at once, so a loop that counts on the wait for its pace would
    // spin.
    if (g_window) win::WaitWindowEvent(timeoutMs);
}

void WarpCursor(int x, int y) {
    // The position is relative to the window's corner: with the window at 100, 50, the point 20,
    // 30 lands at 120, 80.
    input::Rect window = input::GetWindowRect();
    input::SetCursorPos(window.left + x, window.top + y);
}
void ReleaseCursorClip() {}

bool KitInitEngine() {
    // Set through ForceKitStartFailureForTest and kept until cleared there; the resolver is then
    // left as it was.
    if (g_force_kit_failure) return false;
    // Every file the kit opens goes through the game's resolver.
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    return true;
}
bool KitAttachPlugins() {
    // The kit's own plug-ins are part of it; the game's extension's result
    // is not looked at.
    modelfiles::RegisterAtomicNamePlugin();
    return true;
}
bool KitOpen() {
    // The renderer draws on the window's device, so the window must be open already, and
    // KitStopAndClose belongs before DestroyMainWindow.
    if (!g_window) return false;
    g_renderer = std::make_unique<gfx::KitRenderer>(g_window->GetDevice());
    return true;
}
// Nothing is chosen: the open window's own size and mode are reported back. The window must exist,
// as it is not checked.
bool KitChooseVideoMode(int* width, int* height, bool* exclusive) {
    *width = g_window->Width();
    *height = g_window->Height();
    *exclusive = g_window->FullScreen();
    return true;
}
bool KitStart() { return true; }
bool KitRegisterImageFormats() {
    // Emptied first, so that a repeated start does not add the formats to an old list. PNG is not
    // tried when BMP fails.
    kit::ClearImageFormats();
    return kit::RegisterImageFormat("bmp", kit::ReadBmp) && kit::RegisterImageFormat("png", kit::ReadPng);
}
void KitSetResourceArena(int) {}
void KitStopAndClose() { g_renderer.reset(); }
void ForceKitStartFailureForTest(bool fail) { g_force_kit_failure = fail; }

bool CameraCreate(int width, int height) {
    g_camera = kit::Camera::Create();
    if (!g_camera) return false;
    g_camera_frame = kit::Frame::Create();
    // The camera's place and direction live in this frame, which is why the eye functions below
    // change the frame and not the camera.
    g_camera->SetFrame(g_camera_frame);
    g_camera->raster_width = width;
    g_camera->raster_height = height;
    // Fog starts here until a world's settings move it.
    g_camera->fog_distance = 420.0f;
    return true;
}

bool CameraExists() { return g_camera != nullptr; }

// The far plane comes first and the near one second; both are floats, so swapped arguments compile
// without a word.
void CameraSetClipPlanes(float farClip, float nearClip) {
    if (!g_camera) return;
    g_camera->far_clip = farClip;
    g_camera->near_clip = nearClip;
}

void CameraSetViewport(int, int, int width, int height, float viewWindow, float aspect) {
    if (!g_camera) return;
    g_camera->raster_width = width;
    g_camera->raster_height = height;
    // The aspect is width over height and must not be zero: a view window of 0.5 at aspect 1.25
    // gives a height of 0.4.
    g_camera->view_window = {viewWindow, viewWindow / aspect};
}

void CameraSaveEyeAndLookFromOrigin() {
    if (!g_camera_frame) return;
    // Only the position is kept, not the direction: after CameraRestoreEye the camera still has
    // the axes set here. A second save before the restore would overwrite the eye with the origin.
    g_saved_eye = g_camera_frame->modelling.pos;
    kit::Matrix m;
    // A half turn about the vertical axis: right and forward both change sign, so the axes keep
    // their handedness and the camera looks along negative z.
    m.right = {-1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, -1};
    m.pos = {0, 0, 0};
    // The flag claims unit axes at right angles, which holds for the three above; other axes would
    // have to keep to that.
    m.flags = kit::kMatrixOrthonormal;
    g_camera_frame->modelling = m;
    // The matrix was written as a plain field, so the frame's objects have to be told of the
    // change.
    g_camera_frame->UpdateObjects();
}

void CameraRestoreEye() {
    if (!g_camera_frame) return;
    g_camera_frame->modelling.pos = g_saved_eye;
    g_camera_frame->UpdateObjects();
}

void CameraUpdate(float) {}

void CameraEyePosition(float* x, float* y, float* z) {
    kit::V3d eye = g_camera_frame ? g_camera_frame->modelling.pos : kit::V3d{0, 0, 0};
    *x = eye.x;
    *y = eye.y;
    *z = eye.z;
}

void CameraDestroy() {
    // The camera goes before the frame it hangs on. A world that holds the camera should have
    // given it up through WorldRemoveCamera by now. Clearing both pointers makes a second call
    // harmless.
    if (g_camera) kit::Camera::Destroy(g_camera);
    if (g_camera_frame) kit::Frame::Destroy(g_camera_frame);
    g_camera = nullptr;
    g_camera_frame = nullptr;
}

kit::Camera* KitCamera() { return g_camera; }

bool WorldCreate() {
    kit::BBox box;
    box.inf = {0, 0, 0};
    box.sup = {3000, 3000, 3000};
    g_world = kit::World::Create(box);
    if (!g_world) return false;
    // This is the only place that adds the camera, so one created after the world stays outside
    // it.
    if (g_camera && g_camera->frame) g_world->AddCamera(g_camera);
    g_world->flags &= ~kit::kWorldPrelit;
    return true;
}

bool WorldExists() { return g_world != nullptr; }
void WorldRemoveCamera() {
    // Needs both objects alive, so it comes before WorldDestroy and CameraDestroy.
    if (g_world && g_camera) g_world->RemoveCamera(g_camera);
}
void WorldDestroy() {
    if (g_world) kit::World::Destroy(g_world);
    g_world = nullptr;
}
kit::World* KitWorld() { return g_world; }

bool CharsetCreate() {
    gfx::Device* device = Device();
    if (!device) return false;
    g_charset = gfx::CharSet::Create(*device, gfx::MakeColor(0, 0, 0, 255), gfx::MakeColor(255, 255, 255, 255));
    return g_charset != nullptr;
}

void CharsetDestroy() { g_charset.reset(); }

bool FrameClear(int red, int green, int blue) {
    if (!g_renderer || !g_camera) return false;
    return g_renderer->CameraClear(*g_camera, gfx::MakeColor(red, green, blue, 255),
                                   gfx::ClearTarget | gfx::ClearZBuffer);
}

// A true result opens an update that FrameEndUpdate closes; without a renderer or camera nothing
// is opened.
bool FrameBeginUpdate() { return g_renderer && g_camera && g_renderer->BeginUpdate(*g_camera); }

// Linear fog in the fog colour from the camera's fog distance; the kit's
// fog table is not needed for linear fog here.
void FrameSetFog(const uint8_t*, int red, int green, int blue) {
    if (g_renderer) g_renderer->SetFog(true, gfx::MakeColor(red, green, blue, 255));
}

void FrameEnableDepthTest() {
    if (g_renderer) gfx::SetKitRenderState(g_renderer->GetDevice(), gfx::KitState::ZTestEnable, 1);
}

void FrameRenderWorld() {
    if (g_renderer && g_world) g_renderer->RenderWorld(*g_world);
}
void FrameDrawConsole() {}

void FramePrintTopLine(const std::string& text) {
    gfx::Device* device = Device();
    if (!device || !g_charset) return;
    // Each byte of the text counts as one cell. If 20 characters took 200 pixels on a target 800
    // wide, printing would start at 300; text wider than the target starts at a negative x.
    int width = static_cast<int>(text.size()) * gfx::CharSet::CellWidth;
    g_charset->Print(text, (device->TargetWidth() - width) / 2, 0);
}

void FrameEndUpdate() {
    if (g_renderer) g_renderer->EndUpdate();
}

void FramePresent() {
    if (g_window) g_window->Present();
}

bool FrameSavePng(const std::string& file) { return g_window && g_window->SaveFrame(file); }

void UseFrameForTest(gfx::Device* device, kit::Camera* camera, kit::World* world) {
    // The camera and world held until now are forgotten, not destroyed. A null device clears all
    // of them, whatever camera and world are passed.
    g_renderer.reset();
    if (device) g_renderer = std::make_unique<gfx::KitRenderer>(*device);
    g_camera = device ? camera : nullptr;
    g_camera_frame = g_camera ? g_camera->frame : nullptr;
    g_world = device ? world : nullptr;
}

void CreateInputDevices() {
    // A machine without input devices still starts.
    (new DirectInputClass)->Initialize(g_window ? g_window->Id() : 0);
}

void CreateInputTables() { (new InputClass)->Initialize(); }
void CreateInterfaceController() { new InterfaceControllerClass; }

void CreateInputController() {
    // Takes TheInput as it stands now, so CreateInputTables has to run first.
    new InputControllerClass(TheInput);
    // The window stack gets the tick's input before the battlefield.
    TheInputHooks.windowsTakeInput = [](float seconds) {
        // The controller is looked up on each call; without one the answer is false, and the input
        // is left for the battlefield.
        return TheInterfaceController && TheInterfaceController->HandleInput(seconds);
    };
}

void CreateMouseCursor() { new MouseCursorClass; }

void ShowFirstScreen() {
    if (TheInterfaceController) TheInterfaceController->ShowFirstScreen(nullptr);
}

void DeleteMouseCursor() { delete TheMouseCursor; }

void ShutdownInterfaceController() {
    // Works on the living controller, so it belongs before DeleteInterfaceController.
    if (TheInterfaceController) TheInterfaceController->Shutdown();
}
void DeleteInputObjects() {
    delete TheDirectInput;
    // The controller was given TheInput when made, so it is deleted before it.
    delete TheInputController;
    delete TheInput;
}
void DeleteInterfaceController() { delete TheInterfaceController; }

void UtilInitialize() { QV_Util::Initialize(); }
void UtilShutdown() { QV_Util::Shutdown(); }
void NetInit() { QV_Net::Init(); }
void NetShutdown() { QV_Net::Shutdown(); }
void LoadTreeAndGroundData() { load_tree_and_ground_data(); }
bool TreeAlphaSortOn() { return TreeAlphaSort != 0; }
void SeedKitRandom(uint32_t seed) { SeedKitRand(seed); }
void SeedCrtRandom(uint32_t seed) { SeedCrtRand(seed); }
void EvictManagedTextures() { QV_Util::Texture::EvictManagedTextures(); }

// With no net manager a turn lasts 67 ms, about 15 turns a second.
int MillisecondsPerTurn() { return TheNetManager ? TheNetManager->GetMsPerTurn() : 67; }
// A missing net manager counts as neither stalled nor paused.
bool NetStalled() { return TheNetManager && TheNetManager->IsStalled(); }
bool NetPaused() { return TheNetManager && TheNetManager->IsPaused(); }
int TakeElapsedTime() { return QV_Net::TakeElapsedTime(); }
void NetUpdate() { QV_Net::Update(); }

bool ConsoleCreate() { return true; }
void ConsoleDestroy() {}
void OpenAudio() {
    // Audio is opened even without a window, with 0 as the window's id.
    open_audio(g_window ? g_window->Id() : 0, 24, "Data\\Music", "Data\\Effects", nullptr, true);
}
void CloseAudio() { close_audio(); }
void SoundFacadeAppActive(bool) {}
bool WorldLoaded() { return false; }

}  // namespace shell_services
