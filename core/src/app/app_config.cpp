/*
 * Puts together what the shell needs to start: names, the main window, the icon and a callback
 * that serves the embedded interface. build() first parses its own version, so a malformed one
 * throws before anything is filled in.
 */
#include "app/app_config.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/assets.h"
#include "app/window_icon.h"

namespace velmorant::app_config {

SemVer parse_version(const char* text) {
  SemVer v;
  char tail = 0;
  // The %c matches only if something follows the third number: "1.2.3" converts 3 fields,
  // "1.2.3-rc" converts 4 and is refused.
  if (std::sscanf(text, "%d.%d.%d%c", &v.major, &v.minor, &v.patch, &tail) != 3)
    throw std::runtime_error(std::string("invalid version ") + text);
  return v;
}

shell::AppConfig build() {
  parse_version(VERSION);
  shell::AppConfig config;
  config.product_name = PRODUCT_NAME;
  config.identifier = IDENTIFIER;
  config.window = shell::WindowConfig{"main", "Dashboard", "/index.html", 1280, 800, 1280, 800, false, ""};
  config.icon = shell::Icon{WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, WINDOW_ICON_RGBA};
  config.assets = [](const std::string& path) -> std::optional<shell::Asset> {
    auto served = assets::serve(path);
    if (!served) return std::nullopt;
    // A lambda that owned a unique_ptr could not be copied; with shared ownership, copies of the
    // callback continue one stream.
    std::shared_ptr<assets::Reader> body = std::move(served->body);
    return shell::Asset{std::move(served->mime), [body](char* out, size_t n) { return body->read(out, n); }};
  };
  return config;
}

std::string ground_colour(const Json& settings) {
  bool light = settings.is_object() && settings.contains("mode") && settings["mode"] == "light";
  return light ? "#fdfcf7" : "#080806";  // --bg of the default theme, light and dark
}

}  // namespace velmorant::app_config
