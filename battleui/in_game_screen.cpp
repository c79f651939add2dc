// The in-battle screen.
#include "battleui/in_game_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/state_hash.h"
#include "battleui/chat_panel.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_flow.h"
#include "battleui/in_game_panel.h"
#include "battleui/jump_map_screen.h"
#include "battleui/order_plotting.h"
#include "battleui/orders_menu.h"
#include "battleui/overlay_map_screen.h"
#include "battleui/surrender_popup_screen.h"
#include "core/bitmap.h"
#include "core/font.h"
#include "core/string.h"
#include "core/util_library.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "presentation/camera_follow.h"
#include "presentation/unit_focus.h"
#include "services/audio.h"
#include "services/debug_switches.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "ui/screen_seam.h"
#include "view/camera.h"

namespace {

constexpr int kInBattleScreen = 13;
enum Key : uint8_t {
    KeyEscape = 1, KeyU = 22, KeyI = 23, KeyO = 24, KeyP = 25, KeyJ = 36,
    KeyZ = 44, KeyPeriod = 52,
};
// The order kinds of the keys Z, X, C, V, B, N, M, comma and period.
constexpr int32_t kKindOfKey[9] = {PlotAssault, PlotMarch, PlotCaution, PlotDefend, PlotAmbush,
                                   PlotHide,    PlotSmoke, PlotFire,    PlotDeploy};
constexpr int kPausedString = 26;

struct ToolbarButton {
    QV_UI::Rect rect, hit;
    const char* pressed;
};
const ToolbarButton kToolbar[4] = {
    {{0, 0, 20, 20}, {0, 0, 19, 20}, "Gizmos\\UI_Off.bmp"},
    {{20, 0, 40, 20}, {20, 0, 39, 20}, "Gizmos\\JumpMap_Off.bmp"},
    {{40, 0, 60, 20}, {40, 0, 59, 20}, "Gizmos\\Messaging_Off.bmp"},
    {{60, 0, 80, 20}, {60, 0, 79, 20}, "Gizmos\\Toolbar_Off.bmp"},
};

bool WasPressed(uint8_t key) {
    KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr;
    return keys && keys->WasPressed(key);
}

bool OverlayMapOn() { return TheOptions && TheOptions->overlay_map_shown; }

void CancelRunningPlot() {
    OrderPlottingController* plotter = TheOrderPlottingController;
    if (plotter && plotter->IsPlotting()) plotter->CancelPlot();
}

// The toolbar's pictures: each button shows its own part of the strip.
QV_UI::Gadget* MakeToolbarButton(const ToolbarButton& b) {
    auto* button = new QV_UI::Button;
    button->SetRect(b.rect);
    button->SetHitRect(b.hit);
    button->SetImage(0, "InGame\\Toolbar_QOVA.bmp", 0);
    if (QV_Util::Bitmap* strip = button->GetImage(0)) {
        strip->sourceRect = QV_Util::PixelRect{b.rect.left, b.rect.top, b.rect.right, b.rect.bottom};
        strip->dirty = true;
    }
    button->SetImage(1, b.pressed, 0);
    return button;
}

void PlayAmbience() {
    stop_music();
    if (is_music_playing()) return;
    if (const char* loop = QV_Net::AmbientLoopFile(TheOptions ? TheOptions->ambience : -1)) play_music(loop);
}

const QV_Util::String& PausedText() {
    static const QV_Util::String text = QV_Util::String::LoadResource(kPausedString);
    return text;
}

// While the camera rides with a group or a man its move keys do nothing:
// the screen says so, and how to take the camera back.
constexpr int kFollowingString = 264;
const QV_Util::String& FollowingText() {
    static const QV_Util::String text = QV_Util::String::LoadResource(kFollowingString);
    return text;
}
int32_t g_traced_follow_mode = -1;
Vec3 g_traced_eye = {0, 0, 0}, g_traced_angles = {0, 0, 0};
int g_traced_panels = -1, g_traced_bars = -1;

// The trace's lines of the view: the follow mode as it changes, the eye
// each time it has gone 5 units or turned a tenth of a radian from where it
// was last told, and the panels as they come and go.
void TraceView(bool first) {
    if (first) g_traced_follow_mode = -1, g_traced_panels = -1, g_traced_bars = -1;
    if (CameraFollow.mode != g_traced_follow_mode) {
        g_traced_follow_mode = CameraFollow.mode;
        BattleSeam().Trace("camera follow mode " + std::to_string(g_traced_follow_mode));
    }
    const bool jumpMap = JumpMapScreen::Get().IsOnStack(), ordersMenu = OrdersMenu::Get().IsOnStack();
    if (int(jumpMap) + 2 * int(ordersMenu) != g_traced_panels) {
        g_traced_panels = int(jumpMap) + 2 * int(ordersMenu);
        BattleSeam().Trace(std::string("panels jump map ") + (jumpMap ? "1" : "0") + " orders menu " +
                           (ordersMenu ? "1" : "0"));
    }
    const bool hud = InGamePanel::Get().IsOnStack(), messages = GameMessagePanel::Get().IsOnStack();
    if (int(hud) + 2 * int(messages) != g_traced_bars) {
        g_traced_bars = int(hud) + 2 * int(messages);
        BattleSeam().Trace(std::string("panels hud ") + (hud ? "1" : "0") + " messages " + (messages ? "1" : "0"));
    }
    const Vec3 eye = CameraClass::GetPosition(), angles = CameraClass::GetAngles();
    // Turned a tenth of a radian either way (the yaw across its seam too).
    const float turned = std::abs(std::remainder(angles.x - g_traced_angles.x, 6.2831853f)) +
                         std::abs(std::remainder(angles.y - g_traced_angles.y, 6.2831853f));
    if (!first && Length(eye - g_traced_eye) < 5.0f && turned < 0.1f) return;
    g_traced_eye = eye;
    g_traced_angles = angles;
    char line[96];
    std::snprintf(line, sizeof line, "camera eye %.1f %.1f %.1f yaw %.2f pitch %.2f", eye.x, eye.y, eye.z, angles.x,
                  angles.y);
    BattleSeam().Trace(line);
}

}  // namespace

