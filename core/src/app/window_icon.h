// The built-in window icon: the application icon (public/favicon.svg) rendered at 32 by 32 pixels,
// four bytes (RGBA) a pixel, rows top to bottom; generated at build time by tools/make_icons.
#pragma once

namespace velmorant::app_config {

inline constexpr int WINDOW_ICON_SIZE = 32;
extern const unsigned char WINDOW_ICON_RGBA[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4];

}  // namespace velmorant::app_config
