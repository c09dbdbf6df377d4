// The web widget host's shared state: what was last applied to each child web view and the
// header rule of each, plus the lock that one apply or show-all step holds throughout.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lib/poison_lock.h"
#include "req_headers/header_rule.h"
#include "req_headers/secret.h"

namespace velmorant::widgets {

// What was last applied to one child view; the rectangle is in logical pixels, y offset included.
struct Applied {
  std::string url;           // serialised address
  std::string received_url;  // the address as the apply sent it, so that an unchanged one is not parsed again
  req_headers::Secret token;
  std::optional<std::string> scrollbar_key;
  double x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  double zoom = 1;
  bool suppress_popups = false;
  bool auto_reload = false;
};

struct WidgetState {
  static std::shared_ptr<WidgetState> create() { return std::make_shared<WidgetState>(); }

  PoisonMutex applied_lock;
  std::map<std::string, Applied> applied;  // by label
  PoisonMutex rules_lock;
  std::map<std::string, std::shared_ptr<req_headers::SharedRule>> rules;  // by label
  PoisonMutex apply_lock;
};

}  // namespace velmorant::widgets
