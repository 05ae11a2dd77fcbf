#pragma once

// Every area's windows and section frames into the window table, after clearing whatever was
// registered before: what the program runs with, and what every client test starts from.
void registerAllWindows();
