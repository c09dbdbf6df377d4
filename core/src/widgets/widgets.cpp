/*
 * Keeps the child web views of the main window in step with the list of widgets the interface
 * sends. An apply compares each wanted view with the record of what was last applied, then skips,
 * updates, creates or recreates it, and finally closes child views that are no longer wanted.
 * Views with a usable token also have a header rule, which is brought up to date before each load
 * of a configured address. The apply lock is held for a whole step, the record and rule locks only
 * briefly and never both at once.
 */
#include "widgets/widgets.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "config/config.h"
#include "lib/log.h"
#include "lib/text.h"
#include "lib/url.h"
#include "webview_headers/webview_headers.h"
#include "widgets/page_scripts.h"

namespace velmorant::widgets {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using req_headers::SharedRule;

constexpr auto POLL_STEP = 10ms;
constexpr auto RECREATE_WAIT = 1s;
// The warning text in apply_locked spells out this limit as 500 ms, so the two must change
// together.
constexpr auto CLOSE_WAIT = 500ms;

bool is_child_label(const std::string& label) { return text::starts_with(label, LABEL_PREFIX); }
// The label must begin with the prefix, so callers test is_child_label first.
std::string id_of(const std::string& child_label) { return child_label.substr(std::string_view(LABEL_PREFIX).size()); }

std::string label_of(std::string_view id) {
  std::string label = LABEL_PREFIX;
  label += id;
  return label;
}

template <typename F>
auto main_thread(shell::Shell& shell, F&& fn) {
  return shell::on_main(shell, std::forward<F>(fn));
}

// Lookups are answered from the shell's registry without a trip to the main thread.
bool resolves(shell::Shell& shell, const std::string& label) { return shell.has_webview(label); }

// Runs one web-view operation; its failure comes back as the shell's text.
template <typename F>
std::optional<std::string> attempt(shell::Shell& shell, F&& fn) {
  try {
    main_thread(shell, std::forward<F>(fn));
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// Waits in 10 ms steps until the label no longer resolves; false when the time ran out.
bool wait_gone(shell::Shell& shell, const std::string& label, Clock::duration limit) {
  // A steady clock keeps the limit unaffected by changes of the system time. The label is looked
  // up before the deadline is tested, so a view that is already gone gives true even with no time
  // left.
  auto deadline = Clock::now() + limit;
  while (resolves(shell, label)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(POLL_STEP);
  }
  return true;
}

// Only the map's reference is dropped. A load that has already copied the shared pointer can
// finish with its rule.
void forget_rule(WidgetState& state, const std::string& label) {
  auto g = state.rules_lock.lock();  // a poisoned rules lock is used all the same
  state.rules.erase(label);
}

void load(shell::Shell& shell, const std::string& label, const std::string& address, SharedRule& rule) {
  req_headers::Headers headers;
  {
    // The headers are copied out under the rule's lock, which is released before the load goes to
    // the main thread. Otherwise anyone needing the rule would wait for that trip as well.
    std::lock_guard<std::mutex> g(rule.lock);
    headers = rule.rule.headers_for_url(address);
  }
  webview_headers::load(shell, label, address, headers);
}

// The only way a view is sent to a configured address.
void go(shell::Shell& shell, WidgetState& state, const std::string& label, const std::string& address,
        const std::string& token) {
  // The pointer is copied so that the map's lock is free again before the rule is changed or a
  // page is loaded.
  std::shared_ptr<SharedRule> rule;
  {
    auto g = state.rules_lock.lock();
    if (auto it = state.rules.find(label); it != state.rules.end()) rule = it->second;
  }
  if (rule) {
    {
      std::lock_guard<std::mutex> g(rule->lock);
      // An existing rule is retargeted before the load, because load() computes the headers from
      // it. This path is also taken when the new token is empty or unusable, so that the rule does
      // not keep the previous token.
      rule->rule.retarget(address, token);
    }
    return load(shell, label, address, *rule);
  }
  // With neither a rule nor a usable token there are no headers to attach, and a plain navigation
  // is enough.
  if (!req_headers::token_usable(token)) {
    main_thread(shell, [&] { shell.navigate(label, address); });
    return;
  }
  rule = req_headers::shared(address, token);
  {
    auto g = state.rules_lock.lock();
    // The new rule is stored before the load, so that a later reload or change of address finds
    // it.
    state.rules[label] = rule;
  }
  load(shell, label, address, *rule);
}

void warn_rejected_token(const std::string& id) {
  log::warn(TARGET, "widget " + id + ": X-Token holds characters an HTTP header cannot carry — not sent");
}

// The split of a scrollbar key into mode and thumb.
std::string scrollbar_script_for(const std::string& key) {
  // "dark|#888" gives the mode "dark" and the thumb "#888". The first bar is the separator, since
  // scrollbar_key admits no bar in the thumb.
  auto bar = key.find('|');
  std::string mode = key.substr(0, bar);
  return scrollbar_script(mode == "dark" ? "dark" : "light", key.substr(bar + 1));
}

// The vertical offset of this apply, or none without the window `main`. The shell answers the
// window lookup and the size reads from what it keeps of its windows, so nothing here waits for
// the main thread.
std::optional<double> window_and_offset(shell::Shell& shell, const std::optional<Viewport>& viewport) {
  if (!shell.has_window("main")) return std::nullopt;
  // Written as a negated comparison so that NaN, like zero or a negative height, means no offset.
  // The scale test below works the same way.
  if (!viewport || !(viewport->height > 0)) return 0.0;
  double scale = 1.0;
  try {
    scale = shell.scale_factor("main");
  } catch (const std::exception&) {
  }
  if (!(scale > 0)) scale = 1.0;
  auto labels = shell.webview_labels();
  // The first view without the child prefix is taken as the one that shows the interface.
  auto main_view = std::find_if(labels.begin(), labels.end(), [](const auto& l) { return !is_child_label(l); });
  if (main_view == labels.end()) return 0.0;
  try {
    auto size = shell.physical_size(*main_view);
    // The offset is the part of the view's logical height that the reported viewport does not
    // cover. A physical height of 1600 at scale 2 is 800; with a viewport of 760 the children move
    // down by 40. A viewport taller than the view gives 0, not a negative offset.
    return std::max(0.0, size.height / scale - viewport->height);
  } catch (const std::exception&) {
    return 0.0;
  }
}

// Returns the reason for a refusal, or nothing when the address can be used. `out` may be filled
// even on refusal, so it counts only when nothing is returned.
std::optional<std::string> address_problem(const WidgetView& v, url::Url& out) {
  try {
    out = url::parse(text::trim(v.url));
  } catch (const Error& e) {
    return "invalid URL " + text::quoted(v.url) + ": " + e.what();
  }
  if (out.scheme != "http" && out.scheme != "https")
    return "unsupported URL scheme " + text::quoted(out.scheme) + " — only http(s) is allowed";
  return std::nullopt;
}

// False when the view could not be added; no record is stored then and the next apply tries again.
bool create_view(shell::Shell& shell, WidgetState& state, const std::string& id, const std::string& label,
                 const Applied& next) {
  const std::string& token = next.token.expose();
  shell::ChildViewSpec spec;
  spec.label = label;
  // With a usable token the view starts blank, because its first request would otherwise leave
  // without the header. The real address is loaded through go() below, once the view exists.
  spec.url = req_headers::token_usable(token) ? "about:blank" : next.url;
  spec.user_agent = std::string(USER_AGENT);
  if (next.suppress_popups) spec.scripts.emplace_back(POPUP_HIDING_SCRIPT);
  if (next.scrollbar_key) spec.scripts.push_back(scrollbar_script_for(*next.scrollbar_key));
  if (next.auto_reload) {
    // A configured value of 0 counts as one minute, so the page cannot reload in a tight loop. The
    // 64-bit type keeps the multiplication by 60000 from overflowing.
    uint64_t minutes = std::max<uint32_t>(1, config::load_html_reload_minutes());
    spec.scripts.push_back(reload_script(minutes * 60000));
  }
  // A new view gets at least one pixel each way, while update_view permits zero. The record keeps
  // the requested size, so this adjustment does not look like a change on the next apply.
  spec.rect = {next.x, next.y, std::max(next.width, 1.0), std::max(next.height, 1.0)};
  // A view wanted hidden is hidden in the same trip to the main thread, before it is ever drawn.
  auto failed = attempt(shell, [&] {
    shell.add_child_webview("main", spec);
    // The inner attempt keeps a failed hide from being reported as a failed creation.
    if (!next.visible) attempt(shell, [&] { shell.hide_webview(label); });
  });
  if (failed) {
    log::warn(TARGET, "widget " + id + ": create failed: " + *failed);
    return false;
  }
  if (next.zoom != 1.0) attempt(shell, [&] { shell.set_webview_zoom(label, next.zoom); });
  // A rule left from an earlier view with this label must not survive into the new one; go() then
  // builds a fresh rule if the token is usable.
  forget_rule(state, label);
  if (req_headers::token_rejected(token)) warn_rejected_token(id);
  if (req_headers::token_usable(token)) {
    // A failed first load is only logged. The view exists by now, so the function still reports
    // success and the caller stores its record.
    try {
      go(shell, state, label, next.url, token);
    } catch (const std::exception& e) {
      log::warn(TARGET, "widget " + id + ": first load failed: " + e.what());
    }
  }
  log::info(TARGET, "widget " + id + " created -> " + next.url);
  return true;
}

void update_view(shell::Shell& shell, WidgetState& state, const std::string& id, const std::string& label,
                 const std::optional<Applied>& record, const Applied& next) {
  Applied old;
  if (record) {
    old = *record;
  } else {
    // Without a record the state of the existing view is unknown, so everything has to be applied.
    // NaN differs from every number, which forces the bounds and the zoom; the inverted flag
    // forces show or hide, and the empty address forces the navigation.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    old.token = next.token;
    old.x = old.y = old.width = old.height = old.zoom = nan;
    old.visible = !next.visible;
  }
  // A changed token alone also loads the page again, since the header goes out only with a
  // request. Each step from here on logs its own failure and lets the following steps run.
  if (old.url != next.url || old.token != next.token) {
    if (req_headers::token_rejected(next.token.expose())) warn_rejected_token(id);
    try {
      go(shell, state, label, next.url, next.token.expose());
    } catch (const std::exception& e) {
      log::warn(TARGET, "widget " + id + ": navigate failed: " + e.what());
    }
  }
  if (old.x != next.x || old.y != next.y || old.width != next.width || old.height != next.height) {
    shell::Rect r{next.x, next.y, std::max(0.0, next.width), std::max(0.0, next.height)};
    if (auto failed = attempt(shell, [&] { shell.set_webview_bounds(label, r); }))
      log::warn(TARGET, "widget " + id + ": set_bounds failed: " + *failed);
  }
  if (old.visible != next.visible) {
    auto failed = attempt(shell, [&] {
      next.visible ? shell.show_webview(label) : shell.hide_webview(label);
    });
    if (failed) log::warn(TARGET, "widget " + id + ": show/hide failed: " + *failed);
  }
  if (old.zoom != next.zoom) {
    if (auto failed = attempt(shell, [&] { shell.set_webview_zoom(label, next.zoom); }))
      log::warn(TARGET, "widget " + id + ": set_zoom failed: " + *failed);
  }
  // The page already open needs the script run in it now. The style element is found by its id, so
  // its text is replaced and no second element is added.
  if (next.scrollbar_key && old.scrollbar_key != next.scrollbar_key) {
    std::string script = scrollbar_script_for(*next.scrollbar_key);
    if (auto failed = attempt(shell, [&] { shell.evaluate_script(label, script); }))
      log::warn(TARGET, "widget " + id + ": scrollbar eval failed: " + *failed);
  }
}

// Whether the label's record already holds everything the view asks for, so that applying it
// changes nothing. False too when there is no record or the lock is poisoned: the full step
// then deals with it.
bool matches_record(WidgetState& state, const std::string& label, const WidgetView& v, double offset,
                    const std::optional<std::string>& key) {
  auto g = state.applied_lock.lock();
  if (g.poisoned()) return false;
  auto it = state.applied.find(label);
  if (it == state.applied.end()) return false;
  const Applied& a = it->second;
  // The comparison uses the values as they would be stored, with the offset added and the zoom
  // clamped. Comparing the raw zoom would make a request outside the limits look changed on every
  // apply.
  return a.received_url == v.url && v.x_token == a.token && a.scrollbar_key == key && a.x == v.x &&
         a.y == v.y + offset && a.width == v.width && a.height == v.height && a.visible == v.visible &&
         a.zoom == std::clamp(v.zoom, MIN_ZOOM, MAX_ZOOM) && a.suppress_popups == v.suppress_popups &&
         a.auto_reload == v.auto_reload;
}

// The body of apply while apply_lock is held; a failure comes back as its text, so that the lock
// is not marked failed by an ordinary rejection.
std::optional<std::string> apply_locked(shell::Shell& shell, WidgetState& state, const std::vector<WidgetView>& views,
                                        double offset, const std::optional<ScrollbarTheme>& scrollbar) {
  // The key is empty without a theme, and also when its thumb is refused.
  const std::optional<std::string> key = scrollbar ? scrollbar_key(*scrollbar) : std::nullopt;
  std::vector<std::string> wanted;
  wanted.reserve(views.size());

  for (const auto& v : views) {
    if (!valid_id(v.id)) {
      log::warn(TARGET, "widgets_apply: ignoring invalid widget id " + text::quoted(v.id));
      // A view skipped here or for its address never enters `wanted`, so an open view with that
      // label is closed by the last loop.
      continue;
    }
    std::string label = label_of(v.id);
    // The common case while the page redraws: nothing changed, and the view is there.
    if (matches_record(state, label, v, offset, key) && resolves(shell, label)) {
      wanted.push_back(std::move(label));
      continue;
    }
    const std::string id(v.id);
    std::optional<Applied> record;
    bool poisoned = false;
    {
      // The record is copied, so the lock is not held during the trips to the main thread that
      // follow.
      auto g = state.applied_lock.lock();
      poisoned = g.poisoned();
      if (!poisoned)
        if (auto it = state.applied.find(label); it != state.applied.end()) record = it->second;
    }
    // An address received exactly as last time is not parsed again.
    std::string address;
    if (record && record->received_url == v.url) {
      address = record->url;
    } else {
      url::Url parsed;
      if (auto reason = address_problem(v, parsed)) {
        log::warn(TARGET, "widgets_apply: " + id + " — " + *reason);
        continue;
      }
      address = std::move(parsed.text);
    }
    // Entered before the view is touched, so that a failed creation or update does not lead the
    // last loop to close the label.
    wanted.push_back(label);
    if (poisoned) return POISONED_LOCK;

    Applied next;
    next.url = std::move(address);
    next.received_url = v.url;
    next.token = v.x_token.owned();
    next.scrollbar_key = key;
    next.x = v.x;
    next.y = v.y + offset;
    next.width = v.width;
    next.height = v.height;
    next.visible = v.visible;
    next.zoom = std::clamp(v.zoom, MIN_ZOOM, MAX_ZOOM);
    next.suppress_popups = v.suppress_popups;
    next.auto_reload = v.auto_reload;

    // The page scripts are given to a view only when it is created: a switch change recreates it.
    if (record && (record->suppress_popups != next.suppress_popups || record->auto_reload != next.auto_reload)) {
      if (resolves(shell, label)) {
        attempt(shell, [&] { shell.close_webview(label); });
        // The new view uses the same label, so the old one has to leave the shell's registry
        // first.
        wait_gone(shell, label, RECREATE_WAIT);
      }
      {
        auto g = state.applied_lock.lock();
        if (!g.poisoned()) state.applied.erase(label);
      }
      forget_rule(state, label);
      // With the record and the rule gone, nothing of the old view is carried over into the step
      // below.
      record.reset();
    }

    if (!resolves(shell, label)) {
      if (!create_view(shell, state, id, label, next)) continue;
    } else {
      update_view(shell, state, id, label, record, next);
    }
    auto g = state.applied_lock.lock();
    if (g.poisoned()) return POISONED_LOCK;
    state.applied[label] = std::move(next);
  }

  // Child views that no accepted entry asked for are closed; an empty list therefore closes them
  // all. Labels without the prefix, such as the interface's own view, are left alone.
  for (const auto& label : shell.webview_labels()) {
    if (!is_child_label(label) || std::find(wanted.begin(), wanted.end(), label) != wanted.end()) continue;
    if (resolves(shell, label)) {
      if (auto failed = attempt(shell, [&] { shell.close_webview(label); }))
        log::warn(TARGET, "widget " + label + ": close failed: " + *failed);
    }
    {
      auto g = state.applied_lock.lock();
      if (!g.poisoned()) state.applied.erase(label);
    }
    forget_rule(state, label);
    if (!wait_gone(shell, label, CLOSE_WAIT)) log::warn(TARGET, "widget " + label + ": still present 500 ms after close");
  }
  return std::nullopt;
}

// The id is checked before a label is built from it, so a malformed id gets its own error and not
// "not open".
void check_open(shell::Shell& shell, const std::string& id) {
  if (!valid_id(id)) throw Error("invalid widget id " + text::quoted(id));
  if (!resolves(shell, LABEL_PREFIX + id)) throw Error("widget " + id + " is not open");
}

}  // namespace

// Accepts 1 to 64 ASCII letters, digits, hyphens or underscores. The ranges are written out so
// that the result does not depend on the locale.
bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Gives one comparable text for the theme: " #888 " with mode "light" becomes "light|#888", and
// any mode other than "dark" counts as light. Quotes, semicolons, braces and the bar are not
// admitted, because the thumb is pasted into CSS as it is and the key is later split at the bar.
std::optional<std::string> scrollbar_key(const ScrollbarTheme& theme) {
  auto thumb = text::trim(theme.thumb);
  if (thumb.empty() || thumb.size() > 64) return std::nullopt;
  for (char c : thumb) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view(" #%(),./").find(c) != std::string_view::npos;
    if (!ok) return std::nullopt;
  }
  return std::string(theme.mode == "dark" ? "dark" : "light") + "|" + std::string(thumb);
}

void apply(shell::Shell& shell, WidgetState& state, const std::vector<WidgetView>& views, const std::optional<Viewport>& viewport,
           const std::optional<ScrollbarTheme>& scrollbar) {
  if (views.size() > MAX_VIEWS)
    throw Error("too many widgets: " + std::to_string(views.size()) + " (max " + std::to_string(MAX_VIEWS) + ")");
  // The failure is carried out of the block as text and thrown only after the lock is released. An
  // exception passing through the guard would mark the lock as failed and block later applies.
  std::optional<std::string> failure;
  {
    // The apply lock is taken first, so that the window lookup and the size reads belong to this apply.
    auto g = state.apply_lock.lock();
    if (g.poisoned()) {
      failure = POISONED_LOCK;
    } else if (auto offset = window_and_offset(shell, viewport)) {
      failure = apply_locked(shell, state, views, *offset, scrollbar);
    } else {
      failure = "window \"main\" not found";
    }
  }
  if (failure) throw Error(*failure);
}

// Tells whether a full apply would have nothing to do, without changing any view or record. False
// means only that apply() must run, and covers errors too, so that apply() is the one to report
// them.
bool apply_if_unchanged(shell::Shell& shell, WidgetState& state, const std::vector<WidgetView>& views,
                        const std::optional<Viewport>& viewport, const std::optional<ScrollbarTheme>& scrollbar) {
  if (views.size() > MAX_VIEWS) return false;
  // Does not wait for a running apply, because the state it would compare against is just being
  // changed.
  auto g = state.apply_lock.try_lock();
  if (!g.owns() || g.poisoned()) return false;
  auto offset = window_and_offset(shell, viewport);
  if (!offset) return false;
  const std::optional<std::string> key = scrollbar ? scrollbar_key(*scrollbar) : std::nullopt;
  std::vector<std::string> wanted;
  wanted.reserve(views.size());
  for (const auto& v : views) {
    if (!valid_id(v.id)) return false;
    std::string label = label_of(v.id);
    if (!matches_record(state, label, v, *offset, key) || !resolves(shell, label)) return false;
    wanted.push_back(std::move(label));
  }
  // A surplus child view is a difference as well, since apply() would close it.
  for (const auto& label : shell.webview_labels())
    if (is_child_label(label) && std::find(wanted.begin(), wanted.end(), label) == wanted.end()) return false;
  return true;
}

void set_all_visible(shell::Shell& shell, WidgetState& state, bool visible) {
  bool poisoned = false;
  {
    auto g = state.apply_lock.lock();
    poisoned = g.poisoned();
    if (!poisoned) {
      // One trip to the main thread for all views, so that they vanish together.
      using Failure = std::pair<std::string, std::string>;
      std::vector<std::string> labels;
      // Failures are collected during the trip and logged afterwards, so that one failing view
      // does not stop the others.
      std::vector<Failure> failures;
      main_thread(shell, [&] {
        for (const auto& label : shell.webview_labels()) {
          if (!is_child_label(label)) continue;
          labels.push_back(label);
          try {
            visible ? shell.show_webview(label) : shell.hide_webview(label);
          } catch (const std::exception& e) {
            failures.emplace_back(label, e.what());
          }
        }
      });
      for (const auto& [label, text] : failures) log::warn(TARGET, "widget " + label + ": show/hide failed: " + text);
      // The records have to follow the views. If they still said visible after everything was
      // hidden, the next apply asking for a visible view would find no difference and leave it
      // hidden.
      auto a = state.applied_lock.lock();
      if (!a.poisoned())
        for (const auto& label : labels)
          if (auto it = state.applied.find(label); it != state.applied.end()) it->second.visible = visible;
    }
  }
  if (poisoned) throw Error(POISONED_LOCK);
}

// A view with a rule is loaded again at its current address, so that the headers are computed for
// that request. Without a rule, or when the address cannot be read, the shell's own reload is
// used.
void reload(shell::Shell& shell, WidgetState& state, const std::string& id) {
  check_open(shell, id);
  const std::string label = LABEL_PREFIX + id;
  std::shared_ptr<SharedRule> rule;
  {
    auto g = state.rules_lock.lock();
    if (auto it = state.rules.find(label); it != state.rules.end()) rule = it->second;
  }
  std::optional<std::string> address;
  try {
    address = main_thread(shell, [&] { return shell.current_url(label); });
  } catch (const std::exception&) {
  }
  if (rule && address) return load(shell, label, *address, *rule);
  main_thread(shell, [&] { shell.reload(label); });
}

// The address comes back in the parser's serialised form, the same form apply_locked stores in its
// records.
std::string current_url(shell::Shell& shell, const std::string& id) {
  check_open(shell, id);
  const std::string label = LABEL_PREFIX + id;
  std::string address = main_thread(shell, [&] { return shell.current_url(label); });
  try {
    return url::parse(address).text;
  } catch (const Error&) {
    return address;  // about:blank and other addresses without a host are passed on as they are
  }
}

void reload_after_process_end(shell::Shell& shell, WidgetState& state, const std::string& label) {
  if (!is_child_label(label)) return;
  const std::string id = id_of(label);
  log::warn(TARGET, "widget " + id + ": its web process ended — reloading the page");
  try {
    // reload() throws if the view has been closed in the meantime; that is logged here and does
    // not reach the caller.
    reload(shell, state, id);
  } catch (const std::exception& e) {
    log::warn(TARGET, "widget " + id + ": reload failed: " + e.what());
  }
}

void report_page_loading(shell::Shell& shell, const std::string& label, bool loading) {
  if (!is_child_label(label)) return;
  const std::string id = id_of(label);
  try {
    // The interface is given the widget id, without the label prefix, as it knows the widgets only
    // by id.
    shell.emit(PAGE_LOADING_EVENT, Json{{"id", id}, {"loading", loading}});
  } catch (const std::exception& e) {
    log::warn(TARGET, "widget " + id + ": the page's loading state cannot reach the interface: " + e.what());
  }
}

// Failures to close are ignored and the views' disappearance is not awaited. Records and rules are
// dropped together, so that views opened later start without old state.
void close_all(shell::Shell& shell, WidgetState& state) {
  for (const auto& label : shell.webview_labels()) {
    if (is_child_label(label)) attempt(shell, [&] { shell.close_webview(label); });
  }
  {
    auto g = state.applied_lock.lock();
    if (!g.poisoned()) state.applied.clear();
  }
  auto g = state.rules_lock.lock();
  state.rules.clear();
}

}  // namespace velmorant::widgets