InGameScreen::InGameScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor); }

InGameScreen& InGameScreen::Get() {
    static InGameScreen screen;
    return screen;
}

void InGameScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    CurrentScreenId = kInBattleScreen;
    for (int i = 0; i < 4; ++i) SetGadget(MakeToolbarButton(kToolbar[i]), i);
    GetGadget(3)->Disable();
    GetGadget(3)->Hide();
    PlayAmbience();
    // The start empties the selection and switches the overlay map off
    // before the HUD panel selects its first group and sets its switch.
    InGameFlow::Start();
    for (GameWindowClass* panel :
         std::initializer_list<GameWindowClass*>{&ChatPanel::Get(), &GameMessagePanel::Get(), &InGameBriefingScreen::Get(),
                                                 &InGamePanel::Get(), &JumpMapScreen::Get(), &OverlayMapScreen::Get(),
                                                 &OrdersMenu::Get()})
        panel->Open();
    // Both maps turn to the orientation the start chose for the local side.
    JumpMapScreen::Get().ApplyOrientation();
    OverlayMapScreen::SyncOrientation();
    // Building the panels took time of its own.
    QV_Net::TakeElapsedTime();
    // Black until the start-fade event runs on both machines.
    fadeAlpha_ = 1.0f;
    SetOpen(true);
    BattleSeam().Trace("screen InGameScreen " + std::to_string(kInBattleScreen));
}

