#pragma once
// The headless view the screen tests draw into and the display size their
// parameter holder reports, in pixels.

namespace guigltest {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

} // namespace guigltest
