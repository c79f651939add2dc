// The bitmap mouse cursor.
#include "core/bitmap.h"
#include "input/input.h"
#include "services/direct_input.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

// Draws the mouse pointer as a bitmap in place of the system cursor: Update moves the picture to
// the DirectInput position, Render draws it unless hidden, and the destructor gives the system
// cursor back.
MouseCursorClass* TheMouseCursor = nullptr;

// One-bit alpha: the picture's black pixels are transparent.
static constexpr int32_t kCursorTextureFlags = 8;

MouseCursorClass::MouseCursorClass()
    : Renderable(10001, "MouseCursorClass"), Updateable(0, "MouseCursorClass") {
    bitmap_ = QV_UI::LoadBitmap(QV_Util::String("bayonet_cursor.bmp"), kCursorTextureFlags);
    if (bitmap_) QV_UI::BitmapImageSize(*bitmap_, width_, height_);
    input::ShowSystemCursor(false);
    TheMouseCursor = this;
}

MouseCursorClass::~MouseCursorClass() {
    bitmap_.Release();
    input::ShowSystemCursor(true);
    // Another cursor may have taken the global since this one was made, and then the pointer must
    // stay with it.
    if (TheMouseCursor == this) TheMouseCursor = nullptr;
}

void MouseCursorClass::Update(float) {
    if (!bitmap_ || !TheDirectInput) return;
    int32_t x = TheDirectInput->cursorX, y = TheDirectInput->cursorY;
    QV_UI::PlaceBitmap(*bitmap_, QV_UI::Rect{x, y, x + width_, y + height_});
}

void MouseCursorClass::Render() {
    if (!hidden && bitmap_) QV_UI::DrawBitmap(*bitmap_);
}
