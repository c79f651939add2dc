// The global hot keys read after each poll of the input device.
#include "shell/hot_keys.h"

#include "battle/options.h"
#include "battleui/orders_menu.h"
#include "environment/display_gamma.h"
#include "environment/static_models.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "view/camera.h"
#include "view/input_controller.h"

namespace {

namespace key = input::key;

// Turns the polled key table into actions: brightness on whatever screen is up, the other keys
// only in battle. Typing in the chat blocks new actions, though letting go of Space is still
// noticed.
constexpr float kBrightnessPerSecond = 0.13f;
constexpr float kOrdersMenuKeyGap = 0.5f;  // seconds between Shift+J presses that count

// The high bit of a key's byte marks it as down, so 0x80 counts as held and 0x01 does not.
bool Held(const uint8_t* keys, uint8_t code) { return (keys[code] & 0x80) != 0; }

float Brightness() {
    return TheInputHooks.displayBrightness ? TheInputHooks.displayBrightness() : DisplayBrightness();
}

void SetGamma(float brightness) {
    if (TheInputHooks.setDisplayGamma) TheInputHooks.setDisplayGamma(brightness);
    else SetDisplayGamma(brightness);
}

}  // namespace

bool GameInput::MouseLooks() const { return CameraTakesInput(); }

void GameInput::HandleHotKeys(float seconds) {
    bool mayAct = !ChatTyping();
    if (mayAct) {
        if (Held(keyState, key::Minus) || Held(keyState, key::Subtract))
            SetGamma(Brightness() - kBrightnessPerSecond * seconds);
        if (Held(keyState, key::Equals) || Held(keyState, key::Add))
            SetGamma(Brightness() + kBrightnessPerSecond * seconds);
    }
    if (CurrentScreenId != InBattleScreenId) return;
    if (PressedNow(key::Space, mayAct)) SpaceHeldFlag = 1;
    // Not tied to mayAct: otherwise a release while typing would leave the flag set.
    if (!Held(keyState, key::Space)) SpaceHeldFlag = 0;
    if (PressedNow(key::L, mayAct)) {
        // Squared distances: 75 and 10 units.
        NearTreeClipDistanceSq = NearTreeClipDistanceSq == 5625.0f ? 100.0f : 5625.0f;
    }
    // Starts at 1, so the first press counts at once. It advances only in battle, and a counted
    // press restarts it even if no menu opens.
    sinceOrdersMenuKey_ += seconds;
    if (PressedNow(key::J, mayAct) && ShiftHeld() && sinceOrdersMenuKey_ >= kOrdersMenuKeyGap) {
        sinceOrdersMenuKey_ = 0;
        // The stack takes a window twice if asked; the menu must be there once.
        OrdersMenu& menu = OrdersMenu::Get();
        if (TheOptions && TheOptions->orders_menu && !menu.IsOnStack() && TheInterfaceController)
            TheInterfaceController->PushWindow(&menu, 0);
    }
}
