// What one frame draws through the kit and the window.
#include "shell/frame_drawing.h"

#include <memory>

#include "gfx/gfx.h"
#include "gfx/kit_render.h"
#include "shell/kit_world.h"
#include "shell/main_window.h"
#include "shell/render_kit.h"
#include "view/camera.h"

namespace {
// Carries out the drawing steps of a frame through the kit renderer, camera, world and window,
// looking each of them up afresh whenever a step runs. A drawing step whose renderer, camera,
// world or window is missing does nothing or returns false. The character set is the one object
// kept here: it is built on the window's device, and the top line prints only while it exists.
std::unique_ptr<gfx::CharSet> g_charset;
}

bool CharsetCreate() {
    gfx::Device* device = MainWindowDevice();
    if (!device) return false;
    g_charset = gfx::CharSet::Create(*device, gfx::MakeColor(0, 0, 0, 255), gfx::MakeColor(255, 255, 255, 255));
    return g_charset != nullptr;
}

void CharsetDestroy() { g_charset.reset(); }
bool CharsetExists() { return g_charset != nullptr; }

bool FrameClear(int red, int green, int blue, bool colour) {
    gfx::KitRenderer* drawing = KitDrawing();
    kit::Camera* camera = KitCamera();
    if (!drawing || !camera) return false;
    // Without colour the pixels of the last frame stay in the target, and red, green and blue have
    // no effect.
    const uint32_t flags = colour ? gfx::ClearTarget | gfx::ClearZBuffer : gfx::ClearZBuffer;
    return drawing->CameraClear(*camera, gfx::MakeColor(red, green, blue, 255), flags);
}

bool FrameBeginUpdate() { return KitDrawing() && KitCamera() && KitDrawing()->BeginUpdate(*KitCamera()); }

// Linear fog in the fog colour from the camera's fog distance; the kit's
// fog table is not needed for linear fog here.
void FrameSetFog(const uint8_t*, int red, int green, int blue) {
    if (KitDrawing()) KitDrawing()->SetFog(true, gfx::MakeColor(red, green, blue, 255));
}

void FrameEnableDepthTest() {
    if (KitDrawing()) gfx::SetKitRenderState(KitDrawing()->GetDevice(), gfx::KitState::ZTestEnable, 1);
}

void FrameRenderWorld() {
    if (KitDrawing() && KitWorld()) KitDrawing()->RenderWorld(*KitWorld());
}

void FramePrintTopLine(const std::string& text) {
    gfx::Device* device = MainWindowDevice();
    if (!device || !g_charset) return;
    // Each character takes one cell of equal width, so the length alone gives the width. On a
    // 1024-pixel target a 200-pixel text starts at (1024 - 200) / 2 = 412.
    int width = static_cast<int>(text.size()) * gfx::CharSet::CellWidth;
    g_charset->Print(text, (device->TargetWidth() - width) / 2, 0);
}

void FrameEndUpdate() {
    if (KitDrawing()) KitDrawing()->EndUpdate();
}

void FramePresent() {
    if (MainWindow()) MainWindow()->Present();
}

bool FrameSavePng(const std::string& file) { return MainWindow() && MainWindow()->SaveFrame(file); }

void UseFrameForTest(gfx::Device* device, kit::Camera* camera, kit::World* world) {
    UseKitDrawingForTest(device);
    // A null device drops the caller's camera and world too, so the three overrides end together.
    UseCameraForTest(device ? camera : nullptr);
    UseWorldForTest(device ? world : nullptr);
}
