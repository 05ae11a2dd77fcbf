#include "client/checkout/CheckoutWindows.h"

void registerCheckoutWindows() {}
