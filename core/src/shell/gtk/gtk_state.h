// What the GTK backend's parts share; main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/single_instance.h"
#include "shell/gtk/window_state.h"
#include "shell/shell.h"

namespace velmorant::shell::gtk {

inline constexpr const char* SCHEME = "velmorant";
inline constexpr std::string_view ORIGIN = "velmorant://localhost";

// An address of the program's own page.
inline bool is_own_page(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  return u.size() > ORIGIN.size() && u.substr(0, ORIGIN.size()) == ORIGIN && u[ORIGIN.size()] == '/';
}

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* menubar_box = nullptr;  // holds the menu bar outside fullscreen
  GtkWidget* menubar = nullptr;
  GtkWidget* overlay = nullptr;  // the main web view, the child views above it, the menu bar in fullscreen
  bool fullscreen = false;
  bool maximized = false;
  WindowGeometry geometry;  // last normal (not maximised, not fullscreen) geometry
  guint edge_watch = 0;     // in fullscreen: the pointer watch that shows the menu bar at the top edge
  int edge_rest = 0;        // how long the pointer has rested at the top edge, in watch steps
};

struct Webview {
  std::string label;
  std::string window;
  WebKitWebView* view = nullptr;
  bool child = false;
  // While set, a header-carrying load is under way: its extra headers may go to this host only
  // (compared without port, trailing dots or case).
  std::string header_host;
  // The load has been asked for and its own navigation has not been seen yet.
  bool header_load_pending = false;
  // Child views: the allocation, exactly, in logical pixels of the overlay.
  GdkRectangle bounds{0, 0, 1, 1};
  // Child views of one group share a web process; the main view has one of its own.
  int process_group = 0;
  // Its web process ended and the view waits for a fresh one.
  bool process_ended = false;
  // A view renewed after its web process ended is renewed at once again only once it has loaded
  // a page; until then, after a pause that grows with each end (`retry` its timer).
  bool loaded_since_renewal = true;
  guint retry = 0;
  guint retry_pause_s = 0;
  // From the end of its web process until its renewed view has a page again.
  bool page_loading = false;
  // Child views: the address of the page last shown or asked for, and whether the view, renewed,
  // stands in for that page until it has a page of its own.
  std::string page_uri;
  bool stands_in = false;
  WebKitUserContentManager* content = nullptr;  // child views: its scripts, kept for a renewal
  WebKitSettings* settings = nullptr;           // child views: its user agent, kept for a renewal
};

// What a window's lookup and size reads answer, kept up to date on the main thread from the
// window's scale changes and the allocations of its web view's overlay, and read on any thread.
struct WindowMetrics {
  int scale = 1;
  int width = 0, height = 0;  // the main web view's overlay, logical pixels
};

struct State {
  std::thread::id main_id;
  Handlers handlers;
  AppConfig config;
  WebKitWebContext* context = nullptr;
  // The child views' own: the main one's website data, and a memory ceiling for its web processes
  // (made with the first child view).
  WebKitWebContext* child_context = nullptr;
  unsigned page_ceiling_mib = 0;
  std::map<std::string, Window> windows;
  std::map<std::string, Webview> webviews;
  // Held while the main thread adds or removes a web view or updates a window's metrics, and by
  // lookups and size reads from other threads.
  std::mutex registry_lock;
  std::map<std::string, WindowMetrics> metrics;  // by window label
  std::map<std::string, GtkWidget*> menu_items;
  std::unique_ptr<platform::SingleInstance> single_instance;
  std::unique_ptr<WindowStateStore> window_state;
  // Made anew at each start and handed to the main view's own page only; every command message
  // must carry it, so that no frame but that page reaches the commands.
  std::string bridge_key;
  int next_process_group = 1;
  guint renewal = 0;  // idle source that renews the child views whose web process ended
  int script_dialogs = 0;  // the main view's confirmation and input panels open: its page waits on them
  int exit_code = 0;
  bool quitting = false;
  GMainLoop* loop = nullptr;
};

Window& window(State& s, const std::string& label);
Webview& webview(State& s, const std::string& label);

// Parts of the backend, each in its own file.
void install_scheme(State& s);                           // gtk_scheme.cpp
// Loads one of our addresses (with its query) in the main view (gtk_scheme.cpp).
void load_own_page(State& s, WebKitWebView* view, const std::string& address);
void install_bridge(State& s, WebKitUserContentManager*);  // gtk_bridge.cpp: needs the key
void install_script_dialogs(State& s, WebKitWebView* main_view);  // gtk_script_dialogs.cpp
void install_child_placement(Window& w);                 // gtk_webviews.cpp
void prepare_child(State& s, Webview& v);  // gtk_webviews.cpp: placement, redirect guard, process watch
void forget_child(State& s, Webview& v);   // gtk_webviews.cpp: the handlers of prepare_child
void install_navigation_guard(WebKitWebView* main_view);  // gtk_navigation_guard.cpp
void install_frame_guard(WebKitUserContentManager*);      // gtk_frame_guard.cpp
// gtk_ground.cpp: a widget's own background (a CSS colour), and a window's ground colour.
void paint_background(GtkWidget* widget, const std::string& colour);
void set_ground(GtkWidget* window, WebKitWebView* main_view, const std::string& colour);
// The menu bar, revealed at the top edge in fullscreen (gtk_menubar_reveal.cpp).
void attach_menubar(Window& w, GtkWidget* menubar);
void watch_top_edge(Window& w, bool fullscreen);
void stop_watching_top_edge(Window& w);
// Child views sharing web processes, and their renewal when one ends (gtk_web_processes.cpp).
WebKitWebView* new_child_view(State& s, Webview& v);
void watch_web_process(State& s, Webview& v);
// A child view about to close: no renewal waits for it, and its page is loading no longer.
void forget_web_process(State& s, Webview& v);
// Loads the dashboard's page again whenever the main view's web process ends, and ends a process
// that has stopped answering.
void watch_main_view(State& s, WebKitWebView* view, const std::string& page);
// Keeps a window and its minimum inside its monitor's work area (gtk_window_fit.cpp).
void fit_to_work_area(GtkWidget* window, int min_width, int min_height);

}  // namespace velmorant::shell::gtk
