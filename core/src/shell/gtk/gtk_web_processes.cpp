// Web processes of the child views. WebKit would give each view a process of its own (some 200 MB
// each); instead a new child view joins a group of fewer than VIEWS_PER_PROCESS child views, as a
// view related to one of them, and WebKit puts its page in that group's process. The main view is
// never related to a child view, so it keeps a process of its own.
//
// The child views have a web context of their own. It keeps its website data where the main
// view's context does, with it (the same cookies and storage), and the engine ends each of its
// web processes whose memory reaches its ceiling (page_memory.h): a page on the wall for days must
// not take the machine's memory, whatever its scripts keep.
//
// When a web process ends, every view it served is renewed: a fresh view in its place, in a shared
// process again (a reload would give each page a process of its own), with the same rectangle,
// visibility, zoom, scripts and user agent; the program then loads the page again (WebKit forgets
// the address of a page whose process has ended, so the view keeps the address of each page it
// shows or was asked to load). A view whose process ends again before its page has loaded is
// renewed only after a pause, RETRY_FIRST_S doubled with each such end up to RETRY_MOST_S and
// back to the first once a page has loaded: a page that brings its process down cannot do so in a
// loop, and no view is left empty for good. From the end of its process until its renewed view has
// a page again, the program is told that the view's page is loading.
//
// When the main view's own process ends, the dashboard's page is loaded again: a wall left
// running for weeks comes back by itself. A page that ends its process again at once is loaded
// again only after a pause, so that it cannot spin.
//
// The main view's web process is asked every PROBE_INTERVAL_S for a trivial answer (in a script
// world of its own, so the page's globals stay untouched). One that has not answered within
// UNRESPONSIVE_STEPS of them (20 s) is ended, and the page is loaded again with RESTARTED_MARK
// in its address, from which it tells the user. (WebKit's own responsiveness check of a shown page runs only
// after user input, and a wall has nobody at it.) The wall comes back from the saved settings;
// what the page held unsaved is lost, as it was with the process stuck. The limit is far above
// the longest work the page does at a time (a settings document at its size limit takes a second
// or two to read, a few more on a loaded machine) and, with the interval, well inside the
// startup watchdog's 45 s, so a page that hangs as it starts is loaded again before the program
// would give up. A page that waits on one of its confirmation or input panels answers nothing
// until the panel closes, and is not hung: the steps do not count while one is open.
#include "lib/log.h"
#include "platform/machine_memory.h"
#include "shell/gtk/gtk_state.h"
#include "shell/gtk/page_memory.h"
#include "shell/gtk/view_settings.h"

