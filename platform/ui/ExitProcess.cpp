#include "platform/ui/ExitProcess.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zd {

namespace {

std::mutex& handlerMutex()
{
    static std::mutex m;
    return m;
}

ExitHandler& currentHandler()
{
    static ExitHandler h;
    return h;
}

} // namespace

void exitProcess(int code)
{
    ExitHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = currentHandler();
    }
    if (handler) {
        handler(code);
        return;
    }
    std::fflush(nullptr);
    // No static destructors or atexit routines: windows and threads may still be running.
    std::_Exit(code);
}

ExitHandler setExitHandler(ExitHandler handler)
{
    std::lock_guard lock(handlerMutex());
    ExitHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace zd
