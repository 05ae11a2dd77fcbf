#pragma once

namespace zd::server {

class Dispatcher;

// The parts of the checkout area, each registered by its own file.
// The member prices of the line entry.
void registerCheckoutPriceMethods(Dispatcher& dispatcher);
// Bill save, suspend and void.
void registerConsumptionMethods(Dispatcher& dispatcher);
// The log of scan-to-pay attempts and their link to the journal.
void registerPayAttemptMethods(Dispatcher& dispatcher);

} // namespace zd::server
