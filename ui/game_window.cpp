// The window base: gadget list, input pass, update and fades.
#include "ui/game_window.h"

#include <algorithm>

#include "core/bitmap.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "ui/interface_controller.h"

namespace {
// Turns the tick's mouse and keyboard state into gadget events, and draws a window as background,
// gadgets, then fade. HandleInput clears old clicks, sends the move and button edges, and picks
// the focus from the clicks those edges made. Update runs down the fade clock and sets the alpha
// that RenderFade draws with. Gadgets and bitmaps are held by references that Close drops, while
// one fade bitmap serves every window.
QV_UI::BitmapRef g_fadeBitmap;
const QV_UI::Rect kScreenRect{0, 0, 1024, 768};
}  // namespace

GameWindowClass::GameWindowClass(bool keepGadgets) : keepGadgets_(keepGadgets ? 1 : 0) {}

GameWindowClass::~GameWindowClass() {
    // Virtual calls made by the removal resolve to the base versions here, so no screen's OnPop or
    // Close override runs.
    if (TheInterfaceController) TheInterfaceController->RemoveWindow(this);
    // A window that keeps its gadgets is still open after its removal, since RemoveNode closes
    // only the others.
    if (open_) GameWindowClass::Close();
    focus_.Release();
    gadgets_.clear();
}

template <class Fn>
void GameWindowClass::ForEachGadget(Fn fn) {
    // The size is read anew each step and the list is indexed, so a handler may append or clear
    // without leaving a stale iterator.
    for (size_t i = 0; i < gadgets_.size(); ++i)
        if (QV_UI::Gadget* gadget = gadgets_[i].Get()) fn(*gadget);
}

// The polled state misses a press and release that fall inside one tick;
// the tick's table still shows their edges. Any edge of the tick ends a
// press the gadgets hold (a click), and a press seen only in the table goes
// out now with its release in the next pass: every tap is a click.
void GameWindowClass::SendButtonEdge(int button, uint8_t& latch, void (QV_UI::Gadget::*pressed)(),
                                     void (QV_UI::Gadget::*released)()) {
    bool down = TheDirectInput->IsMouseButtonDown(button);
    MouseButtonState* table = TheInput ? TheInput->Mouse() : nullptr;
    const InputKeyState none;
    const InputKeyState& edges = table ? table->Button(button) : none;
    // Release is tested before press. A tap inside one tick (not down, one press, one release,
    // latch 0) skips this test and sets the latch below; the next pass sees the button up and
    // sends the release. A held button let go and pressed again within a tick sends both, release
    // first.
    if (latch && (!down || edges.presses > 0 || edges.releases > 0)) {
        latch = 0;
        ForEachGadget([&](QV_UI::Gadget& g) { (g.*released)(); });
    }
    if (!latch && (down || edges.presses > 0)) {
        latch = 1;
        ForEachGadget([&](QV_UI::Gadget& g) { (g.*pressed)(); });
    }
}

bool GameWindowClass::HandleInput(float) {
    ForEachGadget([](QV_UI::Gadget& g) { g.ClearClicks(); });
    if (DirectInputClass* in = TheDirectInput) {
        int32_t x = in->cursorX, y = in->cursorY;
        // Reset sets mouseFirst_, so the gadgets of a newly pushed window learn the cursor
        // position even when the mouse rests.
        if (mouseFirst_ || x != lastMouseX_ || y != lastMouseY_) {
            ForEachGadget([&](QV_UI::Gadget& g) { g.MouseMove(x, y); });
            lastMouseX_ = x;
            lastMouseY_ = y;
        }
        mouseFirst_ = 0;

        SendButtonEdge(0, leftLatch_, &QV_UI::Gadget::LeftButtonDown, &QV_UI::Gadget::LeftButtonUp);
        if (!focusLocked_) {
            QV_UI::Gadget* clicked = nullptr;
            // Each clicked gadget overwrites the one before, so where several overlap the last in
            // the list wins, which is also the one drawn last.
            ForEachGadget([&](QV_UI::Gadget& g) {
                if (g.WasLeftClicked()) clicked = &g;
            });
            if (clicked && clicked != focus_.Get()) SetFocus(clicked);
        }
        SendButtonEdge(1, rightLatch_, &QV_UI::Gadget::RightButtonDown, &QV_UI::Gadget::RightButtonUp);
    }
    // Comes after the mouse, so a key in the same tick as a click goes to the gadget that click
    // focused.
    if (focus_ && TheInput && TheInput->Keyboard()) {
        KeyboardState& keys = *TheInput->Keyboard();
        bool found = false;
        keys.FirstPressedKey(found);
        // The focus gadget holds its own reference while it reads the text.
        if (found) QV_UI::GadgetRef(focus_)->KeyInput(keys.GetTypedText());
    }
    return false;
}

