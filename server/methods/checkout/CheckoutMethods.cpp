/*
 * Registers the checkout area by passing the dispatcher to each part's own registration function.
 */
#include "server/methods/checkout/CheckoutMethods.h"

#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerCheckoutMethods(Dispatcher& d)
{
    registerCheckoutPriceMethods(d);
    registerConsumptionMethods(d);
    registerPayAttemptMethods(d);
}

} // namespace zd::server
