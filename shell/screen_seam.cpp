// The screens' seam in the game.
#include "shell/screen_seam.h"

#include "editor/editor_screen.h"
#include "screens/debriefing_screen.h"
#include "shell/app_settings.h"
#include "shell/console_commands.h"

// Answers the screens' calls: two screens by address, the console lines by forwarding, the main
// loop's end by a flag.
GameScreenSeam TheGameScreenSeam;

GameWindowClass* GameScreenSeam::DebriefingScreen() { return &::DebriefingScreen::Get(); }
GameWindowClass* GameScreenSeam::EditorScreen() { return &::EditorScreen::Get(); }
// Without the leading :: this would call itself.
void GameScreenSeam::RunBattleConsoleLines() { ::RunBattleConsoleLines(); }
void GameScreenSeam::EndMainLoop() { AppSettings.quit = 1; }
