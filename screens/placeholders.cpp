// Least screens the shell needs: the lobbies only store their automatic start; no screen is shown (id 0).
#include "screens/lobby.h"

namespace {
struct AutoStart {
    bool armed = false;
    std::string name, address;
};
AutoStart g_host, g_join;
}  // namespace

int CurrentScreenId = 0;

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
