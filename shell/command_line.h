#pragma once
// The command line picks the first screen: "host" opens the host lobby as
// the player named after the last "-"; "client" opens the join lobby with
// the host address after the "-" before that.
#include <string>
#include <string_view>
#include <vector>

enum class FirstScreen { MainMenu, HostLobby, JoinLobby };

struct CommandLineChoice {
    FirstScreen screen = FirstScreen::MainMenu;
    std::string playerName;   // at most 31 characters
    std::string address;      // at most 15 characters
};

constexpr size_t kCommandLineNameMax = 31;
constexpr size_t kCommandLineAddressMax = 15;

// Reads the arguments only, never the program's own path, so a folder
// named "...host..." opens no session.
CommandLineChoice ParseCommandLine(const std::vector<std::string>& args);
// Arms the lobby the choice names and remembers the first screen.
void ApplyCommandLine(const CommandLineChoice& choice);
FirstScreen ChosenFirstScreen();
