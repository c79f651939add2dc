#pragma once
// Radio: a group of choice switches of which one is selected.
//
// The group's four images (0 off, 1 on, 2 off disabled, 3 on disabled) and
// its sounds are the template every choice is made from; the group draws
// nothing of its own. Its image index is the selected choice. The selected
// choice is kept disabled, so clicking it again changes nothing; a click on
// another choice selects it and sets the group's left-clicked flag for that
// input pass. Disabling, hiding and muting the group does the same to every
// choice, those made later included.
#include "ui/gadget.h"

namespace QV_UI {

class Radio : public Gadget {
    QV_DECLARE_CLASS(Radio)
public:
    Radio();
    ~Radio() override;

    // Image count and set image count act on the choices.
    int32_t GetImageCount() const override;
    void SetImageCount(int32_t n) override;
    void Disable() override;
    bool Enable() override;
    void ResetMouseState() override;
    void Hide() override;
    void Show() override;
    void Mute() override;
    void Unmute() override;
    void Draw() override;
    // The choices draw, not the radio's own images.
    bool CoversOpaquely(QV_Util::PixelRect&) const override { return false; }
    void Update(float seconds) override;
    void MouseMove(int32_t x, int32_t y) override;
    void LeftButtonDown() override;
    void LeftButtonUp() override;
    void RightButtonDown() override;
    void RightButtonUp() override;
    void SetOverSound(const QV_Util::String& fileName) override;
    void SetClickSound(const QV_Util::String& fileName) override;
    void SetRightClickSound(const QV_Util::String& fileName) override;

    // Places choice n, making it from the group's images first when the
    // entry is empty (the choice list grows as needed).
    void SetChoiceRect(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetChoiceRect(int32_t index, const Rect& rect);
    // Null past the end or for an empty entry.
    Switch* GetChoice(int32_t index) const;

private:
    template <class Fn>
    void ForEachChoice(Fn fn);

    std::vector<SwitchRef> choices_;
};

}  // namespace QV_UI
