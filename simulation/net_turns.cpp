/*
 * Forwards both turn counters from the lock-step object, keeping no copy.
 */
#include "simulation/net_turns.h"

#include "battlefield/battle_lock_step.h"

int64_t net_current_turn() { return LockStep().CurrentTurn(); }

int64_t net_next_frame_turn() { return LockStep().NextFrameTurn(); }
