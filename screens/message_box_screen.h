#pragma once
// The one modal message window of the menus and the battle.
#include <string>

using MessageBoxCallback = void (*)();

class MessageBoxScreen {
public:
    enum Mode { NoButton = 0, OkButton = 1, CancelButton = 2 };

    // Opens the window with text; a request while one is open is ignored.
    static void Show(const char* text, int mode, MessageBoxCallback onOk, MessageBoxCallback onCancel);
    // Closes the window when it is open.
    static void Close();

    static bool IsOpen();
    static const std::string& GetText();
    static int GetMode();
    static MessageBoxCallback GetOnOk();
    static MessageBoxCallback GetOnCancel();
};

// The OK callback of the network messages: the current screen goes back to
// its lost-session state and the player manager to single play.
void HandleLostSession();
