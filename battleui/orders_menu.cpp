// The orders menu.
#include "battleui/orders_menu.h"

#include "battle/options.h"
#include "battleui/chat_panel.h"
#include "battleui/order_plotting.h"
#include "core/bitmap.h"
#include "network/net_manager.h"
#include "services/audio.h"
#include "services/debug_switches.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "ui/interface_controller.h"

namespace {

// The background's rectangle is also the area over which HandleInput claims the cursor. The hit
// rectangles of all the buttons lie inside it.
constexpr QV_UI::Rect kMenu = {50, 50, 115, 191};
constexpr int kDeploymentPhase = 3;
constexpr uint8_t kEscape = 1;
// The order keys Z, X, C, V, B, N, M, comma and period are key codes 44-52.
constexpr uint8_t kFirstOrderKey = 44;
constexpr const char* kClick = "ClickF.wav";

// A row's index doubles as the gadget index in the window: Open, RefreshButtons and HandleInput
// all pair kButtons[i] with gadget i.
struct MenuButton {
    int32_t kind;
    const char* name;  // "OrdersMenu\\OM_" + name + "_1.bmp" and "_No.bmp"
    bool greyed;       // has a "_No" picture
    QV_UI::Rect rect, hit;
};
// Each hit rectangle ends one pixel row above the next one's top, as with Assault at 66 and March
// at 67, so a point falls to one button even when both edges count as inside.
const MenuButton kButtons[OrdersMenu::ButtonCount] = {
    {PlotAssault, "Assault", true, {50, 52, 111, 67}, {50, 50, 115, 66}},
    {PlotMarch, "March", true, {50, 67, 111, 82}, {50, 67, 115, 81}},
    {PlotCaution, "Caution", true, {50, 82, 111, 97}, {50, 82, 115, 96}},
    {PlotDefend, "Defend", false, {50, 97, 111, 112}, {50, 97, 115, 111}},
    {PlotAmbush, "Ambush", false, {50, 112, 111, 127}, {50, 112, 115, 126}},
    {PlotHide, "Hide", false, {50, 127, 111, 142}, {50, 127, 115, 141}},
    {PlotSmoke, "Smoke", true, {50, 142, 111, 157}, {50, 142, 115, 156}},
    {PlotFire, "Fire", true, {50, 157, 111, 172}, {50, 157, 115, 171}},
    {PlotDeploy, "deploy", true, {50, 172, 111, 188}, {50, 172, 111, 188}},
};
// The kinds of the order keys in key-code order.
constexpr int32_t kKindOfKey[OrdersMenu::ButtonCount] = {PlotAssault, PlotMarch, PlotCaution, PlotDefend, PlotAmbush,
                                                         PlotHide,    PlotSmoke, PlotFire,    PlotDeploy};

bool Deployment() { return TheNetManager && TheNetManager->GetPhase() == kDeploymentPhase; }

// Whether the group may take an order of the kind now. A deploy plot begun
// in battle would build a phase-3 move the battle phase never runs.
bool KindAllowed(int32_t kind, const full_group* group) {
    // Without a group the move, smoke and fire kinds are refused. Deploy depends on the phase
    // alone, and the default kinds pass even with a null group.
    switch (kind) {
        case PlotAssault:
        case PlotMarch:
        case PlotCaution: return group && group->may_move;
        case PlotSmoke: return group && group->may_smoke;
        case PlotFire: return group && group->may_attack;
        case PlotDeploy: return Deployment();
        default: return true;
    }
}

// No input object or no keyboard counts as no key pressed.
bool WasPressed(uint8_t key) {
    KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr;
    return keys && keys->WasPressed(key);
}

// Both edges count as inside, so (115, 191) still belongs to kMenu.
bool Inside(const QV_UI::Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void Plot(int32_t kind, soldier* unit) {
    // A plot already running goes on as a chain: the menu does not cancel it.
    if (OrderPlottingController* plotter = TheOrderPlottingController) plotter->BeginPlot(kind, unit);
}

}  // namespace

OrdersMenu::OrdersMenu() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

OrdersMenu& OrdersMenu::Get() {
    static OrdersMenu menu;
    return menu;
}

// An index outside the table gives PlotNone instead of reading past it.
int32_t OrdersMenu::KindOfButton(int32_t button) {
    return button >= 0 && button < ButtonCount ? kButtons[button].kind : PlotNone;
}

void OrdersMenu::Open() {
    // The guard keeps a second push from allocating the background and the nine buttons again.
    if (IsOpen()) return;
    GameWindowClass::Open();
    QV_Util::Bitmap* background = QV_UI::LoadBitmap("OrdersMenu\\OrdersMenu.bmp", 0);
    if (background) QV_UI::PlaceBitmap(*background, kMenu);
    SetBitmap(0, background);
    for (int32_t i = 0; i < ButtonCount; ++i) {
        const MenuButton& b = kButtons[i];
        auto* button = new QV_UI::Button;
        button->SetRect(b.rect);
        button->SetHitRect(b.hit);
        // Image 0 stays empty: the background shows the resting face.
        const QV_Util::String lit = QV_Util::String("OrdersMenu\\OM_") + b.name + "_1.bmp";
        // Images 1 and 2 share the lit picture. Image 3 is set only for rows with a greyed
        // picture; the three other kinds are the ones KindAllowed never refuses.
        button->SetImage(1, lit, 0);
        button->SetImage(2, lit, 0);
        if (b.greyed) button->SetImage(3, QV_Util::String("OrdersMenu\\OM_") + b.name + "_No.bmp", 0);
        button->SetClickSound(kClick);
        SetGadget(button, i);
    }
    RefreshButtons();
    SetOpen(true);
}

void OrdersMenu::Close() {
    if (IsOpen()) GameWindowClass::Close();
}

void OrdersMenu::RefreshButtons() {
    const full_group* group = TheSelection.GetPrimaryGroup();
    // With no primary group the buttons keep the state they had last.
    if (!group) return;
    for (int32_t i = 0; i < ButtonCount; ++i) {
        QV_UI::Gadget* button = GetGadget(i);
        if (!button) continue;
        if (KindAllowed(kButtons[i].kind, group))
            button->Enable();
        else
            button->Disable();
    }
}

void OrdersMenu::Update(float seconds) {
    GameWindowClass::Update(seconds);
    // While a close is pending the buttons are left as they are.
    if (!IsCloseRequested()) RefreshButtons();
}

void OrdersMenu::Reset() {
    GameWindowClass::Reset();
    RefreshButtons();
    for (int32_t i = 0; i < ButtonCount; ++i)
        if (QV_UI::Gadget* button = GetGadget(i)) button->ResetMouseState();
}

// Keys are tried in key-code order and the first one both pressed and allowed wins. If X and V are
// pressed while the group may not move, March is passed over and Defend is returned.
int32_t OrdersMenu::PressedOrderKey() const {
    const full_group* group = TheSelection.GetPrimaryGroup();
    for (int32_t i = 0; i < ButtonCount; ++i)
        if (WasPressed(uint8_t(kFirstOrderKey + i)) && KindAllowed(kKindOfKey[i], group)) return kKindOfKey[i];
    return PlotNone;
}

bool OrdersMenu::HandleInput(float seconds) {
    const DirectInputClass* in = TheDirectInput;
    // Taken before the base class runs, this becomes the return value on the passes where no key
    // is consumed, so the cursor over the menu claims the input.
    const bool inMenu = in && Inside(kMenu, in->cursorX, in->cursorY);
    GameWindowClass::HandleInput(seconds);
    // Mouse button 1 closes the menu wherever the cursor is and even while paused. Returning here
    // skips this pass's keys and button clicks.
    if (in && in->IsMouseButtonDown(1)) {
        RequestClose();
        return true;
    }
    const bool paused = TheNetManager && TheNetManager->IsPaused();
    // A pause blocks orders unless the options allow updates while paused. With no net manager the
    // battle counts as not paused.
    const bool allowed = (TheOptions && TheOptions->update_while_paused) || !paused;
    soldier* unit = TheSelection.GetSelectedSoldier();
    // Plot needs a selected soldier, so without one neither keys nor buttons are read, and Escape
    // does not close the menu either.
    if (!allowed || !unit) return inMenu;
    bool consumed = false;
    // Letters typed into the chat are no order keys.
    if (!ConsoleVisible && !ChatPanel::IsTyping()) {
        if (WasPressed(kEscape)) {
            RequestClose();
            consumed = true;
        } else if (const int32_t kind = PressedOrderKey()) {
            play_sound_2d(kClick);
            Plot(kind, unit);
            RequestClose();
            consumed = true;
        }
    }
    // Buttons are read even while the console or chat is in use, because only the keys clash with
    // typing. The click sound was given to the button in Open, so none is played here.
    for (int32_t i = 0; i < ButtonCount; ++i) {
        QV_UI::Gadget* button = GetGadget(i);
        if (!button || !button->WasLeftClicked()) continue;
        Plot(kButtons[i].kind, unit);
        RequestClose();
    }
    return consumed || inMenu;
}

void OrdersMenu::ToggleEnabled() {
    if (!TheOptions) return;
    TheOptions->orders_menu = TheOptions->orders_menu ? 0 : 1;
    OrdersMenu& menu = Get();
    // A menu that is not on the stack has nothing to close; the flag alone is changed then.
    if (!TheOptions->orders_menu && menu.IsOnStack()) menu.RequestClose();
}
