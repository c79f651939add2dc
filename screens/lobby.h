#pragma once
// The multiplayer lobbies as the shell arms them from the command line.
#include <string>

class MPHostScreen {
public:
    // Stores the player name and address and arms an automatic host start.
    static void SetAutoHost(const char* playerName, const char* address);
    static bool AutoHostArmed();
    static std::string AutoPlayerName();
    static std::string AutoAddress();
};

class MPJoinScreen {
public:
    // Stores the player name and host address and arms an automatic join.
    static void SetAutoJoin(const char* playerName, const char* hostAddress);
    static bool AutoJoinArmed();
    static std::string AutoPlayerName();
    static std::string AutoAddress();
};
