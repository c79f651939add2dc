// Command-line parsing into the first screen and the lobby's auto start.
#include "shell/command_line.h"

#include "screens/lobby.h"
#include "screens/main_menu_screen.h"
#include "screens/video_screen.h"

namespace {

FirstScreenChoice g_first_screen = FirstScreenChoice::MainMenu;

// The text after the last "-" of line (bounded), and line cut before that
// "-" and the blank in front of it. Only a blank goes with the "-": in
// "client-10.0.0.25-Ann" the address keeps its last digit. Empty text and
// an uncut line when none.
std::string TakeAfterLastDash(std::string& line, size_t bound) {
    size_t dash = line.rfind('-');
    if (dash == std::string::npos) return {};
    std::string after = line.substr(dash + 1, bound);
    line.resize(dash > 0 && line[dash - 1] == ' ' ? dash - 1 : dash);
    return after;
}

}  // namespace

CommandLineChoice ParseCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 1; i < args.size(); ++i) {
        if (i > 1) line += ' ';
        line += args[i];
    }
    CommandLineChoice choice;
    bool host = line.find("host") != std::string::npos;
    bool client = !host && line.find("client") != std::string::npos;
    if (!host && !client) return choice;
    choice.playerName = TakeAfterLastDash(line, kCommandLineNameMax);
    if (host) {
        choice.screen = FirstScreenChoice::HostLobby;
        choice.address = "127.0.0.1";
    } else {
        choice.screen = FirstScreenChoice::JoinLobby;
        choice.address = TakeAfterLastDash(line, kCommandLineAddressMax);
    }
    return choice;
}

void ApplyCommandLine(const CommandLineChoice& choice) {
    g_first_screen = choice.screen;
    FirstScreen = &MainMenuScreen::Get();
    if (choice.screen == FirstScreenChoice::HostLobby) {
        MPHostScreen::SetAutoHost(choice.playerName.c_str(), choice.address.c_str());
        FirstScreen = &MPHostScreen::Get();
    } else if (choice.screen == FirstScreenChoice::JoinLobby) {
        MPJoinScreen::SetAutoJoin(choice.playerName.c_str(), choice.address.c_str());
        FirstScreen = &MPJoinScreen::Get();
    }
}

FirstScreenChoice ChosenFirstScreen() { return g_first_screen; }
