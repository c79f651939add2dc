// The task-force selection.
#include "screens/task_force_screen.h"

TaskForceScreen::TaskForceScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor); }

TaskForceScreen& TaskForceScreen::Get() {
    static TaskForceScreen screen;
    return screen;
}

void TaskForceScreen::Open() {
    // stand-in: the task-force selection is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}
