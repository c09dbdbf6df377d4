// Reading a command's argument object. A missing or mistyped required argument, or a mistyped
// optional one, throws the invalid-arguments Error before the command's body does any work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/error.h"
#include "lib/json.h"

namespace velmorant {

class Args {
 public:
  Args(std::string command, Json object, std::string window = "main", std::string webview = "main");

  const std::string& command() const { return command_; }
  const std::string& window() const { return window_; }
  const std::string& webview() const { return webview_; }

  std::string text(const char* key) const;
  std::optional<std::string> opt_text(const char* key) const;
  bool boolean(const char* key) const;
  std::optional<bool> opt_boolean(const char* key) const;
  int64_t integer(const char* key) const;
  // Any JSON value, null included; only a missing key is refused.
  const Json& value(const char* key) const;
  // The value of a key that is present and not null, or nullptr; it lives as long as the Args.
  const Json* opt_value(const char* key) const;

  // Builds the exact invalid-arguments text.
  static std::string invalid(const std::string& key, const std::string& command, const std::string& reason);
  // How a mistyped value is named in those texts ("integer `5`", "string \"x\"", "map").
  static std::string describe(const Json& value);

 private:
  const Json* find(const char* key) const;  // nullptr when missing or null
  [[noreturn]] void missing(const char* key) const;
  [[noreturn]] void mistyped(const char* key, const Json& value, const char* expected) const;

  std::string command_;
  Json object_;
  std::string window_;
  std::string webview_;
};

}  // namespace velmorant
