#include "client/masterdata/MasterdataWindows.h"

void registerMasterdataWindows() {}
