#pragma once
// The orders menu of the in-battle window stack.
#include "ui/game_window.h"

class OrdersMenu : public GameWindowClass {
public:
    static OrdersMenu& Get();
    void Open() override;
    // Whether the menu opens after each selection: on when off, off when on.
    static void ToggleEnabled();

private:
    OrdersMenu();
};
