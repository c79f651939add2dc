// The debug console's session commands.
#include "shell/console_session.h"

#include "network/dplay/directplay.h"
#include "network/net_manager.h"

// Opens, closes and hosts a network game for the console, testing first whether a connection is up
// and returning the text to print.
std::string ConsoleOpenTcpIp() {
    if (dp_is_network_game())
        return "A connection was already open. Try closeconnection.\n";
    return dp_startup() ? "TCPIP connection open.\n" : "Failed to open TCPIP connection.\n";
}

std::string ConsoleCloseConnection() {
    if (!dp_is_network_game())
        return "There was no open connection.\n";
    // dp_shutdown is called directly only when no manager exists to disconnect.
    if (TheNetManager)
        TheNetManager->Disconnect("closed from the console");
    else
        dp_shutdown();
    return "Connection closed.\n";
}

std::string ConsoleCreateSession() {
    if (!dp_is_network_game())
        return "There is no open connection. Try opentcpip or openipx.\n";
    // A missing manager gives the same failure text as a failed HostSession.
    return TheNetManager && TheNetManager->HostSession() ? "Session created.\n" : "Failed to create session.\n";
}
