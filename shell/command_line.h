#pragma once
// The command line picks the first screen: "host" opens the host lobby as
// the player named after the last "-"; "client" opens the join lobby with
// the host address after the "-" before that.
#include <string>
#include <string_view>
#include <vector>

enum class FirstScreenChoice { MainMenu, HostLobby, JoinLobby };

struct CommandLineChoice {
    FirstScreenChoice screen = FirstScreenChoice::MainMenu;
    std::string playerName;   // at most 31 characters
    std::string address;      // at most 15 characters
};

constexpr size_t kCommandLineNameMax = 31;
constexpr size_t kCommandLineAddressMax = 15;

// Reads the arguments only, never the program's own path, so a folder
// named "...host..." opens no session.
CommandLineChoice ParseCommandLine(const std::vector<std::string>& args);
// Arms the lobby the choice names and makes it, or the main menu, the
// screen that follows the start-up sequence (FirstScreen).
void ApplyCommandLine(const CommandLineChoice& choice);
FirstScreenChoice ChosenFirstScreen();
