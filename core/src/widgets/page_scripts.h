// The fixed user agent of the child web views and the three scripts the core gives them: pop-up
// and consent-banner hiding, themed thin scrollbars, and the timed reload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmorant::widgets {

inline constexpr std::string_view USER_AGENT =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/155.0.0.0 Safari/537.36";

inline constexpr const char* SCROLLBAR_STYLE_ID = "vl-widget-scrollbar";

// Hides consent banners, browser notices, dialogs and pop-ups, and keeps the page scrollable.
extern const std::string_view POPUP_HIDING_SCRIPT;

// Thin scrollbars in the thumb colour; mode "dark" or "light" sets the colour scheme. The thumb
// must already be limited to the characters a scrollbar key accepts.
std::string scrollbar_script(std::string_view mode, std::string_view thumb);

// Reloads the document once after the period.
std::string reload_script(uint64_t period_ms);

}  // namespace velmorant::widgets
