/*
 * Stands in for a real window shell by keeping windows and web views in maps and logging
 * operations for tests to read. An operation that can be made to fail calls maybe_fail first, then
 * changes the records, then calls record, so a forced failure leaves both state and log as they
 * were. Commands go in through invoke, which pumps queued jobs on the calling thread until the
 * resolver has answered. lock_ guards the queue, log, events and exit code; registry_lock_ is for
 * the two maps and, where both are held, is taken first.
 */
#include "shell/fake/fake_shell.h"

#include <chrono>

namespace velmorant::shell {
namespace {
Json rect_json(const Rect& r) { return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }
}  // namespace

// The main window and its web view exist from construction, so tests can use them before run.
FakeShell::FakeShell() : main_id_(std::this_thread::get_id()) {
  windows["main"] = FakeWindow{};
  webviews["main"] = FakeWebview{"main", "velmorant://localhost/index.html", "", {}, {0, 0, 1280, 800}, true, 1.0, {}};
}

int FakeShell::run(const AppConfig&, Handlers h) {
  // The thread that calls run becomes the main one, even if another built the shell. Pumping does
  // not change this, so jobs see is_main_thread() as true only when pumped from this thread.
  main_id_ = std::this_thread::get_id();
  handlers = std::move(h);
  if (handlers.setup) handlers.setup();
  return 0;
}

// Queues the job even when called on the main thread; it runs at a later pump, never inside this
// call.
void FakeShell::run_on_main(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(lock_);
    queue_.push_back(std::move(fn));
  }
  wake_.notify_all();
}

bool FakeShell::is_main_thread() const { return std::this_thread::get_id() == main_id_; }

void FakeShell::exit(int code) {
  std::lock_guard<std::mutex> g(lock_);
  // The first exit code is kept: exit(3) then exit(0) leaves 3, though both calls are logged.
  if (!exit_code_) exit_code_ = code;
  ops_.push_back({"exit", "", Json{{"code", code}}});
}

// Takes lock_, which is not recursive, so callers must not hold it already.
void FakeShell::record(const std::string& op, const std::string& label, Json detail) {
  std::lock_guard<std::mutex> g(lock_);
  ops_.push_back({op, label, std::move(detail)});
}

// The entry stays in failures after throwing, so the operation goes on failing until the test
// removes it.
void FakeShell::maybe_fail(const std::string& op) {
  auto it = failures.find(op);
  if (it != failures.end()) throw Error(it->second);
}

// The reference survives changes to other labels, since std::map does not move its nodes, but ends
// when this label is erased.
FakeWebview& FakeShell::view(const std::string& label) {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  auto it = webviews.find(label);
  if (it == webviews.end()) throw Error("webview not found: " + label);
  return it->second;
}

bool FakeShell::has_window(const std::string& w) {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  return windows.count(w) > 0;
}

void FakeShell::show_window(const std::string& w) {
  maybe_fail("show_window");
  // at() throws std::out_of_range for an unknown window instead of adding one, as operator[]
  // would.
  windows.at(w).visible = true;
  record("show_window", w);
}

void FakeShell::focus_window(const std::string& w) {
  maybe_fail("focus_window");
  windows.at(w).focused = true;
  record("focus_window", w);
}

void FakeShell::unminimize_window(const std::string& w) {
  maybe_fail("unminimize_window");
  record("unminimize_window", w);
}

bool FakeShell::is_fullscreen(const std::string& w) {
  maybe_fail("is_fullscreen");
  return windows.at(w).fullscreen;
}

void FakeShell::set_fullscreen(const std::string& w, bool fullscreen) {
  maybe_fail("set_fullscreen");
  windows.at(w).fullscreen = fullscreen;
  record("set_fullscreen", w, Json{{"fullscreen", fullscreen}});
}

double FakeShell::scale_factor(const std::string& w) {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  return windows.at(w).scale;
}

Size FakeShell::physical_size(const std::string& w) {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  const auto& win = windows.at(w);
  // The inner size is logical: 1280 x 800 at scale 1.5 gives 1920 x 1200.
  return Size{win.inner.width * win.scale, win.inner.height * win.scale};
}

// Views are removed here rather than by a timer, so an expired one goes when labels are listed,
// looked up with has_webview or added.
void FakeShell::drop_closed() {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  auto now = std::chrono::steady_clock::now();
  for (auto it = closing_.begin(); it != closing_.end();) {
    if (now < it->second) {
      ++it;
      continue;
    }
    // Must come before the erase below, which destroys the label that it->first refers to.
    webviews.erase(it->first);
    it = closing_.erase(it);
  }
}