void GameWindowClass::Render() {
    QV_UI::Begin2DDrawing();
    RenderBackgroundAndGadgets();
    if (IsFading()) RenderFade();
}

void GameWindowClass::RenderBackgroundAndGadgets() {
    // covers[after[i]...] are what the gadgets after gadget i cover.
    std::vector<QV_Util::PixelRect> covers;
    std::vector<size_t> after;
    after.reserve(gadgets_.size());
    // With gadgets A, B, C of which B and C are opaque, covers is {B, C} and after is {1 - 1, 1,
    // 2}: A leaves out both, B leaves out C, and C nothing. Empty entries push a count too, which
    // keeps after in step with gadgets_.
    for (const QV_UI::GadgetRef& g : gadgets_) {
        QV_Util::PixelRect area;
        if (g && g->CoversOpaquely(area)) covers.push_back(area);
        after.push_back(covers.size());
    }
    // Taken only once covers has stopped growing, as another push_back could move the storage the
    // span points to.
    const std::span<const QV_Util::PixelRect> all(covers);
    if (QV_Util::Bitmap* background = bitmaps_[0].Get()) {
        QV_UI::HiddenAreas hidden(all);
        QV_UI::DrawBitmap(*background);
    }
    for (size_t i = 0; i < gadgets_.size(); ++i) {
        if (!gadgets_[i]) continue;
        QV_UI::HiddenAreas hidden(all.subspan(after[i]));
        gadgets_[i]->Draw();
    }
}

void GameWindowClass::Update(float seconds) {
    if (closeRequested_ && TheInterfaceController) TheInterfaceController->RemoveWindow(this);
    ForEachGadget([&](QV_UI::Gadget& g) { g.Update(seconds); });
    // The fade clock starts with the second update after a Reset, so the tick that follows the
    // opening takes nothing from it.
    if (firstUpdate_) {
        firstUpdate_ = 0;
        return;
    }
    if (!fading_) return;
    fadeTimeLeft_ -= seconds;
    if (fadeTimeLeft_ <= 0.0f) {
        fadeTimeLeft_ = 0.0f;
        fading_ = 0;
        // Only a fade from black brings the cursor back; after a fade to black it stays hidden.
        if (fadeDirection_ == 0 && (flags_ & QV_UI::WindowShowsCursor)) ShowCursor(true);
    }
    // After 0.1 s of a 0.4 s fade, 0.3 s are left and part is 0.75: alpha 0.75 from black, 0.25 to
    // black. A zero duration would divide by zero, so it counts as finished.
    float part = fadeDuration_ > 0.0f ? fadeTimeLeft_ / fadeDuration_ : 0.0f;
    fadeAlpha_ = fadeDirection_ == 0 ? part : 1.0f - part;
}

void GameWindowClass::Open() { ShowCursor((flags_ & QV_UI::WindowShowsCursor) != 0); }

// The fade state is left alone: a screen that ended black keeps alpha 1 until its next StartFade.
void GameWindowClass::Close() {
    for (QV_UI::BitmapRef& bitmap : bitmaps_) bitmap.Release();
    gadgets_.clear();
    focus_.Release();
    focusLocked_ = 0;
    open_ = 0;
}

void GameWindowClass::Reset() {
    closeRequested_ = 0;
    mouseFirst_ = 1;
    firstUpdate_ = 1;
}

void GameWindowClass::SetFocus(QV_UI::Gadget* gadget) {
    if (gadget == focus_.Get()) return;
    // The second reference keeps the old gadget alive through LoseFocus and the assignment. A null
    // gadget just drops the focus.
    QV_UI::GadgetRef old = focus_;
    if (old) old->LoseFocus();
    focus_ = gadget;
    if (gadget) gadget->GainFocus();
}