bool InGameScreen::PanelKeys() {
    if (InGameFlow::IsBattleOver()) return false;
    if (WasPressed(KeyEscape)) {
        if (TheInterfaceController) TheInterfaceController->PushWindow(&SurrenderPopUpScreen::Get(), 0);
        // Not in a two-player game: the key is this machine's alone, and
        // both must stop their battles at the same turn.
        if (!QAI::CPlayerManager::IsMultiplayer()) InGameFlow::SetDebriefingDelay(0.0f);
        CancelRunningPlot();
        return true;
    }
    QV_Net::NetManager* net = TheNetManager;
    if (WasPressed(KeyP) && net) {
        if (net->IsPaused())
            net->SendUnpauseGame();
        else
            net->SendPauseGame();
    }
    if (WasPressed(KeyI)) GameMessagePanel::Toggle();
    if (WasPressed(KeyU)) InGamePanel::Toggle();
    // Shift+J is the orders menu's key (the shell's hot keys): it leaves
    // the jump map as it is.
    const bool shift = TheDirectInput && TheDirectInput->ShiftHeld();
    if (WasPressed(KeyJ) && !shift && !OverlayMapOn()) JumpMapScreen::Toggle();
    if (WasPressed(KeyO)) OrdersMenu::ToggleEnabled();
    return false;
}

void InGameScreen::OrderKeys() {
    const bool paused = TheNetManager && TheNetManager->IsPaused();
    if (paused && !(TheOptions && TheOptions->update_while_paused)) return;
    soldier* focus = FocusedUnit;
    const full_group* group = TheSelection.GetPrimaryGroup();
    if (!focus || !group || group->status != GroupInPlay) return;
    for (int i = 0; i < 9; ++i) {
        const uint8_t key = uint8_t(KeyZ + i);
        if (!WasPressed(key)) continue;
        const int32_t kind = kKindOfKey[i];
        bool gate = true;
        if (kind <= PlotCaution) gate = group->may_move;
        if (kind == PlotSmoke) gate = group->may_smoke;
        if (kind == PlotFire) gate = group->may_attack;
        if (kind == PlotDeploy) gate = InGameFlow::IsDeployment();
        if (!gate) continue;
        play_sound_2d("ClickF.wav");
        OrderPlottingController* plotter = TheOrderPlottingController;
        if (!plotter) return;
        if (kind == PlotDeploy) {
            CancelRunningPlot();
            plotter->BeginPlot(kind, focus);
        } else if (plotter->IsPlotting()) {
            plotter->ChangeKind(kind);
        } else {
            plotter->BeginPlot(kind, focus);
        }
        return;
    }
}

bool InGameScreen::HandleInput(float seconds) {
    if (IsFading()) return true;
    const DirectInputClass* in = TheDirectInput;
    const bool inToolbar = in && in->cursorX >= 0 && in->cursorX <= 80 && in->cursorY >= 0 && in->cursorY <= 20;
    GameWindowClass::HandleInput(seconds);
    const bool keysLive = !ConsoleVisible && !ChatPanel::IsTyping();
    if (keysLive && PanelKeys()) return true;
    if (keysLive) OrderKeys();
    if (!inToolbar && !OverlayMapOn())
        return TheOrderPlottingController ? TheOrderPlottingController->Update(0) : true;
    if (GetGadget(0)->WasLeftClicked()) InGamePanel::Toggle();
    if (GetGadget(1)->WasLeftClicked()) JumpMapScreen::Toggle();
    if (GetGadget(2)->WasLeftClicked()) GameMessagePanel::Toggle();
    return inToolbar;
}

void InGameScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    InterfaceControllerClass* stack = TheInterfaceController;
    if (first && stack) {
        // The briefing popup ends on top.
        if (TheOptions && TheOptions->jump_map) stack->PushWindow(&JumpMapScreen::Get(), 0);
        for (GameWindowClass* window :
             std::initializer_list<GameWindowClass*>{&InGamePanel::Get(), &ChatPanel::Get(), &GameMessagePanel::Get(),
                                                     &InGameBriefingScreen::Get()})
            stack->PushWindow(window, 0);
    }
    GameWindowClass::Update(seconds);
    TraceView(first);
    const InGameFlow::Step step = InGameFlow::Update(seconds, first);
    const full_group* group = TheSelection.GetPrimaryGroup();
    if (group && group->status != GroupInPlay) {
        OrdersMenu& menu = OrdersMenu::Get();
        if (menu.IsOnStack()) menu.RequestClose();
        CancelRunningPlot();
    }
    if (step == InGameFlow::Step::Debriefing) {
        // What ended it, so a run's log tells a surrender from an end by
        // the rules.
        char line[80];
        std::snprintf(line, sizeof line, "battle over reason %s",
                      InGameFlow::EndReasonName(InGameFlow::GetEndReason()));
        BattleSeam().Trace(line);
        // Two machines' logs compare here: both stop their battles at this
        // turn, a fixed count of turns after the end both ran.
        std::snprintf(line, sizeof line, "battle end tick %lld hash %016llx",
                      static_cast<long long>(TheNetManager ? TheNetManager->GetCurrentTurn() : 0),
                      static_cast<unsigned long long>(battle_state_hash()));
        BattleSeam().Trace(line);
    }
    if (step == InGameFlow::Step::Debriefing && stack) {
        stack->CloseAllWindows();
        if (GameWindowClass* debriefing = Screens().DebriefingScreen()) stack->PushWindow(debriefing, 0);
    }
}

