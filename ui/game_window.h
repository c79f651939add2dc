#pragma once
// GameWindowClass: the base of every 2D screen and panel.
//
// Each screen is one static object, opened and closed many times. While it
// is on the window stack (interface_controller.h) it is drawn every frame,
// updated every tick and offered the tick's input. The base owns the
// screen's gadgets (gadget.h), turns the tick's mouse and keyboard state
// into gadget events, moves the keyboard focus to the last gadget clicked,
// and runs a full-screen fade to and from black.
//
// A screen's Open override calls the base first, builds its gadgets and
// finally sets the open flag; its HandleInput override calls the base and
// then reads its gadgets' clicked flags, returning true to keep the input
// from the windows below.
#include <cstdint>
#include <vector>

#include "ui/counted_ref.h"
#include "ui/gadget.h"

namespace QV_UI {

// Window flags (a bit set, fixed by each screen's constructor).
enum WindowFlags : uint32_t {
    WindowStopsInput = 0x01,   // input goes no further down
    WindowModal = 0x08,        // updates and input go no further down
    WindowShowsCursor = 0x10,  // the mouse cursor is shown while open
    WindowOnTop = 0x20,        // stays above windows pushed later without it
};

// A screen's fade to or from black, and the time from the choice that
// leaves a screen to the next screen's push: longer than the fade, so the
// screen is black when the next one comes.
inline constexpr float kScreenFadeSeconds = 0.4f;
inline constexpr float kScreenLeaveSeconds = 0.5f;

// How a window leaves when the session it takes part in ends
// (InterfaceControllerClass::EndSession).
enum class SessionExit : uint8_t {
    Stays,     // no part of a session, or a choice of its own still follows
    FadesOut,  // fades out; the next screen follows half a second later
    AtOnce,    // the next screen follows at the window's next update
};

}  // namespace QV_UI

class GameWindowClass {
public:
    static constexpr int BitmapSlotCount = 16;

    explicit GameWindowClass(bool keepGadgets);
    // When open, closes; then drops the focus and the gadgets. A window
    // still on the stack is taken off it first.
    virtual ~GameWindowClass();
    GameWindowClass(const GameWindowClass&) = delete;
    GameWindowClass& operator=(const GameWindowClass&) = delete;

    // One input pass over the gadgets; the base never consumes the input.
    virtual bool HandleInput(float seconds);
    // Background bitmap (slot 0), every gadget in list order, the fade.
    virtual void Render();
    // The background bitmap, then the gadgets in order, each leaving out
    // what the gadgets after it cover opaquely.
    void RenderBackgroundAndGadgets();
    // Close request, gadget updates, then the fade (not in the first
    // update after a push or Reset).
    virtual void Update(float seconds);
    // Shows or hides the mouse cursor by flag 0x10.
    virtual void Open();
    // Empties the bitmap slots and the gadget list, drops the focus and its
    // lock, clears the open flag.
    virtual void Close();
    // Clears the close request; the next input pass sends a mouse move and
    // the next update skips the fade.
    virtual void Reset();
    virtual void SetFocus(QV_UI::Gadget* gadget);
    virtual void OnPush();
    virtual void OnPop();
    // Leaves the stack at once while the stack is in direct-removal mode
    // (its own update pass), else at the window's next update.
    virtual void RequestClose();
    // The session ended while this window was on the stack; the stack asks
    // every window once per end. The window undoes what it must of its own
    // and says how it leaves; the stack does the rest. The base stays.
    virtual QV_UI::SessionExit EndSession() { return QV_UI::SessionExit::Stays; }

    // Null at or beyond the end and for an empty entry.
    QV_UI::Gadget* GetGadget(int32_t index) const;
    int32_t GetGadgetCount() const { return static_cast<int32_t>(gadgets_.size()); }
    // Appends with a reference; null is ignored.
    void AddGadget(QV_UI::Gadget* gadget);
    // Stores at index (its id), growing the list with empty entries.
    void SetGadget(QV_UI::Gadget* gadget, int32_t index);
    QV_UI::Gadget* GetFocus() const { return focus_.Get(); }
    // While locked, clicking a gadget does not move the focus.
    void LockFocus() { focusLocked_ = 1; }
    bool IsFocusLocked() const { return focusLocked_ != 0; }

    // Bitmap slots; slot 0 is drawn as the background before the gadgets.
    QV_Util::Bitmap* GetBitmap(int slot) const;
    void SetBitmap(int slot, QV_Util::Bitmap* bitmap);

    // Direction 1 fades to black (alpha from 0), 0 from black (alpha from 1).
    void StartFade(int direction, float seconds);
    // True while fading or while the alpha is above 0, so a finished fade
    // to black keeps the screen black.
    bool IsFading() const { return fading_ || fadeAlpha_ > 0.0f; }
    float GetFadeAlpha() const { return fadeAlpha_; }
    void RenderFade();
    // True when this window's background hides the whole frame under it.
    bool HidesFrame();
    // True when its background hides a band of whole rows of the frame
    // under it (rows top to bottom - 1).
    bool HidesRows(int32_t& top, int32_t& bottom);

    // The black picture every window fades with, shared by all.
    static void LoadFadeBitmap();
    static void ReleaseFadeBitmap();
    static QV_Util::Bitmap* GetFadeBitmap();

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    bool IsOpen() const { return open_ != 0; }
    void SetOpen(bool open) { open_ = open ? 1 : 0; }
    bool IsOnStack() const { return onStack_ != 0; }
    bool KeepsGadgets() const { return keepGadgets_ != 0; }
    bool IsCloseRequested() const { return closeRequested_ != 0; }
    bool IsFirstUpdate() const { return firstUpdate_ != 0; }
    int32_t GetTag() const { return tag_; }
    void SetTag(int32_t tag) { tag_ = tag; }

protected:
    std::vector<QV_UI::GadgetRef> gadgets_;
    QV_UI::BitmapRef bitmaps_[BitmapSlotCount];
    uint8_t keepGadgets_;
    uint8_t mouseFirst_ = 1;
    uint8_t firstUpdate_ = 1;
    uint32_t flags_ = 0;
    uint8_t open_ = 0;
    uint8_t fadeDirection_ = 0;
    uint8_t fading_ = 0;
    float fadeTimeLeft_ = 0;
    float fadeDuration_ = 0;
    float fadeAlpha_ = 0;
    QV_UI::GadgetRef focus_;
    int32_t lastMouseX_ = 0;
    int32_t lastMouseY_ = 0;
    uint8_t leftLatch_ = 0;
    uint8_t rightLatch_ = 0;
    uint8_t onStack_ = 0;
    uint8_t closeRequested_ = 0;
    uint8_t focusLocked_ = 0;
    int32_t tag_ = 0;

private:
    // Calls fn on every gadget of the list, skipping empty entries.
    template <class Fn>
    void ForEachGadget(Fn fn);
    // A mouse button's press or release (against its latch) sent to every gadget.
    void SendButtonEdge(int button, uint8_t& latch, void (QV_UI::Gadget::*pressed)(),
                        void (QV_UI::Gadget::*released)());
    void ShowCursor(bool shown) const;
};
