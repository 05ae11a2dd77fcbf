#pragma once

namespace zd {

// Report geometry is kept in millimetres; these turn it into device pixels.
inline constexpr double kMmPerInch = 25.4;
// The resolution a screen shows a page at when the zoom is 100 %.
inline constexpr double kScreenDpi = 96;

} // namespace zd
