#include "simulation/net_turns.h"

net_turn_readers NetTurns;

int64_t net_current_turn() { return NetTurns.current_turn ? NetTurns.current_turn() : 0; }

int64_t net_next_frame_turn() { return NetTurns.next_frame_turn ? NetTurns.next_frame_turn() : 0; }
