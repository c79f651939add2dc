#pragma once
// MainMenuScreen: the hub of the program, after the start-up sequence and
// whenever the options, the multiplayer screen or the scenario selection
// go back. Five buttons lead to the scenario selection, the multiplayer
// screen, the editor, the options and out of the program; each button's
// picture is painted into the background, its own image shows only while
// it is pressed or under the mouse. Opening starts or stops the menu music
// by the options' music flag; the version line sits in the bottom right.
#include <string>

#include "screens/menu_screen.h"

class MainMenuScreen : public MenuScreen {
public:
    enum Choice { PlayChoice = 0, MultiplayerChoice, EditorChoice, OptionsChoice, QuitChoice, ChoiceCount };

    static MainMenuScreen& Get();
    // A box the menu shows once, at its first update (another game holds
    // the installation).
    static void SetStartWarning(const std::string& text);

protected:
    void Build() override;
    bool OnInput() override;
    bool RenderText() override;
    void UpdateScreen() override;
    GameWindowClass* NextScreen() override;
    bool LeavesAlone() const override { return true; }

private:
    MainMenuScreen();
};
