// The scenario editor's screen.
#include "editor/editor_screen.h"

EditorScreen::EditorScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowModal); }

EditorScreen& EditorScreen::Get() {
    static EditorScreen screen;
    return screen;
}

void EditorScreen::Open() {
    // stand-in: the scenario editor is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}
