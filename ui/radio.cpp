// Radio groups: choice switches made from the group's template.
#include "ui/radio.h"

namespace QV_UI {

// Runs a group of switches as one gadget with one selected entry. Calls for state, sound and mouse
// input go to the base gadget or the group's own flags and then to each choice present. A
// completed left click stores the choice's position in imageIndex_, and the next Update turns that
// into pictures and enabled states. SetChoiceRect makes the choices, so the group's images must be
// set before it is called.
QV_DEFINE_CLASS(Radio, "Radio", Gadget)

template <class Fn>
void Radio::ForEachChoice(Fn fn) {
    // The list can hold empty entries, left when it grew past an unfilled position, so each one is
    // tested before use.
    for (SwitchRef& c : choices_)
        if (c) fn(*c);
}

Radio::Radio() = default;
Radio::~Radio() = default;

int32_t Radio::GetImageCount() const { return static_cast<int32_t>(choices_.size()); }

void Radio::SetImageCount(int32_t n) {
    if (n < 0) n = 0;
    // Shrinking releases the choices cut off; growing adds empty entries, which SetChoiceRect
    // fills later.
    for (size_t i = static_cast<size_t>(n); i < choices_.size(); ++i) choices_[i].Release();
    choices_.resize(static_cast<size_t>(n));
}

void Radio::Disable() {
    Gadget::Disable();
    ForEachChoice([&](Switch& c) { c.Disable(); });
}

bool Radio::Enable() {
    bool was = Gadget::Enable();
    // This enables the selected choice as well; the next Update disables it again.
    ForEachChoice([&](Switch& c) { c.Enable(); });
    return was;
}

void Radio::ResetMouseState() {
    Gadget::ResetMouseState();
    ForEachChoice([&](Switch& c) { c.ResetMouseState(); });
}

void Radio::Hide() {
    Gadget::Hide();
    ForEachChoice([&](Switch& c) { c.Hide(); });
}

void Radio::Show() {
    Gadget::Show();
    ForEachChoice([&](Switch& c) { c.Show(); });
}

void Radio::Mute() {
    Gadget::Mute();
    ForEachChoice([&](Switch& c) { c.Mute(); });
}

void Radio::Unmute() {
    Gadget::Unmute();
    ForEachChoice([&](Switch& c) { c.Unmute(); });
}

void Radio::Draw() {
    if (hidden_) return;
    ForEachChoice([&](Switch& c) { c.Draw(); });
}

// Derives every choice's look from imageIndex_. With three choices and index 1, an enabled group
// shows images 0, 1, 0 and a disabled one 2, 3, 2.
void Radio::Update(float) {
    for (size_t i = 0; i < choices_.size(); ++i) {
        Switch* c = choices_[i].Get();
        if (!c) continue;
        bool selected = static_cast<int32_t>(i) == imageIndex_;
        if (enabled_) {
            c->SetImageIndex(selected ? 1 : 0);
            if (selected) c->Disable();
            else c->Enable();
        } else {
            c->SetImageIndex(selected ? 3 : 2);
        }
    }
}

void Radio::MouseMove(int32_t x, int32_t y) {
    if (!enabled_) return;
    // Cleared first, so the group counts as under the mouse when at least one choice is.
    over_ = 0;
    ForEachChoice([&](Switch& c) {
        c.MouseMove(x, y);
        if (c.IsMouseOver()) over_ = 1;
    });
}

void Radio::LeftButtonDown() {
    if (!enabled_) return;
    ForEachChoice([&](Switch& c) { c.LeftButtonDown(); });
}

void Radio::RightButtonDown() {
    if (!enabled_) return;
    ForEachChoice([&](Switch& c) { c.RightButtonDown(); });
}

// Only clicks completed by this release count, so each choice's flags are
// cleared before it sees the release.
void Radio::LeftButtonUp() {
    if (!enabled_) return;
    leftClicked_ = 0;
    for (size_t i = 0; i < choices_.size(); ++i) {
        Switch* c = choices_[i].Get();
        if (!c) continue;
        c->ClearClicks();
        c->LeftButtonUp();
        if (c->WasLeftClicked()) {
            leftClicked_ = 1;
            // Should two choices report a click for the same release, the later one in the list
            // wins.
            imageIndex_ = static_cast<int32_t>(i);
        }
    }
}

void Radio::RightButtonUp() {
    if (!enabled_) return;
    rightClicked_ = 0;
    ForEachChoice([&](Switch& c) {
        c.ClearClicks();
        c.RightButtonUp();
        if (c.WasRightClicked()) rightClicked_ = 1;
    });
}

void Radio::SetOverSound(const QV_Util::String& fileName) {
    Gadget::SetOverSound(fileName);
    ForEachChoice([&](Switch& c) { c.SetOverSound(fileName); });
}

void Radio::SetClickSound(const QV_Util::String& fileName) {
    Gadget::SetClickSound(fileName);
    ForEachChoice([&](Switch& c) { c.SetClickSound(fileName); });
}

void Radio::SetRightClickSound(const QV_Util::String& fileName) {
    Gadget::SetRightClickSound(fileName);
    ForEachChoice([&](Switch& c) { c.SetRightClickSound(fileName); });
}

void Radio::SetChoiceRect(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetChoiceRect(index, Rect{left, top, right, bottom});
}

void Radio::SetChoiceRect(int32_t index, const Rect& rect) {
    if (index < 0) return;
    size_t at = static_cast<size_t>(index);
    // Placing choice 3 in an empty list makes four entries, of which 0 to 2 stay empty.
    if (at >= choices_.size()) choices_.resize(at + 1);
    if (!choices_[at]) {
        Switch* choice = new Switch();
        choices_[at] = choice;
        // The images are copied once, when the choice is made. Images given to the group later
        // don't reach it, whereas the sound setters do pass their changes on.
        for (size_t i = 0; i < imageSources_.size(); ++i)
            if (!imageSources_[i].fileName.Empty())
                choice->SetImage(static_cast<int32_t>(i), imageSources_[i].fileName, imageSources_[i].flags);
        choice->SetOverSound(overSound_);
        choice->SetClickSound(clickSound_);
        choice->SetRightClickSound(rightClickSound_);
        // A new choice has missed the group's earlier Disable, Hide and Mute calls, so it takes
        // over their state here.
        if (!enabled_) choice->Disable();
        if (hidden_) choice->Hide();
        if (muted_) choice->Mute();
    }
    choices_[at]->SetRect(rect);
}

Switch* Radio::GetChoice(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= choices_.size()) return nullptr;
    return choices_[static_cast<size_t>(index)].Get();
}

}  // namespace QV_UI
