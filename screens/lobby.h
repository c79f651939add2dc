#pragma once
// The multiplayer host and join lobbies, and their automatic start armed
// from the command line.
#include <string>

#include "screens/menu_screen.h"

class MPHostScreen : public MenuScreen {
public:
    static MPHostScreen& Get();

    // Stores the player name and address and arms an automatic host start.
    static void SetAutoHost(const char* playerName, const char* address);
    static bool AutoHostArmed();
    static std::string AutoPlayerName();
    static std::string AutoAddress();

protected:
    void Build() override;

private:
    MPHostScreen();
};

class MPJoinScreen : public MenuScreen {
public:
    static MPJoinScreen& Get();

    // Stores the player name and host address and arms an automatic join.
    static void SetAutoJoin(const char* playerName, const char* hostAddress);
    static bool AutoJoinArmed();
    static std::string AutoPlayerName();
    static std::string AutoAddress();

protected:
    void Build() override;

private:
    MPJoinScreen();
};
