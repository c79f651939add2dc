// The 3D kit's start-up and stop.
#include "shell/render_kit.h"

#include <memory>

#include "core/missing_files.h"
#include "gfx/gfx.h"
#include "gfx/kit_render.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "shell/main_window.h"
#include "win/paths.h"

namespace {
bool g_force_kit_failure = false;
std::unique_ptr<gfx::KitRenderer> g_renderer;
}  // namespace

bool KitInitEngine() {
    if (g_force_kit_failure) return false;
    // Every file the kit opens goes through the game's resolver.
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    kit::SetTextureMissingHook([](std::string_view name) { ReportMissingFile("texture", name); });
    return true;
}
bool KitAttachPlugins() {
    // The kit's plug-ins in their fixed order, then the game's atomic name,
    // whose result is not looked at.
    if (!kit::AttachStandardPlugins()) return false;
    modelfiles::RegisterAtomicNamePlugin();
    return true;
}
bool KitOpen() {
    gfx::Device* device = MainWindowDevice();
    if (!device) return false;
    g_renderer = std::make_unique<gfx::KitRenderer>(*device);
    // Textures not drawn yet (effects, most of all) hold no pixels.
    kit::SetPixelsOnDemand(true);
    return true;
}
bool KitChooseVideoMode(int* width, int* height, bool* exclusive) {
    gfx::Window* window = MainWindow();
    *width = window->Width();
    *height = window->Height();
    *exclusive = window->FullScreen();
    return true;
}
// The kit needs no start beyond its drawing.
bool KitStart() { return true; }
bool KitRegisterImageFormats() {
    kit::ClearImageFormats();
    return kit::RegisterImageFormat("bmp", kit::ReadBmp) && kit::RegisterImageFormat("png", kit::ReadPng);
}
// The kit allocates as it goes; it keeps no resource arena.
void KitSetResourceArena(int) {}
void KitStopAndClose() {
    kit::SetPixelsOnDemand(false);
    g_renderer.reset();
}
gfx::KitRenderer* KitDrawing() { return g_renderer.get(); }

void ForceKitStartFailureForTest(bool fail) { g_force_kit_failure = fail; }

void UseKitDrawingForTest(gfx::Device* device) {
    g_renderer.reset();
    if (device) g_renderer = std::make_unique<gfx::KitRenderer>(*device);
}
