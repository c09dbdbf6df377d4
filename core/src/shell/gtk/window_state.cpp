/*
 * Keeps window geometries by label in a JSON file under the user's configuration folder. The file
 * is read once, on construction, into a map; lookups are answered from that map, and saving writes
 * the whole map back. Trouble reading or writing the file is not reported to the caller.
 */
#include "shell/gtk/window_state.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "lib/atomic_file.h"
#include "lib/error.h"
#include "lib/json.h"
#include "platform/user_folders.h"

namespace velmorant::shell::gtk {
namespace fs = std::filesystem;

WindowStateStore::WindowStateStore(const std::string& identifier)
    : path_((fs::path(platform::config_home()) / identifier / ".window-state.json").string()) {
  atomic_file::remove_stale(path_);
  std::ifstream in(path_);
  if (!in) return;
  try {
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json doc = json::parse(body);
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const Json& w = it.value();
      WindowGeometry g;
      g.width = w.value("width", 0);
      g.height = w.value("height", 0);
      // A position stays unset unless the file holds an integer, which keeps "no known position"
      // apart from a real 0.
      if (w.contains("x") && w["x"].is_number_integer()) g.x = w["x"].get<int>();
      if (w.contains("y") && w["y"].is_number_integer()) g.y = w["y"].get<int>();
      g.maximized = w.value("maximized", false);
      g.fullscreen = w.value("fullscreen", false);
      windows_[it.key()] = g;
    }
  } catch (const std::exception&) {
    // All or nothing: one bad entry also drops those already read.
    windows_.clear();
  }
}

std::optional<WindowGeometry> WindowStateStore::restore(const std::string& label) const {
  auto it = windows_.find(label);
  // An entry without a width was loaded as 0, so it counts here as no saved geometry.
  if (it == windows_.end() || it->second.width <= 0 || it->second.height <= 0) return std::nullopt;
  return it->second;
}

void WindowStateStore::save() const {
  Json doc = Json::object();
  for (const auto& [label, g] : windows_) {
    Json w{{"width", g.width}, {"height", g.height}, {"maximized", g.maximized}, {"fullscreen", g.fullscreen}};
    // Left out when unset, so that the next load finds it unset too.
    if (g.x) w["x"] = *g.x;
    if (g.y) w["y"] = *g.y;
    doc[label] = w;
  }
  try {
    atomic_file::write(path_, doc.dump(2));
  } catch (const Error&) {
  }
}

}  // namespace velmorant::shell::gtk
