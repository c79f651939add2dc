// The main menu.
#include "screens/main_menu_screen.h"

MainMenuScreen::MainMenuScreen() : MenuScreen("MainMenuScreen", NoScreenId, false) {}

MainMenuScreen& MainMenuScreen::Get() {
    static MainMenuScreen screen;
    return screen;
}

void MainMenuScreen::Build() {
    // stand-in: the main menu is not built; its window shows nothing.
}
