// What the GTK backend's parts share; main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/single_instance.h"
#include "shell/gtk/window_state.h"
#include "shell/shell.h"

namespace velmorant::shell::gtk {

inline constexpr const char* SCHEME = "velmorant";
inline constexpr const char* ORIGIN = "velmorant://localhost";

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* menubar_box = nullptr;  // holds the menu bar
  GtkWidget* overlay = nullptr;
  bool fullscreen = false;
  bool maximized = false;
  WindowGeometry geometry;  // last normal (not maximised, not fullscreen) geometry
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
};

struct State {
  std::thread::id main_id;
  Handlers handlers;
  AppConfig config;
  WebKitWebContext* context = nullptr;
  std::map<std::string, Window> windows;
  std::map<std::string, Webview> webviews;
  // Held while the main thread adds or removes a web view, and by lookups from other threads.
  std::mutex registry_lock;
  std::map<std::string, GtkWidget*> menu_items;
  std::unique_ptr<platform::SingleInstance> single_instance;
  std::unique_ptr<WindowStateStore> window_state;
  int exit_code = 0;
  bool quitting = false;
  GMainLoop* loop = nullptr;
};

Window& window(State& s, const std::string& label);
Webview& webview(State& s, const std::string& label);

// Parts of the backend, each in its own file.
void install_scheme(State& s);                           // gtk_scheme.cpp
void install_bridge(State& s, WebKitUserContentManager*);  // gtk_bridge.cpp
void install_script_dialogs(State& s, WebKitWebView* main_view);  // gtk_script_dialogs.cpp
void install_redirect_guard(State& s, Webview& v);       // gtk_webviews.cpp

}  // namespace velmorant::shell::gtk
