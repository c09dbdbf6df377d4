// The window shell on GTK 3 and WebKitGTK 4.1: one GtkWindow per window label holding a menu bar
// and a GtkOverlay whose main child is the main web view; child web views are overlay children
// allocated exactly their rectangle, in logical pixels, and share web processes in groups.
#pragma once

#include <map>
#include <memory>
#include <thread>

#include "shell/shell.h"

namespace velmorant::shell {

namespace gtk {
struct State;
}

class GtkShell : public Shell {
 public:
  GtkShell();
  ~GtkShell() override;

  int run(const AppConfig& config, Handlers handlers) override;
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

 private:
  std::unique_ptr<gtk::State> s_;
};

}  // namespace velmorant::shell
