#include "client/peripherals/PeripheralsWindows.h"

void registerPeripheralsWindows() {}
