// Small helpers the in-battle windows share.
#include "battleui/in_game_windows.h"

#include "ui/interface_controller.h"

// The window itself says whether it is stacked, so no flag is kept; without an interface
// controller nothing happens.
void ToggleOnWindowStack(GameWindowClass& window) {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!stack) return;
    if (window.IsOnStack())
        stack->RemoveWindow(&window);
    else
        stack->PushWindow(&window, 0);
}