std::vector<std::string> FakeShell::webview_labels() {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  // Takes registry_lock_ a second time on this thread, which is why that mutex is recursive.
  drop_closed();
  std::vector<std::string> out;
  for (const auto& [label, _] : webviews) out.push_back(label);
  return out;
}

bool FakeShell::has_webview(const std::string& label) {
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  drop_closed();
  return webviews.count(label) > 0;
}

void FakeShell::add_child_webview(const std::string& window, const ChildViewSpec& spec) {
  maybe_fail("add_child_webview");
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  drop_closed();
  // A closed view that still lingers counts as taken, so its label can be reused only after its
  // time has passed.
  if (webviews.count(spec.label)) throw Error("a webview with label `" + spec.label + "` already exists");
  webviews[spec.label] = FakeWebview{window, spec.url, spec.user_agent, spec.scripts, spec.rect, true, 1.0, {}};
  record("add_child_webview", spec.label,
         Json{{"window", window}, {"url", spec.url}, {"userAgent", spec.user_agent},
              {"scripts", spec.scripts.size()}, {"rect", rect_json(spec.rect)}});
}

void FakeShell::set_webview_bounds(const std::string& label, const Rect& rect) {
  maybe_fail("set_webview_bounds");
  view(label).rect = rect;
  record("set_webview_bounds", label, rect_json(rect));
}

Rect FakeShell::webview_bounds(const std::string& label) { return view(label).rect; }

void FakeShell::show_webview(const std::string& label) {
  maybe_fail("show_webview");
  view(label).visible = true;
  record("show_webview", label);
}

void FakeShell::hide_webview(const std::string& label) {
  maybe_fail("hide_webview");
  view(label).visible = false;
  record("hide_webview", label);
}

void FakeShell::set_webview_zoom(const std::string& label, double zoom) {
  maybe_fail("set_webview_zoom");
  view(label).zoom = zoom;
  record("set_webview_zoom", label, Json{{"zoom", zoom}});
}

// Leaves last_headers as the latest load_with_headers set them.
void FakeShell::navigate(const std::string& label, const std::string& url) {
  maybe_fail("navigate");
  view(label).url = url;
  record("navigate", label, Json{{"url", url}});
}

void FakeShell::load_with_headers(const std::string& label, const std::string& url,
                                  const std::vector<std::pair<std::string, std::string>>& headers) {
  maybe_fail("load_with_headers");
  auto& v = view(label);
  v.url = url;
  v.last_headers = headers;
  Json names = Json::array();
  for (const auto& h : headers) names.push_back(h.first);  // values are secrets: never logged
  record("load_with_headers", label, Json{{"url", url}, {"headers", names}});
}

void FakeShell::reload(const std::string& label) {
  maybe_fail("reload");
  // Called only for its throw when the label is unknown.
  view(label);
  record("reload", label);
}

std::string FakeShell::current_url(const std::string& label) {
  maybe_fail("current_url");
  return view(label).url;
}

void FakeShell::evaluate_script(const std::string& label, const std::string& script) {
  maybe_fail("evaluate_script");
  view(label);
  record("evaluate_script", label, Json{{"script", script}});
}

// With a linger time the view stays in the map and only gets a deadline. Closing it again
// meanwhile keeps the first deadline, as emplace does not overwrite.
void FakeShell::close_webview(const std::string& label) {
  maybe_fail("close_webview");
  std::lock_guard<std::recursive_mutex> g(registry_lock_);
  view(label);
  if (close_linger.count() > 0)
    closing_.emplace(label, std::chrono::steady_clock::now() + close_linger);
  else
    webviews.erase(label);
  record("close_webview", label);
}

// Events go to their own list, not to the operation log.
void FakeShell::emit(const std::string& event, const Json& payload) {
  maybe_fail("emit");
  std::lock_guard<std::mutex> g(lock_);
  events_.emplace_back(event, payload);
}

MenuBar FakeShell::default_menu_bar() {
  return MenuBar{{{"File", {}, true}, {"Edit", {}, true}, {"View", {}, true}, {"Window", {}, true}, {"Help", {}, true}}};
}

