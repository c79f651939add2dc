// The gadget base, push buttons and switches.
#include "ui/gadget.h"

#include "core/bitmap.h"
#include "services/audio.h"

namespace QV_UI {

namespace {
bool Inside(const Rect& r, int32_t x, int32_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}
}  // namespace

QV_DEFINE_CLASS(Gadget, "Gadget", QV_Util::Object)
QV_DEFINE_CLASS(Button, "Button", Gadget)
QV_DEFINE_CLASS(Switch, "Switch", Gadget)

Gadget::Gadget() = default;
Gadget::~Gadget() = default;

int32_t Gadget::GetImageCount() const { return static_cast<int32_t>(images_.size()); }

void Gadget::SetImageCount(int32_t n) {
    if (n < 0) n = 0;
    // Entries past the new end let go of their bitmaps before the list shrinks. Both lists are
    // resized together because an image and its source share one index. The shown index is left
    // alone, even if it now lies past the end.
    for (size_t i = static_cast<size_t>(n); i < images_.size(); ++i) images_[i].Release();
    images_.resize(static_cast<size_t>(n));
    imageSources_.resize(static_cast<size_t>(n));
}

void Gadget::SetImageIndex(int32_t index) { imageIndex_ = index; }

void Gadget::Disable() {
    // A repeated call leaves the mouse state as it is, so a button already disabled keeps the over
    // flag its MouseMove maintains, and its disabled-over image does not flicker.
    if (!enabled_) return;
    enabled_ = 0;
    ResetMouseState();
}

bool Gadget::Enable() {
    bool was = enabled_ != 0;
    // The mouse flags are not touched: a button the mouse already rests on when it is enabled
    // stays over, and plays no over sound until the mouse leaves and returns.
    enabled_ = 1;
    return was;
}

void Gadget::ResetMouseState() { over_ = leftHeld_ = rightHeld_ = leftClicked_ = rightClicked_ = 0; }

void Gadget::Hide() { hidden_ = 1; }
void Gadget::Show() { hidden_ = 0; }
void Gadget::Mute() { muted_ = 1; }
void Gadget::Unmute() { muted_ = 0; }
void Gadget::GainFocus() { focused_ = 1; }
void Gadget::LoseFocus() { focused_ = 0; }

void Gadget::Draw() {
    if (hidden_ || imageIndex_ < 0 || static_cast<size_t>(imageIndex_) >= images_.size()) return;
    if (QV_Util::Bitmap* image = images_[static_cast<size_t>(imageIndex_)].Get()) DrawBitmap(*image);
}

bool Gadget::CoversOpaquely(QV_Util::PixelRect& area) const {
    if (hidden_ || imageIndex_ < 0 || static_cast<size_t>(imageIndex_) >= images_.size()) return false;
    QV_Util::Bitmap* image = images_[static_cast<size_t>(imageIndex_)].Get();
    // The image is asked about its own destination rectangle, the one it is drawn to, not the hit
    // rectangle. The area is written only when the answer is true.
    if (!image || !image->CoversOpaquely(image->destRect)) return false;
    area = image->destRect;
    return true;
}

void Gadget::Update(float) {}

void Gadget::MouseMove(int32_t x, int32_t y) {
    if (!enabled_) return;
    bool was = over_ != 0;
    over_ = Inside(hitRect_, x, y) ? 1 : 0;
    // Sounds on entering only; moves within the rectangle find the flag already set.
    if (over_ && !was) PlaySound(overSound_);
}

void Gadget::LeftButtonDown() {
    if (enabled_ && over_) leftHeld_ = 1;
}

void Gadget::ButtonUp(uint8_t& held, uint8_t& clicked, const QV_Util::String& sound) {
    if (!enabled_) return;
    // A release outside drops the hold without a click. The clicked flag is set here but not
    // cleared, so ClearClicks must run between input passes; a flag left standing would sound
    // again at the next release, wherever the mouse is.
    if (over_ && held) clicked = 1;
    held = 0;
    if (clicked) PlaySound(sound);
}

void Gadget::LeftButtonUp() { ButtonUp(leftHeld_, leftClicked_, clickSound_); }

void Gadget::RightButtonDown() {
    if (enabled_ && over_) rightHeld_ = 1;
}

void Gadget::RightButtonUp() { ButtonUp(rightHeld_, rightClicked_, rightClickSound_); }

void Gadget::KeyInput(const QV_Util::String&) {}

void Gadget::SetOverSound(const QV_Util::String& fileName) { overSound_ = fileName; }
void Gadget::SetClickSound(const QV_Util::String& fileName) { clickSound_ = fileName; }
void Gadget::SetRightClickSound(const QV_Util::String& fileName) { rightClickSound_ = fileName; }

void Gadget::SetRect(const Rect& rect) {
    // This overwrites a separate hit rectangle, so SetHitRect has to follow SetRect. Images not
    // now shown are placed too, which lets the index change later without placing anything.
    rect_ = hitRect_ = rect;
    for (BitmapRef& image : images_)
        if (image) PlaceBitmap(*image, rect_);
}

void Gadget::SetRectLTRB(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetRect(Rect{left, top, right, bottom});
}

void Gadget::SetHitRect(const Rect& rect) { hitRect_ = rect; }

void Gadget::SetImage(int32_t index, const QV_Util::String& fileName, int32_t flags) {
    if (index < 0) return;
    size_t at = static_cast<size_t>(index);
    if (at >= images_.size()) {
        images_.resize(at + 1);
        imageSources_.resize(at + 1);
    }
    // Taken only after the lists have grown, since resizing can move the entries and leave an
    // earlier reference dangling.
    BitmapRef& entry = images_[at];
    imageSources_[at] = {fileName, flags};
    if (fileName.Empty()) {
        entry.Release();
        return;
    }
    entry = LoadBitmap(fileName, flags);
    // A picture loaded after SetRect gets the rectangle here, and one loaded before it gets it
    // there, so the two calls can come in either order.
    if (entry) PlaceBitmap(*entry, rect_);
}

QV_Util::Bitmap* Gadget::GetImage(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= images_.size()) return nullptr;
    return images_[static_cast<size_t>(index)].Get();
}