namespace velmorant::shell::gtk {
namespace {

constexpr const char* TARGET = "velmorant_dashboard_lib::shell";
constexpr int VIEWS_PER_PROCESS = 8;
constexpr guint RETRY_FIRST_S = 5;
constexpr guint RETRY_MOST_S = 300;

// The child views' context, made with the first of them.
WebKitWebContext* child_context(State& s) {
  if (s.child_context) return s.child_context;
  auto ceiling = page_memory_ceiling(platform::machine_memory(), VIEWS_PER_PROCESS,
                                     g_getenv("VELMORANT_PAGE_MEMORY_CEILING_MIB"));
  if (!ceiling.refused.empty()) log::warn(TARGET, ceiling.refused + "; the ceiling follows the machine's memory");
  log::info(TARGET, "child web views: a memory ceiling of " + std::to_string(ceiling.mib) +
                        " MiB for each web process of up to " + std::to_string(VIEWS_PER_PROCESS) + " pages");
  s.page_ceiling_mib = ceiling.mib;
  s.child_context = new_child_context(webkit_web_context_get_website_data_manager(s.context), ceiling.mib);
  return s.child_context;
}

// The group for a new view and a live view of that group to relate it to (none: a new group).
std::pair<int, WebKitWebView*> pick_group(State& s, const Webview& joining) {
  std::map<int, std::pair<int, WebKitWebView*>> groups;  // group → views, one live view
  for (auto& [label, v] : s.webviews) {
    if (&v == &joining || !v.child || !v.view || v.process_ended) continue;
    auto& g = groups[v.process_group];
    g.first++;
    g.second = v.view;
  }
  for (const auto& [group, members] : groups)
    if (members.first < VIEWS_PER_PROCESS) return {group, members.second};
  return {s.next_process_group++, nullptr};
}

Webview* find_view(State& s, WebKitWebView* view) {
  for (auto& [label, v] : s.webviews)
    if (v.view == view) return &v;
  return nullptr;
}

void renew(State& s, Webview& v) {
  WebKitWebView* old = v.view;
  v.stands_in = !v.page_uri.empty();
  double zoom = webkit_web_view_get_zoom_level(old);
  bool visible = gtk_widget_get_visible(GTK_WIDGET(old));
  forget_child(s, v);
  GtkWidget* overlay = window(s, v.window).overlay;
  gtk_widget_destroy(GTK_WIDGET(old));

  v.process_ended = false;
  v.loaded_since_renewal = false;
  v.header_host.clear();
  v.header_load_pending = false;
  v.view = new_child_view(s, v);
  prepare_child(s, v);
  webkit_web_view_set_zoom_level(v.view, zoom);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(v.view));
  gtk_widget_set_visible(GTK_WIDGET(v.view), visible);
}

gboolean renew_ended(gpointer data) {
  auto& s = *static_cast<State*>(data);
  s.renewal = 0;
  std::vector<std::string> renewed;
  for (auto& [label, v] : s.webviews) {
    if (!v.child || !v.process_ended || v.retry) continue;
    renew(s, v);
    renewed.push_back(label);
  }
  for (const auto& label : renewed)
    if (s.handlers.web_process_ended && s.webviews.count(label)) s.handlers.web_process_ended(label);
  return G_SOURCE_REMOVE;
}

struct Retry {
  State* s;
  std::string label;
};

gboolean renew_after_pause(gpointer data) {
  auto& [s, label] = *static_cast<Retry*>(data);
  auto it = s->webviews.find(label);
  if (it == s->webviews.end()) return G_SOURCE_REMOVE;
  it->second.retry = 0;
  renew(*s, it->second);
  if (s->handlers.web_process_ended) s->handlers.web_process_ended(label);
  return G_SOURCE_REMOVE;
}

void set_page_loading(State& s, Webview& v, bool loading) {
  if (v.page_loading == loading) return;
  v.page_loading = loading;
  if (s.handlers.child_page_loading) s.handlers.child_page_loading(v.label, loading);
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    default:
      return "was terminated";
  }
}

// Every view of the process is told in turn; those that had loaded their page are renewed
// together once all have been told, each of the others after its pause.
void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& s = *static_cast<State*>(data);
  Webview* v = find_view(s, view);
  if (!v) return;
  std::string ended = "web view " + v->label + ": its web process " + reason_text(reason);
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
    ended += " of " + std::to_string(static_cast<unsigned>(s.page_ceiling_mib * PAGE_MEMORY_KILL_THRESHOLD)) +
             " MiB (its ceiling " + std::to_string(s.page_ceiling_mib) + " MiB)";
  v->process_ended = true;
  set_page_loading(s, *v, true);
  if (v->loaded_since_renewal) {
    log::warn(TARGET, ended);
    if (!s.renewal) s.renewal = g_idle_add(renew_ended, &s);
    return;
  }
  guint pause = v->retry_pause_s ? v->retry_pause_s : RETRY_FIRST_S;
  v->retry_pause_s = pause * 2 < RETRY_MOST_S ? pause * 2 : RETRY_MOST_S;
  log::warn(TARGET, ended + " again before the page loaded; loading it again in " + std::to_string(pause) + " s");
  v->retry = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, pause, renew_after_pause, new Retry{&s, v->label},
                                        [](gpointer r) { delete static_cast<Retry*>(r); });
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& s = *static_cast<State*>(data);
  Webview* v = find_view(s, view);
  if (!v) return;
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    v->page_uri = uri ? uri : "";
    v->stands_in = false;
    set_page_loading(s, *v, false);
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    v->loaded_since_renewal = true;
    v->retry_pause_s = 0;
  }
}

struct MainView {
  State* s;
  WebKitWebView* view;
  std::string page;
  gint64 last_load = 0;  // monotonic µs
  guint probe_timer = 0;
  bool probe_sent = false;  // a probe is unanswered
  guint probe = 0;          // that probe's number: an answer to an older one, or to a probe of a
                            // page since replaced (WebKit may never answer those), is not counted
  guint missed = 0;         // probe steps the unanswered probe has waited through
  bool ended_unresponsive = false;
  ~MainView() {
    if (probe_timer) g_source_remove(probe_timer);
  }
};

