#pragma once
// Runs the game inside the test process on a scripted battle of the test
// data, as display tests that reach into the running battle need: fake
// input devices, a 1024 x 768 window, the pump called on every pass; the
// frame drawn after tick shotTick is saved to file and the run ends one
// tick later. The game opens the battle in deployment under its in-battle
// screen; with a start turn the script's copy starts itself then (the
// battle's turns count again from there). QovaMain's result.
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "battleui/chat_panel.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/jump_map_screen.h"
#include "battleui/orders_menu.h"
#include "input/input.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "tests/shell/game_run.h"
#include "ui/interface_controller.h"

inline int RunBattleInProcess(const std::string& script, const char* view, int shotTick, const std::string& file,
                              void (*pump)(), int startTurn = -1) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    const std::string battle = startTurn >= 0 ? ScriptStartingAt(script, startTurn)
                                              : std::string(source ? source : ".") + "/tests/data/battles/" + script;
    input::test::UseFakeDevices(true, true, false);
    input::test::SetWindowRect({0, 0, 1024, 768});
    setenv("QOVA_INSTALL_PATH", game ? game : ".", 1);
    setenv("QOVA_BATTLE", battle.c_str(), 1);
    setenv("QOVA_VIEW", view, 1);
    setenv("QOVA_SCREENSHOT", (std::to_string(shotTick) + ":" + file).c_str(), 1);
    setenv("QOVA_QUIT_AFTER_TICKS", std::to_string(shotTick + 1).c_str(), 1);
    SetMessagePumpForTest(pump);
    const int result = QovaMain({"qova"});
    SetMessagePumpForTest(nullptr);
    for (const char* name : {"QOVA_INSTALL_PATH", "QOVA_BATTLE", "QOVA_VIEW", "QOVA_SCREENSHOT", "QOVA_QUIT_AFTER_TICKS"})
        unsetenv(name);
    input::test::UseRealDevices();
    return result;
}

// The field bare for a look at the battle: the in-battle screen's panels and
// popups are taken off the stack once its first update has pushed them.
inline void ClearTheField() {
    if (!TheInterfaceController || !InGameScreen::Get().IsOnStack()) return;
    for (GameWindowClass* window :
         std::initializer_list<GameWindowClass*>{&InGameBriefingScreen::Get(), &InGamePanel::Get(), &ChatPanel::Get(),
                                                 &GameMessagePanel::Get(), &JumpMapScreen::Get(), &OrdersMenu::Get()})
        if (window->IsOnStack()) TheInterfaceController->RemoveWindow(window);
}