void FakeShell::set_menu_bar(const MenuBar& bar) {
  maybe_fail("set_menu_bar");
  // Ids from an earlier bar stay in menu_enabled; only those in the new bar are added or
  // overwritten.
  menu_bar = bar;
  for (const auto& sub : bar.submenus)
    for (const auto& item : sub.items) menu_enabled[item.id] = item.enabled;
  record("set_menu_bar", "");
}

void FakeShell::set_menu_item_enabled(const std::string& id, bool enabled) {
  // Changes the map alone; the item inside menu_bar keeps the flag it was set with.
  menu_enabled[id] = enabled;
  record("set_menu_item_enabled", id, Json{{"enabled", enabled}});
}

std::optional<std::string> FakeShell::file_dialog(const std::string& window, const FileDialog& dialog) {
  Json filters = Json::array();
  for (const auto& f : dialog.filters) filters.push_back(Json{{"name", f.name}, {"extensions", f.extensions}});
  // Logged before an answer is looked up, so cancelled dialogs show in the log too.
  record("file_dialog", window,
         Json{{"save", dialog.save}, {"title", dialog.title}, {"defaultName", dialog.default_name}, {"filters", filters}});
  if (dialog_answers.empty()) return std::nullopt;
  auto answer = dialog_answers.front();
  // Removed before the path check, so an answer that throws is used up as well. "/tmp/a" is
  // returned, "a" throws NoLocalPath.
  dialog_answers.pop_front();
  if (answer && !answer->starts_with("/")) throw NoLocalPath("not a local file: " + *answer);
  return answer;
}

void FakeShell::pump() {
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Swapping the queue out lets jobs run without lock_, so a job may call run_on_main; what it
    // adds waits for the next pump.
    jobs.swap(queue_);
  }
  for (auto& job : jobs) job();
}

// Pumps and tests pred at least once, even with a timeout of 0.
bool FakeShell::pump_until(const std::function<bool()>& pred, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pump();
    if (pred()) return true;
    std::unique_lock<std::mutex> g(lock_);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The wait ends early only for a queued job. A resolver's notify leaves the queue empty, so
    // the 5 ms cap is what gets pred tested again.
    wake_.wait_for(g, std::chrono::milliseconds(5), [this] { return !queue_.empty(); });
  }
}

std::pair<bool, Json> FakeShell::invoke(const std::string& name, Json args, int timeout_ms) {
  struct Answer {
    std::mutex m;
    std::optional<std::pair<bool, Json>> value;
  };
  // Shared with the resolvers, so an answer that comes after the timeout still has somewhere to
  // go.
  auto answer = std::make_shared<Answer>();
  Call call;
  call.name = name;
  call.args = std::move(args);
  call.webview = "main";
  call.window = "main";
  call.resolver.resolve = [answer, this](Json v) {
    { std::lock_guard<std::mutex> g(answer->m); answer->value = std::make_pair(true, std::move(v)); }
    wake_.notify_all();
  };
  call.resolver.reject = [answer, this](std::string e) {
    { std::lock_guard<std::mutex> g(answer->m); answer->value = std::make_pair(false, Json(e)); }
    wake_.notify_all();
  };
  bool handled = handlers.command && handlers.command(std::move(call));
  // A missing command, a timeout and a rejection all return false; only the text tells them apart.
  if (!handled) return {false, Json("Command " + name + " not found")};
  bool done = pump_until([&] { std::lock_guard<std::mutex> g(answer->m); return answer->value.has_value(); }, timeout_ms);
  if (!done) return {false, Json("timed out waiting for " + name)};
  std::lock_guard<std::mutex> g(answer->m);
  return *answer->value;
}

CloseDecision FakeShell::window_event(const std::string& window, WindowEvent event) {
  // Without a handler nothing objects to closing.
  return handlers.window_event ? handlers.window_event(window, event) : CloseDecision::Allow;
}

void FakeShell::menu_click(const std::string& id) {
  if (handlers.menu) handlers.menu(id);
}

// Returns a copy, so the caller can walk it while other threads append.
std::vector<FakeOp> FakeShell::ops() {
  std::lock_guard<std::mutex> g(lock_);
  return ops_;
}

void FakeShell::clear_ops() {
  std::lock_guard<std::mutex> g(lock_);
  ops_.clear();
}

std::vector<std::pair<std::string, Json>> FakeShell::events() {
  std::lock_guard<std::mutex> g(lock_);
  return events_;
}

std::optional<int> FakeShell::exit_code() const {
  std::lock_guard<std::mutex> g(lock_);
  return exit_code_;
}

}  // namespace velmorant::shell