void InGameScreen::RenderCountdown() {
    QV_Util::Font2* font = DefaultFont20;
    if (!font || !TheNetManager) return;
    const int64_t remaining = InGameFlow::GetCountdownEnd() - int64_t(TheNetManager->GetGameClock());
    const int64_t seconds = (remaining / 1000) % 60;
    // The digits end above the HUD panel's top: the place leaves 10 pixels,
    // and our font's line is taller than that at this scale.
    constexpr float kScale = 0.75f, kPanelTop = 619.0f;
    const float top = std::min(609.0f, kPanelTop - font->LineHeight() * kScale);
    QV_UI::SetFontColor(*font, 255, 30, 50, 255);
    QV_UI::DrawFontText(*font, QV_Util::String(std::to_string(remaining / 60000).c_str()), 491, top, kScale, 2);
    char rest[8];
    std::snprintf(rest, sizeof rest, ":%d%d", int(seconds / 10), int(seconds % 10));
    QV_UI::DrawFontText(*font, QV_Util::String(rest), 496, top, kScale, 0);
}

void InGameScreen::Render() {
    GameWindowClass::Render();
    const bool paused = TheNetManager && TheNetManager->IsPaused();
    if (paused && !InGameBriefingScreen::Get().IsOnStack() && DefaultFont20) {
        // White over the battlefield: the panels leave the shared font black,
        // red or yellow.
        QV_UI::SetFontColor(*DefaultFont20, 255, 255, 255, 255);
        QV_UI::DrawFontText(*DefaultFont20, PausedText(), 512, 300, 1.05f, 1 | 8);
    }
    if (InGameFlow::IsCountdownRunning() && TheOptions && TheOptions->all_locations_win) RenderCountdown();
    if (CameraFollow.mode != 0 && DefaultFont20) {
        // Below the toolbar, between it and the jump map.
        QV_UI::SetFontColor(*DefaultFont20, 240, 249, 7, 255);
        QV_UI::DrawFontText(*DefaultFont20, FollowingText(), 455, 24, 0.5f, 1 | 8);
    }
    RenderFade();
}

void InGameScreen::Close() {
    if (!IsOpen()) return;
    CancelRunningPlot();
    if (TheOptions) TheOptions->overlay_map_shown = 0;
    if (WorldLoaded()) UnloadBattleWorld();
    GameWindowClass::Close();
    InGameFlow::Close();
    for (GameWindowClass* panel :
         std::initializer_list<GameWindowClass*>{&ChatPanel::Get(), &GameMessagePanel::Get(), &InGamePanel::Get(),
                                                 &InGameBriefingScreen::Get(), &JumpMapScreen::Get(),
                                                 &OverlayMapScreen::Get(), &OrdersMenu::Get()})
        panel->Close();
}

void InGameScreen::OnSurrender() { InGameFlow::OnSurrender(); }
void InGameScreen::OnStartInGameFade() { Get().StartFade(0, QV_UI::kScreenFadeSeconds); }
void InGameScreen::OnEndBattle() { InGameFlow::OnEndBattle(); }
void InGameScreen::OnPopupClosed() {}
bool InGameScreen::IsOnWindowStack() { return Get().IsOnStack(); }
