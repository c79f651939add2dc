#pragma once
// The main menu.
#include "screens/menu_screen.h"

class MainMenuScreen : public MenuScreen {
public:
    static MainMenuScreen& Get();

protected:
    void Build() override;

private:
    MainMenuScreen();
};
