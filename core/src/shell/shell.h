// The window shell seam: everything the program needs of windows, web views, the menu, dialogs,
// events and the main thread. The GTK backend (shell/gtk) is the real program; the fake backend
// (shell/fake) records every operation in memory for tests and for velmorant-invoke.
//
// Threading: every operation except run_on_main(), the window lookup and size reads and the two
// web-view lookups must be called on the main thread. Code on a worker uses on_main() below,
// which posts the operation and waits for its answer. The main thread never waits for a worker.
//
// Failures are reported by throwing velmorant::Error with one line of English text.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/error.h"
#include "lib/json.h"

namespace velmorant::shell {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// A child web view laid over the main web view of a window, in logical pixels of that window.
struct ChildViewSpec {
  std::string label;
  std::string url;                   // first address
  std::string user_agent;
  std::vector<std::string> scripts;  // run at document start of every page, in the top-level frame only
  Rect rect;
};

// One answer to a command call: exactly one of resolve or reject is called, once, on any thread.
struct Resolver {
  std::function<void(Json)> resolve;
  std::function<void(std::string)> reject;
};

struct Call {
  std::string name;
  Json args;                // the argument object
  std::string webview;      // label of the calling web view
  std::string window;       // label of its window
  Resolver resolver;
};

enum class WindowEvent { Resized, CloseRequested };

// What the window-event handler says about a close request.
enum class CloseDecision { Allow, HoldBack };

struct MenuItem {
  std::string id;
  std::string text;
  std::string accelerator;  // e.g. "Escape"
  bool enabled = true;
};

struct Submenu {
  std::string text;
  std::vector<MenuItem> items;
  bool enabled = true;
};

struct MenuBar {
  std::vector<Submenu> submenus;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  bool save = false;
  std::string title;
  std::string default_name;
  std::vector<FileFilter> filters;
};

// Thrown by file_dialog when the user accepted a file that has no local path (a file on another
// host or behind a non-file address); the text is the dialog service's reason.
class NoLocalPath : public Error {
 public:
  explicit NoLocalPath(const std::string& reason) : Error(reason) {}
};

// The main window of the application as the built-in configuration describes it.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string page;  // path in the asset table
  int width = 0, height = 0, min_width = 0, min_height = 0;
  bool visible = false;
  std::string ground;  // "#rrggbb": the window and its web view before the page paints; empty: the defaults
};

// Answers a request of the main web view for an asset path: MIME type and body, or nothing.
struct Asset {
  std::string mime;
  // The body piece by piece: fills up to n bytes and answers how many, 0 at its end; throws
  // Error when the rest cannot be had. Called from one thread at a time, not always the same.
  std::function<size_t(char* out, size_t n)> read;
};
using AssetServer = std::function<std::optional<Asset>(const std::string& path)>;

// A picture of width by height pixels, four bytes (RGBA) a pixel, rows top to bottom.
struct Icon {
  int width = 0, height = 0;
  const unsigned char* rgba = nullptr;
};

struct AppConfig {
  std::string product_name;
  std::string identifier;
  WindowConfig window;
  AssetServer assets;
  Icon icon;  // of every window
};

// Handlers the program registers before run().
struct Handlers {
  std::function<void()> setup;  // throws Error to fail the start-up
  std::function<bool(Call&&)> command;  // false: name not handled
  std::function<void(const std::string& item_id)> menu;
  std::function<CloseDecision(const std::string& window, WindowEvent)> window_event;
  // A second launch handed over to this process.
  std::function<void(std::vector<std::string> args, std::string cwd)> second_instance;
  // The web process of a child web view ended. The shell has given the view a fresh one, still
  // empty; until it loads a page, current_url answers the page it showed and reload loads that.
  std::function<void(const std::string& label)> web_process_ended;
  // A child web view's page is loading again (true) from the end of its web process, through any
  // pause before the next try, until the view, renewed, has a page again or is closed (false).
  std::function<void(const std::string& label, bool loading)> child_page_loading;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs the event loop on the calling thread (the main thread) and returns the exit code.
  virtual int run(const AppConfig& config, Handlers handlers) = 0;

  // Main thread.
  virtual void run_on_main(std::function<void()> fn) = 0;  // any thread; never blocks
  virtual bool is_main_thread() const = 0;

  // Application.
  virtual void exit(int code) = 0;  // ends the event loop; the process ends with the code

  // Windows (by label). has_window, scale_factor and physical_size are answered from what the
  // shell keeps of its windows and may be called on any thread.
  virtual bool has_window(const std::string& window) = 0;
  virtual void show_window(const std::string& window) = 0;
  virtual void focus_window(const std::string& window) = 0;
  virtual void unminimize_window(const std::string& window) = 0;
  virtual bool is_fullscreen(const std::string& window) = 0;
  // Asks for the state; returns once the window reports it or a short wait ran out.
  virtual void set_fullscreen(const std::string& window, bool fullscreen) = 0;
  virtual double scale_factor(const std::string& window) = 0;
  virtual Size physical_size(const std::string& window) = 0;  // inner size in device pixels

  // Web views (by label; the main web view is labelled like its window). The two lookups are
  // answered from the shell's registry and may be called on any thread; a closed view leaves the
  // registry once it has really gone.
  virtual std::vector<std::string> webview_labels() = 0;
  virtual bool has_webview(const std::string& label) = 0;
  virtual void add_child_webview(const std::string& window, const ChildViewSpec& spec) = 0;
  virtual void set_webview_bounds(const std::string& label, const Rect& rect) = 0;
  // Where a child view is laid out now, in logical pixels of its window.
  virtual Rect webview_bounds(const std::string& label) = 0;
  virtual void show_webview(const std::string& label) = 0;
  virtual void hide_webview(const std::string& label) = 0;
  virtual void set_webview_zoom(const std::string& label, double zoom) = 0;
  virtual void navigate(const std::string& label, const std::string& url) = 0;
  // A main-frame load whose request carries the extra headers.
  virtual void load_with_headers(const std::string& label, const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers) = 0;
  virtual void reload(const std::string& label) = 0;
  virtual std::string current_url(const std::string& label) = 0;
  virtual void evaluate_script(const std::string& label, const std::string& script) = 0;
  virtual void close_webview(const std::string& label) = 0;

  // Events to every listener of the page in the main web view.
  virtual void emit(const std::string& event, const Json& payload) = 0;

  // Menu.
  virtual MenuBar default_menu_bar() = 0;
  virtual void set_menu_bar(const MenuBar& bar) = 0;
  virtual void set_menu_item_enabled(const std::string& id, bool enabled) = 0;

  // Native file dialogs, modal to the window: the chosen file's local path, nothing when
  // cancelled; NoLocalPath when the accepted choice has no local path (a file address whose host
  // is empty or "localhost" is a local path).
  virtual std::optional<std::string> file_dialog(const std::string& window, const FileDialog& dialog) = 0;
};

// Runs fn on the main thread and returns its result (or rethrows its Error). Called on the main
// thread it runs fn inline.
template <typename F>
auto on_main(Shell& shell, F&& fn) -> decltype(fn()) {
  using R = decltype(fn());
  if (shell.is_main_thread()) return fn();
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
  auto result = task->get_future();
  shell.run_on_main([task] { (*task)(); });
  return result.get();
}

}  // namespace velmorant::shell
