#pragma once
// The battle applies an order whose frame executes: one handler per kind,
// each required, so a kind cannot go unhandled.
#include <cstdint>

struct order_record;

// The order's success byte. Nothing happens without a running battle or
// once it has stopped (0). Orders for groups go to the order dispatcher
// (simulation/order_dispatch.h) when they reach their groups, else 0. A
// support order before the start succeeds without effect (1); after it,
// kinds 0-2 go to the battle's support requests (battle/support_fire.h) and
// any other kind fails.
uint8_t execute_battle_order(const order_record& order);
