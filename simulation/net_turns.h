#pragma once
// The net manager's turn counters as the simulation reads them: the
// battle's lock-step steps answer (battlefield/battle_lock_step.h).
#include <cstdint>

int64_t net_current_turn();
int64_t net_next_frame_turn();