void GameWindowClass::OnPush() { onStack_ = 1; }
void GameWindowClass::OnPop() { onStack_ = 0; }

void GameWindowClass::RequestClose() {
    closeRequested_ = 1;
    if (TheInterfaceController && TheInterfaceController->InDirectRemovalMode())
        TheInterfaceController->RemoveWindow(this);
}

QV_UI::Gadget* GameWindowClass::GetGadget(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= gadgets_.size()) return nullptr;
    return gadgets_[static_cast<size_t>(index)].Get();
}

void GameWindowClass::AddGadget(QV_UI::Gadget* gadget) {
    if (gadget) gadgets_.emplace_back(gadget);
}

void GameWindowClass::SetGadget(QV_UI::Gadget* gadget, int32_t index) {
    if (index < 0) return;
    size_t at = static_cast<size_t>(index);
    // Index 5 in a list of two grows it to six, with entries 2 to 4 empty.
    if (at >= gadgets_.size()) gadgets_.resize(at + 1);
    gadgets_[at] = gadget;
}

QV_Util::Bitmap* GameWindowClass::GetBitmap(int slot) const {
    return slot >= 0 && slot < BitmapSlotCount ? bitmaps_[slot].Get() : nullptr;
}

void GameWindowClass::SetBitmap(int slot, QV_Util::Bitmap* bitmap) {
    if (slot >= 0 && slot < BitmapSlotCount) bitmaps_[slot] = bitmap;
}

void GameWindowClass::StartFade(int direction, float seconds) {
    fadeDirection_ = direction == 1 ? 1 : 0;
    // Set at once, so a frame drawn before the next update already shows the fade's starting
    // state.
    fadeAlpha_ = fadeDirection_ ? 0.0f : 1.0f;
    fadeTimeLeft_ = seconds;
    fadeDuration_ = seconds;
    fading_ = 1;
    if (flags_ & QV_UI::WindowShowsCursor) ShowCursor(false);
}

bool GameWindowClass::HidesFrame() {
    QV_Util::Bitmap* background = bitmaps_[0].Get();
    return background && background->CoversOpaquely({kScreenRect.left, kScreenRect.top, kScreenRect.right,
                                                     kScreenRect.bottom});
}

bool GameWindowClass::HidesRows(int32_t& top, int32_t& bottom) {
    QV_Util::Bitmap* background = bitmaps_[0].Get();
    if (!background) return false;
    const QV_Util::PixelRect& r = background->destRect;
    // The bitmap must span the full width and be opaque over its own rectangle, whatever rows it
    // takes.
    if (r.left > kScreenRect.left || r.right < kScreenRect.right || !background->CoversOpaquely(r)) return false;
    // Clipped to the screen: rows 700 to 900 become 700 to 768, while 800 to 900 become 800 to 768
    // and fail the final test.
    top = std::max(r.top, kScreenRect.top);
    bottom = std::min(r.bottom, kScreenRect.bottom);
    return top < bottom;
}

void GameWindowClass::RenderFade() {
    QV_Util::Bitmap* fade = g_fadeBitmap.Get();
    if (!fade) return;
    // Alpha and place are set before every draw because all windows share this bitmap.
    QV_UI::SetBitmapAlpha(*fade, fadeAlpha_);
    QV_UI::PlaceBitmap(*fade, kScreenRect);
    QV_UI::DrawBitmap(*fade);
}

void GameWindowClass::LoadFadeBitmap() {
    g_fadeBitmap = QV_UI::LoadBitmap(QV_Util::String("common\\blackfade.bmp"), 0);
    if (g_fadeBitmap) QV_UI::PlaceBitmap(*g_fadeBitmap, kScreenRect);
}

void GameWindowClass::ReleaseFadeBitmap() { g_fadeBitmap.Release(); }

QV_Util::Bitmap* GameWindowClass::GetFadeBitmap() { return g_fadeBitmap.Get(); }

void GameWindowClass::ShowCursor(bool shown) const {
    if (TheMouseCursor) TheMouseCursor->hidden = shown ? 0 : 1;
}
