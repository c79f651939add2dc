#pragma once
// The 3D kit's start-up and stop: its engine, plug-ins, drawing on the
// window's device, video mode and image readers.
namespace gfx { class KitRenderer; class Device; }

bool KitInitEngine();
bool KitAttachPlugins();
bool KitOpen();
bool KitChooseVideoMode(int* width, int* height, bool* exclusive);
bool KitStart();
bool KitRegisterImageFormats();
void KitSetResourceArena(int bytes);
void KitStopAndClose();
// The kit's drawing on the window; null before KitOpen and after the stop.
gfx::KitRenderer* KitDrawing();

void ForceKitStartFailureForTest(bool fail);
// Tests draw through their own device (null ends that).
void UseKitDrawingForTest(gfx::Device* device);
