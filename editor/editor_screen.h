#pragma once
// The scenario editor's screen.
#include "ui/game_window.h"

class EditorScreen : public GameWindowClass {
public:
    static EditorScreen& Get();
    void Open() override;

private:
    EditorScreen();
};
