// The order dispatcher.
#include "simulation/order_dispatch.h"

uint8_t apply_order_event(QV_Net::Order* event) {
    // stand-in: no order reaches the groups yet; every order does nothing.
    (void)event;
    return 0;
}
