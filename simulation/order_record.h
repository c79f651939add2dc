#pragma once
// A unit order as the battle takes it: who gave it, to which groups, what
// to do and where. The player's interface and the computer player make
// one; the network carries it inside an order event, and when the event's
// frame executes the battle applies it (battle/battle_orders.h).
#include <cstdint>

#include "environment/geometry.h"
#include "simulation/selection.h"

// What the order does; each kind reads its own target.
enum class order_kind : int32_t {
    move,             // to the point
    defend,           // facing the point
    attack_location,  // fire or smoke at the point
    attack_group,     // fire or smoke at the target group
    support,          // off-map support at the point; no groups
};

// What an order says: what to do, to which groups and where. An order
// event carries this much; who sent it and for which turn are in the
// event's own part.
struct order_body {
    order_kind kind = order_kind::move;
    QV_AI::SelectList selection;
    // A move's pace (0 assault, 1 march, 2 caution, 3 deploy), a defend's
    // stance (0 defend, 1 ambush, 2 hide), fire 0 or smoke 1 of an attack,
    // or the support's kind (0 artillery, 1 air, 2 naval). Any other value
    // is refused where the order is applied.
    int32_t mode = -1;
    // 1: behind the groups' present orders (a waypoint); 0: replaces them.
    uint8_t append = 0;
    int32_t target_group = -1;         // of an attack on a group
    Vec3 point = {0.0f, 0.0f, 0.0f};  // of every other kind
};

// The order as the battle applies it: what it says, who gave it and when.
struct order_record : order_body {
    int32_t player = -3;  // the sender: 0 host or single player, 1 client
    // The lock-step turn the order was stamped for; its low 32 bits go into
    // the groups' order records.
    int64_t turn = -2;
};

// The pace of a move that puts the groups down at once, before the start.
constexpr int32_t DeployPace = 3;
