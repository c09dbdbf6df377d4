// A window shell that passes every operation to another one and counts the operations on web
// views and windows by name, so that a test can tell what a command made the real shell do.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "shell/shell.h"

namespace velmorant::e2e {

// Each override forwards to the inner shell and returns its result unchanged; the counted ones
// first add one under their own name. Calls that are not counted, such as show_window, leave no
// trace in the tally.
class CountingShell : public shell::Shell {
 public:
  // Keeps only a reference, so the inner shell must outlive this object.
  explicit CountingShell(shell::Shell& inner) : s_(inner) {}

  // Hands out the tally and leaves an empty one in a single locked step, so an operation counted
  // meanwhile falls into this result or the next, never both or neither. After two reloads it
  // returns {"reload": 2}, and called again at once, an empty map.
  std::map<std::string, int> take_counts() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(counts_, {});
  }

  // The handlers go to the inner shell as they are, so its calls back into the program do not pass
  // through here.
  int run(const shell::AppConfig& c, shell::Handlers h) override { return s_.run(c, std::move(h)); }
  void run_on_main(std::function<void()> fn) override { s_.run_on_main(std::move(fn)); }
  bool is_main_thread() const override { return s_.is_main_thread(); }
  void exit(int code) override { s_.exit(code); }

  // The comma runs count() first and then returns the value of the forwarded call; the other
  // one-line counted methods work the same way.
  bool has_window(const std::string& w) override { return count("has_window"), s_.has_window(w); }
  void show_window(const std::string& w) override { s_.show_window(w); }
  void focus_window(const std::string& w) override { s_.focus_window(w); }
  void unminimize_window(const std::string& w) override { s_.unminimize_window(w); }
  bool is_fullscreen(const std::string& w) override { return s_.is_fullscreen(w); }
  void set_fullscreen(const std::string& w, bool f) override { s_.set_fullscreen(w, f); }
  double scale_factor(const std::string& w) override { return count("scale_factor"), s_.scale_factor(w); }
  shell::Size physical_size(const std::string& w) override { return count("physical_size"), s_.physical_size(w); }

  std::vector<std::string> webview_labels() override { return count("webview_labels"), s_.webview_labels(); }
  bool has_webview(const std::string& l) override { return count("has_webview"), s_.has_webview(l); }
  void add_child_webview(const std::string& w, const shell::ChildViewSpec& spec) override {
    // Counted before forwarding, so an attempt that throws in the inner shell is in the tally too.
    count("add_child_webview");
    s_.add_child_webview(w, spec);
  }
  void set_webview_bounds(const std::string& l, const shell::Rect& r) override {
    count("set_webview_bounds");
    s_.set_webview_bounds(l, r);
  }
  // Not counted, so a test can ask for the layout between two operations without changing the
  // numbers it compares.
  shell::Rect webview_bounds(const std::string& l) override { return s_.webview_bounds(l); }
  void show_webview(const std::string& l) override { count("show_webview"), s_.show_webview(l); }
  void hide_webview(const std::string& l) override { count("hide_webview"), s_.hide_webview(l); }
  void set_webview_zoom(const std::string& l, double z) override { count("set_webview_zoom"), s_.set_webview_zoom(l, z); }
  void navigate(const std::string& l, const std::string& u) override { count("navigate"), s_.navigate(l, u); }
  // Has its own name in the tally, apart from navigate, so a test can tell the two ways of loading
  // a page apart.
  void load_with_headers(const std::string& l, const std::string& u,
                         const std::vector<std::pair<std::string, std::string>>& h) override {
    count("load_with_headers");
    s_.load_with_headers(l, u, h);
  }
  void reload(const std::string& l) override { count("reload"), s_.reload(l); }
  std::string current_url(const std::string& l) override { return count("current_url"), s_.current_url(l); }
  void evaluate_script(const std::string& l, const std::string& js) override {
    // Scripts for the main web view are passed on but not counted; the tally shows only those run
    // in other views, including the ones a test starts itself through this shell.
    if (l != "main") count("evaluate_script");
    s_.evaluate_script(l, js);
  }
  void close_webview(const std::string& l) override { count("close_webview"), s_.close_webview(l); }

  // Events, menus and file dialogs are outside the tally and are merely forwarded.
  void emit(const std::string& e, const Json& p) override { s_.emit(e, p); }
  shell::MenuBar default_menu_bar() override { return s_.default_menu_bar(); }
  void set_menu_bar(const shell::MenuBar& b) override { s_.set_menu_bar(b); }
  void set_menu_item_enabled(const std::string& id, bool e) override { s_.set_menu_item_enabled(id, e); }
  std::optional<std::string> file_dialog(const std::string& w, const shell::FileDialog& d) override {
    return s_.file_dialog(w, d);
  }

 private:
  // The map creates an entry at zero on first use, so an operation that did not happen is absent
  // from the tally rather than listed as 0.
  void count(const char* name) {
    std::lock_guard<std::mutex> g(lock_);
    ++counts_[name];
  }
  shell::Shell& s_;
  // Guards counts_ alone and is released before the inner shell is called, so a slow or nested
  // operation there does not block other counts.
  std::mutex lock_;
  std::map<std::string, int> counts_;
};

}  // namespace velmorant::e2e
