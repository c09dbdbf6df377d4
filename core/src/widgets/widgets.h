// Child web views of web-page widgets: the diff-apply of the interface's view list and the
// commands that show, hide, reload, read and close them. Every web-view operation runs on the
// main thread through the window shell; these functions run on runtime workers and wait for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"
#include "widgets/widget_state.h"
#include "widgets/widget_view.h"

namespace velmorant::widgets {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::widgets";
inline constexpr size_t MAX_VIEWS = 32;
inline constexpr double MIN_ZOOM = 0.25;
inline constexpr double MAX_ZOOM = 5.0;
inline constexpr const char* LABEL_PREFIX = "widget-";
// To the interface: {id, loading}, a widget's page loading again after its web process ended.
inline constexpr const char* PAGE_LOADING_EVENT = "widget://loading";

bool valid_id(std::string_view id);
// "dark|#abc", or none when the thumb colour is not acceptable.
std::optional<std::string> scrollbar_key(const ScrollbarTheme& theme);

void apply(shell::Shell& shell, WidgetState& state, const std::vector<WidgetView>& views,
           const std::optional<Viewport>& viewport, const std::optional<ScrollbarTheme>& scrollbar);
// The same apply when it would change nothing, done without waiting for anything, so that it
// may run on the main thread: true when the apply lock was free and sound, every view is valid,
// matches what was applied last and is there, and no other child view is open. False means that
// nothing was done and `apply` is needed.
bool apply_if_unchanged(shell::Shell& shell, WidgetState& state, const std::vector<WidgetView>& views,
                        const std::optional<Viewport>& viewport, const std::optional<ScrollbarTheme>& scrollbar);
void set_all_visible(shell::Shell& shell, WidgetState& state, bool visible);
void reload(shell::Shell& shell, WidgetState& state, const std::string& id);
std::string current_url(shell::Shell& shell, const std::string& id);
void close_all(shell::Shell& shell, WidgetState& state);
// The web process of a child view ended and the shell gave the view a fresh one: its page is
// loaded again at the address it showed, with the header where the view's rule gives one.
void reload_after_process_end(shell::Shell& shell, WidgetState& state, const std::string& label);
// Tells the interface that the page of the child view `label` is loading again, or no longer
// (main thread, where the shell reports it).
void report_page_loading(shell::Shell& shell, const std::string& label, bool loading);

}  // namespace velmorant::widgets
