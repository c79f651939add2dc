#pragma once
// The application shell's entry: the process entry, start-up of every
// singleton in a fixed order, and shutdown. The main loop between them is
// shell/main_loop.h; everything runs on the game thread.
#include <string>
#include <vector>

int QovaMain(const std::vector<std::string>& args);  // the process entry; 1 when start-up fails
bool AppCreate(const std::vector<std::string>& args);
void AppShutdown();
