#pragma once
// Gadgets: the widgets of the 2D screens.
//
// A gadget is a rectangle with a list of images, a state and three sound
// names. Its window hands it every mouse and keyboard event of the tick;
// the gadget decides by its own hit rectangle and state whether the event
// concerns it and records the outcome in flags (over, held, clicked). The
// screen polls the clicked flags after the window's input pass; nothing
// calls back into the screen. Clicked flags live for one input pass.
//
// A click is a press and a release both over the gadget (moving out and
// back in between still counts). A disabled gadget ignores the mouse
// entirely. Button, Switch and Radio differ only in how their update turns
// the state into the image shown; TextEdit (text_edit.h) adds typing.
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "ui/counted_ref.h"
#include "ui/drawing.h"

namespace QV_UI {

class Gadget : public QV_Util::Object {
    QV_DECLARE_CLASS(Gadget)
public:
    Gadget();
    ~Gadget() override;

    virtual int32_t GetImageCount() const;
    // Releases the entries from n on, then grows (empty) or shrinks to n.
    virtual void SetImageCount(int32_t n);
    // No check: drawing ignores an index past the list.
    virtual void SetImageIndex(int32_t index);
    // When enabled: clears the enabled flag and the mouse state.
    virtual void Disable();
    // Returns whether it was enabled before.
    virtual bool Enable();
    // Clears over, both held and both clicked flags.
    virtual void ResetMouseState();
    virtual void Hide();
    virtual void Show();
    virtual void Mute();
    virtual void Unmute();
    virtual void GainFocus();
    virtual void LoseFocus();
    virtual void Draw();
    // The rectangle a draw of the gadget covers whole and opaquely (what
    // lay under it does not show); false when there is none. A gadget that
    // draws other than its image answers for what it draws.
    virtual bool CoversOpaquely(QV_Util::PixelRect& area) const;
    virtual void Update(float seconds);
    virtual void MouseMove(int32_t x, int32_t y);
    virtual void LeftButtonDown();
    virtual void LeftButtonUp();
    virtual void RightButtonDown();
    virtual void RightButtonUp();
    // The text typed this tick; the base ignores it.
    virtual void KeyInput(const QV_Util::String& typed);
    // Sound names; a radio group passes them on to its choices.
    virtual void SetOverSound(const QV_Util::String& fileName);
    virtual void SetClickSound(const QV_Util::String& fileName);
    virtual void SetRightClickSound(const QV_Util::String& fileName);
    // Sets the rectangle and the hit rectangle, and places every image on it.
    virtual void SetRect(const Rect& rect);
    virtual void SetRectLTRB(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Only where the mouse counts as over the gadget.
    void SetHitRect(const Rect& rect);
    // Loads a picture into an image entry (the list grows as needed) and
    // places it on the rectangle; an empty name empties the entry.
    void SetImage(int32_t index, const QV_Util::String& fileName, int32_t flags);
    // The bitmap of an entry; null past the end or for an empty entry.
    QV_Util::Bitmap* GetImage(int32_t index) const;
    void ClearClicks() { leftClicked_ = rightClicked_ = 0; }
    // The state of a switch, the choice of a radio group.
    void SetState(int32_t value) { SetImageIndex(value); }
    // While locked, a button or switch keeps the image its owner chose.
    void LockImage(bool locked) { imageLocked_ = locked ? 1 : 0; }

    const Rect& GetRect() const { return rect_; }
    const Rect& GetHitRect() const { return hitRect_; }
    int32_t GetImageIndex() const { return imageIndex_; }
    bool IsEnabled() const { return enabled_ != 0; }
    bool IsHidden() const { return hidden_ != 0; }
    bool IsMuted() const { return muted_ != 0; }
    bool IsMouseOver() const { return over_ != 0; }
    bool IsLeftHeld() const { return leftHeld_ != 0; }
    bool WasLeftClicked() const { return leftClicked_ != 0; }
    bool WasRightClicked() const { return rightClicked_ != 0; }
    const QV_Util::String& GetClickSound() const { return clickSound_; }

protected:
    // Plays a sound name unless it is empty or the gadget is muted.
    void PlaySound(const QV_Util::String& fileName) const;
    // A release completes a click when it was pressed over the gadget.
    void ButtonUp(uint8_t& held, uint8_t& clicked, const QV_Util::String& sound);

    Rect rect_;
    Rect hitRect_;
    int32_t imageIndex_ = 0;
    uint8_t imageLocked_ = 0;
    uint8_t enabled_ = 1;
    uint8_t hidden_ = 0;
    uint8_t muted_ = 0;
    uint8_t focused_ = 0;
    uint8_t over_ = 0;
    uint8_t leftHeld_ = 0;
    uint8_t rightHeld_ = 0;
    uint8_t leftClicked_ = 0;
    uint8_t rightClicked_ = 0;
    std::vector<BitmapRef> images_;
    // The file name and flags each image entry was loaded from.
    struct ImageSource {
        QV_Util::String fileName;
        int32_t flags = 0;
    };
    std::vector<ImageSource> imageSources_;
    QV_Util::String overSound_;
    QV_Util::String clickSound_;
    QV_Util::String rightClickSound_;
};

// Push button. Images: 0 normal, 1 pressed, 2 mouse over, 3 disabled,
// 4 disabled with the mouse over; 2 and 4 fall back to 0 and 3 when empty.
class Button : public Gadget {
    QV_DECLARE_CLASS(Button)
public:
    Button();
    void Update(float seconds) override;
    // A disabled button still notes whether the mouse is over it (silently,
    // and it takes no clicks), so its disabled-over image can show.
    void MouseMove(int32_t x, int32_t y) override;
};

// On/off gadget; the image index is the state: 0 off, 1 on, 2 off and
// disabled, 3 on and disabled. A click while enabled flips it in the
// switch's own update, which runs after the screens read their input.
class Switch : public Gadget {
    QV_DECLARE_CLASS(Switch)
public:
    Switch();
    void Update(float seconds) override;
};

}  // namespace QV_UI
