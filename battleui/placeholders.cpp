// Least in-battle interface the shell needs: no order plotting controller exists.
#include "battleui/order_plotting.h"

OrderPlottingController* TheOrderPlottingController = nullptr;
