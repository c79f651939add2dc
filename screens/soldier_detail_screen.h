#pragma once
// The soldier detail page, opened from the debriefing.
#include "ui/game_window.h"

class SoldierDetailScreen : public GameWindowClass {
public:
    static SoldierDetailScreen& Get();
    void Open() override;

private:
    SoldierDetailScreen();
};
