// The multiplayer lobbies' automatic start, armed from the command line.
#include "screens/lobby.h"

namespace {
struct AutoStart {
    bool armed = false;
    std::string name, address;
};
AutoStart g_host, g_join;
}  // namespace

void MPHostScreen::SetAutoHost(const char* playerName, const char* address) {
    g_host = {true, playerName, address};
}
bool MPHostScreen::AutoHostArmed() { return g_host.armed; }
std::string MPHostScreen::AutoPlayerName() { return g_host.name; }
std::string MPHostScreen::AutoAddress() { return g_host.address; }

void MPJoinScreen::SetAutoJoin(const char* playerName, const char* hostAddress) {
    g_join = {true, playerName, hostAddress};
}
bool MPJoinScreen::AutoJoinArmed() { return g_join.armed; }
std::string MPJoinScreen::AutoPlayerName() { return g_join.name; }
std::string MPJoinScreen::AutoAddress() { return g_join.address; }
