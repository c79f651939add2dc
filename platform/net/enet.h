#pragma once
// The one way in for ENet. Only the UDP transport includes this.
#include <enet/enet.h>

#if ENET_VERSION < ENET_VERSION_CREATE(1, 3, 13)
#error "ENet 1.3.13 or later is needed: the send-complete notice reads the packet's sent flag"
#endif
