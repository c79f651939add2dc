#pragma once
// The net manager's turn counters as the simulation reads them. The network
// lies above this folder, so it installs its readers here when its manager
// is made; until then (and in tests that set no fakes) both read 0.
#include <cstdint>

struct net_turn_readers {
    int64_t (*current_turn)() = nullptr;
    int64_t (*next_frame_turn)() = nullptr;
};
extern net_turn_readers NetTurns;

int64_t net_current_turn();
int64_t net_next_frame_turn();
