#pragma once
// The one window: created at start-up, its events translated into shell
// messages and posted, the cursor warped inside it.
#include <cstdint>
#include <string>

namespace gfx { class Window; class Device; }

bool CreateMainWindow(const std::string& title, int width, int height);
void ShowMainWindow();
void DestroyMainWindow();
bool HasMainWindow();
// Null while no window exists.
gfx::Window* MainWindow();
gfx::Device* MainWindowDevice();
// The window's id for the input and audio layers; 0 without a window.
uint32_t MainWindowId();

// Every waiting window event, translated and posted.
void PumpWindowEvents();
// Waits a while for the next window event (the idle loop).
void WaitWindowEvent(int timeoutMs);
// The cursor to a client point of the window.
void WarpCursor(int x, int y);
// The same from the interface's floating-point client coordinates.
void SetCursorToClientPoint(float x, float y);
void ReleaseCursorClip();
