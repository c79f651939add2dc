#pragma once
// The task-force selection, between the strategic map and the battle.
#include "ui/game_window.h"

class TaskForceScreen : public GameWindowClass {
public:
    static TaskForceScreen& Get();
    void Open() override;

private:
    TaskForceScreen();
};
