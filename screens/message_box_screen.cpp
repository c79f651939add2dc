// The modal message window: what it shows, and the lost-session callback.
#include "screens/message_box_screen.h"

#include "ai/player_manager.h"
#include "battleui/in_game_screen.h"
#include "screens/current_screen.h"
#include "win/debug.h"

namespace {
struct Shown {
    bool open = false;
    std::string text;
    int mode = 0;
    MessageBoxCallback onOk = nullptr;
    MessageBoxCallback onCancel = nullptr;
};
Shown g_box;
}  // namespace

void MessageBoxScreen::Show(const char* text, int mode, MessageBoxCallback onOk, MessageBoxCallback onCancel) {
    // stand-in: no window is drawn; the request is kept and logged.
    if (g_box.open)
        return;
    g_box = {true, text ? text : "", mode, onOk, onCancel};
    win::DebugOutput("MessageBoxScreen: " + g_box.text + "\n");
}

void MessageBoxScreen::Close() {
    // stand-in: no window is drawn; the request is forgotten.
    g_box.open = false;
}

bool MessageBoxScreen::IsOpen() { return g_box.open; }
const std::string& MessageBoxScreen::GetText() { return g_box.text; }
int MessageBoxScreen::GetMode() { return g_box.mode; }
MessageBoxCallback MessageBoxScreen::GetOnOk() { return g_box.onOk; }
MessageBoxCallback MessageBoxScreen::GetOnCancel() { return g_box.onCancel; }

void HandleLostSession() {
    // stand-in: only the in-battle screen has a lost-session state yet.
    if (CurrentScreenId == 13) InGameScreen::OnConnectionLost();
    QAI::CPlayerManager::SetupSinglePlayer();
}
