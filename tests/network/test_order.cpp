// The lock-step tests' order event.
#include "network/test_order.h"

namespace net_test {

QV_DEFINE_FACTORY_CLASS(TestOrder, "LockstepTestOrder", QV_Net::Event)

}  // namespace net_test
