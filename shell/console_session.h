#pragma once
// The debug console's session commands, "opentcpip", "closeconnection" and
// "createsession": each does its work and returns the text the console
// prints. The console's command table calls them (their arguments are
// ignored).
#include <string>

std::string ConsoleOpenTcpIp();
std::string ConsoleCloseConnection();
std::string ConsoleCreateSession();
