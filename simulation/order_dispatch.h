#pragma once
// The order dispatcher: what an order does to the groups it names when its
// frame executes. It writes order records into the selected groups, their
// teams and their active units (full_group::apply_move_order and its
// kin); the battle calls the one for the order's kind.
#include <cstdint>

struct order_record;

// Whether an order for groups may reach them: a battle runs and has not
// stopped, the primary group is one of its groups and, in a two-player
// game, belongs to the order's sender (both machines refuse alike an order
// for a group its sender does not own).
bool order_reaches_groups(const order_record& order);

// Whether a two-player session is up, and the turn, as the battle's
// lock-step steps answer.
bool order_network_game();
// The low 32 bits of the current turn: the value of every order the
// simulation makes for itself.
int32_t order_current_turn();
