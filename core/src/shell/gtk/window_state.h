// The window-state store: size, position, maximised and fullscreen state of each window, kept in
// .window-state.json in the application's per-user configuration folder.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace velmorant::shell::gtk {

struct WindowGeometry {
  int width = 0, height = 0;
  std::optional<int> x, y;
  bool maximized = false;
  bool fullscreen = false;
};

class WindowStateStore {
 public:
  explicit WindowStateStore(const std::string& identifier);
  const std::string& path() const { return path_; }
  std::optional<WindowGeometry> restore(const std::string& label) const;
  void remember(const std::string& label, const WindowGeometry& g) { windows_[label] = g; }
  void save() const;  // errors are dropped: geometry is a convenience

 private:
  std::string path_;
  std::map<std::string, WindowGeometry> windows_;
};

}  // namespace velmorant::shell::gtk