void Gadget::PlaySound(const QV_Util::String& fileName) const {
    if (muted_ || fileName.Empty()) return;
    play_sound_2d(fileName.GetNarrow());
}

Button::Button() = default;

void Button::Update(float seconds) {
    Gadget::Update(seconds);
    if (imageLocked_) return;
    // The image is worked out anew on each update, so an index set by hand lasts only while the
    // image is locked. Held with the mouse moved off shows 0, and moving back shows 1 again, as
    // the hold survives until the release.
    if (enabled_) {
        if (!over_) imageIndex_ = 0;
        else if (leftHeld_) imageIndex_ = 1;
        else imageIndex_ = GetImage(2) ? 2 : 0;
    } else {
        imageIndex_ = over_ && GetImage(4) ? 4 : 3;
    }
}

void Button::MouseMove(int32_t x, int32_t y) {
    // The base ignores moves while disabled, so the over flag is kept here directly, without the
    // sound.
    if (enabled_) Gadget::MouseMove(x, y);
    else over_ = Inside(hitRect_, x, y) ? 1 : 0;
}

Switch::Switch() = default;

void Switch::Update(float seconds) {
    Gadget::Update(seconds);
    if (imageLocked_) return;
    if (enabled_) {
        // The disabled images are mapped back before the click is looked at, so a switch at 2 that
        // was enabled and clicked goes to 0 and then to 1 in one update.
        if (imageIndex_ == 2) imageIndex_ = 0;
        else if (imageIndex_ == 3) imageIndex_ = 1;
        // The click is read but not used up: a second update before ClearClicks would flip the
        // state back.
        if (leftClicked_ && (imageIndex_ == 0 || imageIndex_ == 1)) imageIndex_ = 1 - imageIndex_;
    } else {
        // Adding 2 keeps the on or off state while disabled; 2 and 3 stay as they are on later
        // updates.
        if (imageIndex_ == 0) imageIndex_ = 2;
        else if (imageIndex_ == 1) imageIndex_ = 3;
    }
}

}  // namespace QV_UI
