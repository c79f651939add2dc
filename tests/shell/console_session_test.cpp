// The console's session commands over the game's net manager and the
// session layer (on the in-process loopback).
#include "shell/console_session.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ai/player_manager.h"
#include "net/net.h"
#include "network/dplay/directplay.h"
#include "network/net_manager.h"
#include "shell/game_net_seam.h"
#include "support/work_folder.h"

// Walks one connection through the session commands in order: close and create are refused with
// nothing open, the transport opens, create is still refused, then the net manager hosts and close
// ends it. After that the network, host and multiplayer flags must be down again. The loopback is
// a local object reached through a global pointer, so it is installed before Init and taken out
// after Shutdown, before it goes out of scope.
TEST(ConsoleSession, CommandsOpenHostAndCloseWithTheirTexts) {
    WorkFolder folder("console_session");
    net::Loopback loopback;
    dp_set_network_for_test(&loopback);
    QV_Net::SetGameSeam(&TheGameNetSeam);
    QV_Net::Init();

    EXPECT_EQ(ConsoleCloseConnection(), "There was no open connection.\n");
    EXPECT_EQ(ConsoleCreateSession(), "There is no open connection. Try opentcpip or openipx.\n");
    EXPECT_EQ(ConsoleOpenTcpIp(), "TCPIP connection open.\n");
    // The first log line is read only to get to the second, which names the transport.
    std::ifstream log("dp_log.txt");
    std::string first, second;
    std::getline(log, first);
    std::getline(log, second);
    EXPECT_EQ(second, "DP: found TCP/IP");
    // Started, but no session is up yet: still nothing to host on.
    EXPECT_EQ(ConsoleCreateSession(), "There is no open connection. Try opentcpip or openipx.\n");

    ASSERT_TRUE(TheNetManager->HostSession());
    EXPECT_TRUE(dp_is_network_game());
    EXPECT_EQ(ConsoleOpenTcpIp(), "A connection was already open. Try closeconnection.\n");
    QAI::CPlayerManager::SetupHost();
    EXPECT_EQ(ConsoleCloseConnection(), "Connection closed.\n");
    EXPECT_FALSE(dp_is_network_game());
    EXPECT_FALSE(dp_is_host());
    EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());

    QV_Net::Shutdown();
    QV_Net::SetGameSeam(nullptr);
    dp_set_network_for_test(nullptr);
}
