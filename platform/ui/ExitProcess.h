#pragma once

#include <functional>

namespace zd {

using ExitHandler = std::function<void(int code)>;

// Ends the process at once with this exit code: output is flushed, nothing else is cleaned up.
// A test that replaced the handler gets the code instead, and the call then returns (or throws,
// if the handler throws), so callers return right after calling it.
void exitProcess(int code);

// Replaces the routine exitProcess runs and returns the previous one; an empty handler puts
// the default back.
ExitHandler setExitHandler(ExitHandler handler);

} // namespace zd
