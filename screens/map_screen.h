#pragma once
// MapScreen: the battlefield preview of the scenario selection. The
// selection has built the battle's preview (its world loaded) before it
// pushes this screen; the world shows behind a strip along the bottom with
// the local side's briefing and a back arrow. The screen holds back no
// input, so the battlefield camera works over the preview. Back tears the
// preview down and returns to the scenario selection; a lost session leads
// to the multiplayer screen (the window stack's) without a teardown, the
// world going when the screen closes and the rest at the next battle or
// selection.
#include <cstdint>

#include "screens/menu_screen.h"

class MapScreen : public MenuScreen {
public:
    enum Gadgets : int32_t { BackButton, Briefing, ScrollUp, ScrollDown };
    enum Results : int32_t { LeaveBack = 0 };

    static MapScreen& Get();

    void Close() override;

protected:
    void Build() override;
    bool OnInput() override;
    bool RenderText() override;
    GameWindowClass* NextScreen() override;

private:
    MapScreen();

    QV_UI::Font2Ref pauseFont_;
};
