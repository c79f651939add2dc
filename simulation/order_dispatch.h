#pragma once
// The order dispatcher: what an order event does to the groups it names
// when its frame executes. It writes order records into the selected
// groups, their teams and their active units.
#include <cstdint>

namespace QV_Net {
class Order;
}

// Applies one order event; the result is its success byte. The caller holds
// a reference on the event for the whole call; the dispatcher keeps none.
uint8_t apply_order_event(QV_Net::Order* event);
