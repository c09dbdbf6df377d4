// An in-memory window shell: windows and web views are records, every operation is appended to
// a log, and the "main thread" is whichever thread calls pump().
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "shell/shell.h"

namespace velmorant::shell {

struct FakeOp {
  std::string op;     // e.g. "add_child_webview", "set_webview_bounds"
  std::string label;  // window or web view label
  Json detail;        // the operation's arguments
};

struct FakeWebview {
  std::string window;
  std::string url;
  std::string user_agent;
  std::vector<std::string> scripts;
  Rect rect;
  bool visible = true;
  double zoom = 1.0;
  std::vector<std::pair<std::string, std::string>> last_headers;
};

struct FakeWindow {
  bool visible = false;
  bool focused = false;
  bool fullscreen = false;
  double scale = 1.0;
  Size inner{1280, 800};  // logical
};

class FakeShell : public Shell {
 public:
  FakeShell();

  int run(const AppConfig& config, Handlers handlers) override;  // installs windows, runs setup, no loop
  void run_on_main(std::function<void()> fn) override;
  bool is_main_thread() const override;
  void exit(int code) override;

  bool has_window(const std::string& window) override;
  void show_window(const std::string& window) override;
  void focus_window(const std::string& window) override;
  void unminimize_window(const std::string& window) override;
  bool is_fullscreen(const std::string& window) override;
  void set_fullscreen(const std::string& window, bool fullscreen) override;
  double scale_factor(const std::string& window) override;
  Size physical_size(const std::string& window) override;

  std::vector<std::string> webview_labels() override;
  bool has_webview(const std::string& label) override;
  void add_child_webview(const std::string& window, const ChildViewSpec& spec) override;
  void set_webview_bounds(const std::string& label, const Rect& rect) override;
  Rect webview_bounds(const std::string& label) override;
  void show_webview(const std::string& label) override;
  void hide_webview(const std::string& label) override;
  void set_webview_zoom(const std::string& label, double zoom) override;
  void navigate(const std::string& label, const std::string& url) override;
  void load_with_headers(const std::string& label, const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& headers) override;
  void reload(const std::string& label) override;
  std::string current_url(const std::string& label) override;
  void evaluate_script(const std::string& label, const std::string& script) override;
  void close_webview(const std::string& label) override;

  void emit(const std::string& event, const Json& payload) override;

  MenuBar default_menu_bar() override;
  void set_menu_bar(const MenuBar& bar) override;
  void set_menu_item_enabled(const std::string& id, bool enabled) override;

  std::optional<std::string> file_dialog(const std::string& window, const FileDialog& dialog) override;

  // --- test controls (main thread) ---
  // Runs queued main-thread jobs until pred() holds or the time runs out; true if pred() held.
  bool pump_until(const std::function<bool()>& pred, int timeout_ms = 5000);
  void pump();  // runs what is queued now
  // Delivers a command call as the page would; returns the answer ("ok", value) or ("err", text).
  std::pair<bool, Json> invoke(const std::string& name, Json args, int timeout_ms = 30000);
  // Simulates a window event through the registered handler.
  CloseDecision window_event(const std::string& window, WindowEvent event);
  void menu_click(const std::string& id);

  std::vector<FakeOp> ops();  // a copy of the log
  void clear_ops();
  std::vector<std::pair<std::string, Json>> events();  // emitted events
  std::optional<int> exit_code() const;

  std::map<std::string, FakeWindow> windows;
  std::map<std::string, FakeWebview> webviews;
  MenuBar menu_bar;
  std::map<std::string, bool> menu_enabled;
  // Answers of the next file dialogs (front first); an empty deque answers "cancelled", and an
  // answer that is not an absolute path is an accepted choice without a local path.
  std::deque<std::optional<std::string>> dialog_answers;
  // How long a closed web view goes on answering to its label (0: it is gone at once).
  std::chrono::milliseconds close_linger{0};
  // Operations that throw: "show_window" etc. mapped to the error text.
  std::map<std::string, std::string> failures;
  Handlers handlers;

 private:
  void record(const std::string& op, const std::string& label, Json detail = Json::object());
  void maybe_fail(const std::string& op);
  FakeWebview& view(const std::string& label);
  void drop_closed();  // forgets closed views whose linger time has passed

  std::thread::id main_id_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<FakeOp> ops_;
  std::vector<std::pair<std::string, Json>> events_;
  std::optional<int> exit_code_;
  std::map<std::string, std::chrono::steady_clock::time_point> closing_;
  // Guards `webviews` and `windows` against the lookups and reads that come from other threads.
  std::recursive_mutex registry_lock_;
};

}  // namespace velmorant::shell