constexpr gint64 RELOAD_PAUSE_US = 10 * G_USEC_PER_SEC;
// Counted in steps of the probe's own timer, so that a pause of the program itself (a long
// command, a suspended machine) is not taken for a page that stopped answering.
constexpr guint PROBE_INTERVAL_S = 5;
constexpr guint UNRESPONSIVE_STEPS = 4;  // 20 s
constexpr const char* RESTARTED_MARK = "?restarted=unresponsive";

MainView* main_view_of(gpointer view) {
  return static_cast<MainView*>(g_object_get_data(G_OBJECT(view), "velmorant-main-view"));
}

void forget_probe(MainView* m) {
  m->probe_sent = false;
  m->missed = 0;
  m->probe++;
}

void on_main_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* m = static_cast<MainView*>(data);
  forget_probe(m);
  gint64 now = g_get_monotonic_time();
  guint delay_ms = now - m->last_load < RELOAD_PAUSE_US ? RELOAD_PAUSE_US / 1000 : 0;
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !m->ended_unresponsive)
    log::warn(TARGET, std::string("the dashboard's page: its web process ") + reason_text(reason) +
                          "; loading it again" + (delay_ms ? " in 10 s" : ""));
  g_object_ref(view);
  g_timeout_add(delay_ms, [](gpointer v) -> gboolean {
    auto* view = WEBKIT_WEB_VIEW(v);
    if (auto* m = main_view_of(view)) {
      m->last_load = g_get_monotonic_time();
      std::string page = m->page + (m->ended_unresponsive ? RESTARTED_MARK : "");
      m->ended_unresponsive = false;
      load_own_page(*m->s, view, page);
    }
    g_object_unref(view);
    return G_SOURCE_REMOVE;
  }, view);
}

void on_probe_answered(GObject* view, GAsyncResult* result, gpointer probe) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  g_clear_error(&error);
  if (auto* m = main_view_of(view); m && m->probe == GPOINTER_TO_UINT(probe)) forget_probe(m);
}

gboolean probe(gpointer data) {
  auto* m = static_cast<MainView*>(data);
  if (!m->probe_sent) {
    m->probe_sent = true;
    webkit_web_view_call_async_javascript_function(m->view, "return 0", -1, nullptr, "velmorant-probe", nullptr,
                                                   nullptr, on_probe_answered, GUINT_TO_POINTER(m->probe));
  } else if (m->s->script_dialogs) {
    // The page waits on the user.
  } else if (++m->missed >= UNRESPONSIVE_STEPS && !m->ended_unresponsive) {
    log::warn(TARGET, "the dashboard's page: its web process has not answered for " +
                          std::to_string(m->missed * PROBE_INTERVAL_S) + " s; ending it and loading the page again");
    m->ended_unresponsive = true;
    webkit_web_view_terminate_web_process(m->view);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_main_view(State& s, WebKitWebView* view, const std::string& page) {
  auto* m = new MainView{&s, view, page, g_get_monotonic_time()};
  g_object_set_data_full(G_OBJECT(view), "velmorant-main-view", m, [](gpointer p) { delete static_cast<MainView*>(p); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_main_terminated), m);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer m) {
    if (event == WEBKIT_LOAD_COMMITTED) forget_probe(static_cast<MainView*>(m));
  }), m);
  m->probe_timer = g_timeout_add_seconds(PROBE_INTERVAL_S, probe, m);
}

WebKitWebView* new_child_view(State& s, Webview& v) {
  auto [group, peer] = pick_group(s, v);
  v.process_group = group;
  gpointer view = peer ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", peer, "settings", v.settings,
                                      "user-content-manager", v.content, nullptr)
                       : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", child_context(s), "settings", v.settings,
                                      "user-content-manager", v.content, nullptr);
  return WEBKIT_WEB_VIEW(view);
}

void watch_web_process(State& s, Webview& v) {
  g_signal_connect(v.view, "web-process-terminated", G_CALLBACK(on_terminated), &s);
  g_signal_connect(v.view, "load-changed", G_CALLBACK(on_load_changed), &s);
}

void forget_web_process(State& s, Webview& v) {
  if (v.retry) g_source_remove(v.retry);
  v.retry = 0;
  set_page_loading(s, v, false);
}

}  // namespace velmorant::shell::gtk
