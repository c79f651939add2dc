// The multiplayer lobbies and their automatic start, armed from the
// command line.
#include "screens/lobby.h"

namespace {
struct AutoStart {
    bool armed = false;
    std::string name, address;
};
AutoStart g_host, g_join;
constexpr int32_t kHostLobbyId = 6;
constexpr int32_t kJoinLobbyId = 7;
}  // namespace

MPHostScreen::MPHostScreen() : MenuScreen("MPHostScreen", kHostLobbyId, true) {}

MPHostScreen& MPHostScreen::Get() {
    static MPHostScreen screen;
    return screen;
}

void MPHostScreen::Build() {
    // stand-in: the host lobby is not built; its window shows nothing.
}

MPJoinScreen::MPJoinScreen() : MenuScreen("MPJoinScreen", kJoinLobbyId, true) {}

MPJoinScreen& MPJoinScreen::Get() {
    static MPJoinScreen screen;
    return screen;
}

void MPJoinScreen::Build() {
    // stand-in: the join lobby is not built; its window shows nothing.
}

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
