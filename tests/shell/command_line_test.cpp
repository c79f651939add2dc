/*
 * Checks how the program's arguments choose the first screen and preset a multiplayer lobby.
 * ParseCommandLine turns the argument list into a screen, a player name and an address, which the
 * first test compares row by row. ApplyCommandLine then puts such a choice into static state, and
 * the second test reads it back through ChosenFirstScreen and the host and join screens.
 */
#include <gtest/gtest.h>

#include "screens/lobby.h"
#include "shell/command_line.h"

namespace {

// The name and address are what the parse should give, not what was typed: a host row wants the
// loopback address, and a client row without an address wants an empty one.
struct Case {
    std::vector<std::string> args;
    FirstScreenChoice screen;
    std::string name, address;
};

TEST(CommandLine, ChoosesTheFirstScreenFromTheArgumentsOnly) {
    // The text after the last "-" is the name. A client's address needs a "-" of its own before
    // that, so a single "-" word is read as the name.
    const Case cases[] = {
        {{"/opt/qova/qova"}, FirstScreenChoice::MainMenu, "", ""},
        {{"/opt/qova/qova", "-window"}, FirstScreenChoice::MainMenu, "", ""},
        // The program's own path never counts.
        {{"/home/ghost/qova"}, FirstScreenChoice::MainMenu, "", ""},
        {{"/srv/clients/qova"}, FirstScreenChoice::MainMenu, "", ""},
        {{"qova", "host", "-Ann"}, FirstScreenChoice::HostLobby, "Ann", "127.0.0.1"},
        {{"qova", "host"}, FirstScreenChoice::HostLobby, "", "127.0.0.1"},
        {{"qova", "client", "-192.168.1.5", "-Ann"}, FirstScreenChoice::JoinLobby, "Ann", "192.168.1.5"},
        {{"qova", "client"}, FirstScreenChoice::JoinLobby, "", ""},
        {{"qova", "client", "-Ann"}, FirstScreenChoice::JoinLobby, "Ann", ""},
        // Without blanks too: the character before a "-" is kept unless it
        // is the blank that parts the words.
        {{"qova", "host-anna"}, FirstScreenChoice::HostLobby, "anna", "127.0.0.1"},
        {{"qova", "client-127.0.0.1-ben"}, FirstScreenChoice::JoinLobby, "ben", "127.0.0.1"},
        {{"qova", "client-10.0.0.25-Ann"}, FirstScreenChoice::JoinLobby, "Ann", "10.0.0.25"},
        {{"qova", "client", "-10.0.0.25-Ann"}, FirstScreenChoice::JoinLobby, "Ann", "10.0.0.25"},
        // "host" anywhere wins, also inside another word.
        {{"qova", "client", "-ghost"}, FirstScreenChoice::HostLobby, "ghost", "127.0.0.1"},
        {{"qova", "-x", "localhost-Bob"}, FirstScreenChoice::HostLobby, "Bob", "127.0.0.1"},
        // Over-long name and address are cut to 31 and 15 characters.
        {{"qova", "host", "-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}, FirstScreenChoice::HostLobby,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "127.0.0.1"},
        {{"qova", "client", "-1111.2222.3333.4444.5555", "-Ann"}, FirstScreenChoice::JoinLobby, "Ann",
         "1111.2222.3333."},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        // Names the row by its arguments, since all rows fail at the same lines.
        SCOPED_TRACE(label);
        CommandLineChoice choice = ParseCommandLine(c.args);
        EXPECT_EQ(choice.screen, c.screen);
        EXPECT_EQ(choice.playerName, c.name);
        EXPECT_EQ(choice.address, c.address);
    }
}

TEST(CommandLine, ArmsTheChosenLobby) {
    ApplyCommandLine(ParseCommandLine({"qova", "client", "-10.0.0.2", "-Name"}));
    EXPECT_EQ(ChosenFirstScreen(), FirstScreenChoice::JoinLobby);
    EXPECT_TRUE(MPJoinScreen::AutoJoinArmed());
    EXPECT_EQ(MPJoinScreen::AutoPlayerName(), "Name");
    EXPECT_EQ(MPJoinScreen::AutoAddress(), "10.0.0.2");

    // The second choice replaces the first in the same static state, so the chosen screen must
    // change from join to host.
    ApplyCommandLine(ParseCommandLine({"qova", "host", "-Ann"}));
    EXPECT_EQ(ChosenFirstScreen(), FirstScreenChoice::HostLobby);
    EXPECT_TRUE(MPHostScreen::AutoHostArmed());
    EXPECT_EQ(MPHostScreen::AutoPlayerName(), "Ann");
    EXPECT_EQ(MPHostScreen::AutoAddress(), "127.0.0.1");
}

}  // namespace
