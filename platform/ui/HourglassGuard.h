#pragma once

namespace zd {

// The wait cursor for one long operation, restored when the guard ends on any path, exceptions
// included. Guards nest: the cursor returns to normal when the outermost one ends. Off the GUI
// thread, or without a GUI application, a guard does nothing.
class HourglassGuard
{
public:
    HourglassGuard();
    ~HourglassGuard();
    HourglassGuard(const HourglassGuard&) = delete;
    HourglassGuard& operator=(const HourglassGuard&) = delete;

    // Restores the cursor before the guard ends (e.g. before a message is shown); later calls
    // and the destructor then do nothing.
    void restore();
    bool active() const { return active_; }

private:
    bool active_ = false;
};

} // namespace zd
