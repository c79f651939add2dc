#pragma once
// The orders menu: a column of nine order buttons at the left of the
// battlefield, (50, 50) to (115, 191). A button, or its kind's key, begins
// a plot of that kind for the selected soldier and closes the menu. It is
// shown only while the options' orders-menu flag is on: the HUD panel
// pushes it on a selection, the shell on Shift+J, and the O key
// (ToggleEnabled) flips the flag. It keeps its gadgets between pushes.
#include <cstdint>

#include "ui/game_window.h"

class OrdersMenu : public GameWindowClass {
public:
    static constexpr int ButtonCount = 9;

    static OrdersMenu& Get();
    // Builds the background and the buttons once.
    void Open() override;
    bool HandleInput(float seconds) override;
    // Refreshes the button states unless a close is pending.
    void Update(float seconds) override;
    // Refreshes the button states and clears every button's pressed state.
    void Reset() override;
    void Close() override;
    // Whether the menu opens after each selection: on when off, off when
    // on; turning it off closes the menu, turning it on pushes nothing.
    static void ToggleEnabled();

    // The order kind of button n (0-8).
    static int32_t KindOfButton(int32_t button);

private:
    OrdersMenu();
    // Buttons 0-2 by the primary group's move flag, 6 by its smoke flag,
    // 7 by its fire flag, 8 by the deployment phase; 3-5 stay enabled.
    void RefreshButtons();
    // The order key of this pass whose gate holds (kind), or 0.
    int32_t PressedOrderKey() const;
};
