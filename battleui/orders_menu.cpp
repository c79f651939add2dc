// The orders menu.
#include "battleui/orders_menu.h"

#include "battle/options.h"

OrdersMenu::OrdersMenu() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

OrdersMenu& OrdersMenu::Get() {
    static OrdersMenu menu;
    return menu;
}

void OrdersMenu::Open() {
    // stand-in: the menu is not built; its window draws nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

void OrdersMenu::ToggleEnabled() {
    // stand-in: the menu is not built; only the options' flag flips.
    if (TheOptions) TheOptions->orders_menu = TheOptions->orders_menu ? 0 : 1;
}
