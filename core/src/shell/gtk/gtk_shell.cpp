// The GTK backend: event loop, windows, menu, events to the page and file dialogs.
#include "shell/gtk/gtk_shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "shell/gtk/bridge_key.h"
#include "shell/gtk/gtk_state.h"
#include "shell/gtk/view_settings.h"

namespace velmorant::shell {
namespace fs = std::filesystem;
using gtk::State;

namespace gtk {

// The reference points into s.windows and on_destroy erases the entry, so a caller must not keep
// it across anything that runs the event loop. An unknown label throws and adds no entry, which
// operator[] would do.
Window& window(State& s, const std::string& label) {
  auto it = s.windows.find(label);
  if (it == s.windows.end()) throw Error("window not found: " + label);
  return it->second;
}

namespace {

// A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and an empty HOME counts as
// unset. With XDG_DATA_HOME unset, HOME=/home/user gives /home/user/.local/share; with neither set
// the result is /tmp/.local/share. run() appends the program's identifier.
std::string data_home() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return x;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::string cache_home() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return x;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.cache";
}

// The rectangle in both calls is the one on_configure last took in the normal state, or the
// restored or configured one before that. The current flags go onto a copy, so w.geometry itself
// is not changed here.
void remember_geometry(State& s, Window& w) {
  s.window_state->remember(w.label, w.geometry);
  auto g = w.geometry;
  g.maximized = w.maximized;
  g.fullscreen = w.fullscreen;
  s.window_state->remember(w.label, g);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* pair = static_cast<std::pair<State*, std::string>*>(data);
  State& s = *pair->first;
  auto& w = window(s, pair->second);
  // A maximized or fullscreen window reports the size of the screen area it fills. Taking that
  // over would lose the rectangle to go back to: a window of 1000 by 700 that is maximized keeps
  // 1000 by 700 in w.geometry.
  if (!w.fullscreen && !w.maximized) {
    int x, y, width, height;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    w.geometry.x = x;
    w.geometry.y = y;
    w.geometry.width = width;
    w.geometry.height = height;
  }
  remember_geometry(s, w);
  if (s.handlers.window_event) s.handlers.window_event(w.label, WindowEvent::Resized);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* pair = static_cast<std::pair<State*, std::string>*>(data);
  State& s = *pair->first;
  auto& w = window(s, pair->second);
  // The flags are set before the two calls below because remember_geometry reads them from w. This
  // event also comes for other changes, such as losing the focus; watch_top_edge then does
  // nothing, since it acts only when the flag and the running timer disagree.
  w.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  w.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  watch_top_edge(w, w.fullscreen);
  remember_geometry(s, w);
  if (s.handlers.window_event) s.handlers.window_event(w.label, WindowEvent::Resized);
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* pair = static_cast<std::pair<State*, std::string>*>(data);
  State& s = *pair->first;
  // TRUE stops GTK's own handling of the close request, which would destroy the window. Without a
  // handler, or with any answer other than HoldBack, the window is destroyed and on_destroy clears
  // up after it.
  if (s.handlers.window_event &&
      s.handlers.window_event(pair->second, WindowEvent::CloseRequested) == CloseDecision::HoldBack)
    return TRUE;
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* pair = static_cast<std::pair<State*, std::string>*>(data);
  State& s = *pair->first;
  // The timer behind the top edge was given the address of this Window, so it has to be stopped
  // before the entry is erased below; its next step would otherwise read freed memory.
  if (auto it = s.windows.find(pair->second); it != s.windows.end()) stop_watching_top_edge(it->second);
  {
    // The metrics are shared with has_window and metrics_of, which take the same lock. The lock is
    // held for this erase alone and is free again before the loop is told to quit.
    std::lock_guard<std::mutex> g(s.registry_lock);
    s.metrics.erase(pair->second);
  }
  s.windows.erase(pair->second);
  // The loop ends with the last window, and run() then saves the window state and returns. Before
  // run() has made the loop the pointer is null.
  if (s.windows.empty() && s.loop) g_main_loop_quit(s.loop);
}

// Escape reaches the exit-fullscreen item only while the item is enabled (in fullscreen);
// otherwise it goes to the page.
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& s = *static_cast<State*>(data);
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  for (const auto& [id, item] : s.menu_items) {
    // Only set_menu_bar sets this mark, and only on items whose accelerator is Escape. Those items
    // are not in the accelerator group, so this handler is the one way the key reaches them. TRUE
    // keeps the key press from going on to the page.
    const char* accel = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "velmorant-accel"));
    if (accel && std::string(accel) == "Escape" && gtk_widget_get_sensitive(item)) {
      if (s.handlers.menu) s.handlers.menu(id);
      return TRUE;
    }
  }
  return FALSE;
}

// Both update the metrics of a window that is still there, never bring back a destroyed one.
void on_view_allocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* pair = static_cast<std::pair<State*, std::string>*>(data);
  std::lock_guard<std::mutex> g(pair->first->registry_lock);
  auto it = pair->first->metrics.find(pair->second);
  if (it == pair->first->metrics.end()) return;
  // This is the allocation of the overlay, so a menu bar standing above the page is not counted.
  // The values are logical pixels; physical_size multiplies them by the scale.
  it->second.width = allocation->width;
  it->second.height = allocation->height;
}

void on_scale_changed(GtkWidget* widget, GParamSpec*, gpointer data) {
  auto* pair = static_cast<std::pair<State*, std::string>*>(data);
  std::lock_guard<std::mutex> g(pair->first->registry_lock);
  auto it = pair->first->metrics.find(pair->second);
  if (it != pair->first->metrics.end()) it->second.scale = gtk_widget_get_scale_factor(widget);
}

// The metrics of a window, or the "window not found" failure.
WindowMetrics metrics_of(State& s, const std::string& label) {
  // The result is a copy, so the caller works on consistent numbers after the lock is released.
  std::lock_guard<std::mutex> g(s.registry_lock);
  auto it = s.metrics.find(label);
  if (it == s.metrics.end()) throw Error("window not found: " + label);
  return it->second;
}

using MenuContext = std::pair<State*, std::string>;

void on_menu_item(GtkMenuItem*, gpointer data) {
  auto* c = static_cast<MenuContext*>(data);
  // The id "quit" is reserved: it ends the loop here and the program's menu handler never hears of
  // it from this callback. The exit code stays as it is.
  if (c->second == "quit") {
    if (c->first->loop) g_main_loop_quit(c->first->loop);
    return;
  }
  if (c->first->handlers.menu) c->first->handlers.menu(c->second);
}

// GLib calls this when the signal connection goes away, at the latest with the menu item, so each
// item's context lives exactly as long as it can be activated.
void free_menu_item(gpointer data, GClosure*) { delete static_cast<MenuContext*>(data); }

// The order of the steps matters: the view is built with its bridge and guards, the saved state is
// applied, the signals are connected, the registries are filled, and only then does the page load
// and the window get realized. The callbacks look the window up by its label, so the entries must
// exist before events arrive.
void create_window(State& s, const WindowConfig& cfg) {
  Window w;
  w.label = cfg.label;
  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w.window), cfg.title.c_str());
  gtk_widget_set_size_request(w.window, cfg.min_width, cfg.min_height);
  gtk::fit_to_work_area(w.window, cfg.min_width, cfg.min_height);
  gtk_window_set_default_size(GTK_WINDOW(w.window), cfg.width, cfg.height);
  w.geometry.width = cfg.width;
  w.geometry.height = cfg.height;

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  w.menubar_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  w.overlay = gtk_overlay_new();
  gtk_box_pack_start(GTK_BOX(box), w.menubar_box, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), w.overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(w.window), box);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  gtk::install_bridge(s, content);
  gtk::install_frame_guard(content);
  WebKitSettings* settings = new_view_settings();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "settings", settings,
                                            "user-content-manager", content, nullptr));
  // The view holds its own references to the settings and the content manager, so the ones taken
  // here are given back.
  g_object_unref(settings);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(w.overlay), view);
  gtk::install_child_placement(w);
  gtk::install_script_dialogs(s, WEBKIT_WEB_VIEW(view));
  gtk::install_navigation_guard(WEBKIT_WEB_VIEW(view));
  if (!cfg.ground.empty()) gtk::set_ground(w.window, WEBKIT_WEB_VIEW(view), cfg.ground);

  // The saved state replaces the configured size set above, but never goes below the minimum: a
  // saved width of 600 with a minimum of 800 opens at 800. The position is used only when both
  // coordinates were saved; otherwise the window manager places the window.
  if (auto saved = s.window_state->restore(cfg.label)) {
    gtk_window_set_default_size(GTK_WINDOW(w.window), std::max(saved->width, cfg.min_width),
                                std::max(saved->height, cfg.min_height));
    if (saved->x && saved->y) gtk_window_move(GTK_WINDOW(w.window), *saved->x, *saved->y);
    if (saved->maximized) gtk_window_maximize(GTK_WINDOW(w.window));
    if (saved->fullscreen) gtk_window_fullscreen(GTK_WINDOW(w.window));
    // Until the window reports a rectangle of its own, remember_geometry writes back the saved one
    // and not the configured size.
    w.geometry = *saved;
  }

  // The callbacks get the label and not the address of w, because w is a local that is copied into
  // s.windows further down.
  auto* key = new std::pair<State*, std::string>(&s, cfg.label);
  g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), key);
  g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_window_state), key);
  g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), key);
  g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), key);
  g_signal_connect(w.window, "key-press-event", G_CALLBACK(on_key), &s);
  g_signal_connect(w.window, "notify::scale-factor", G_CALLBACK(on_scale_changed), key);
  g_signal_connect(w.overlay, "size-allocate", G_CALLBACK(on_view_allocated), key);

  // Only the content is shown, not the window itself, which stays hidden until the end of this
  // function or a later show_window.
  gtk_widget_show_all(box);
  {
    std::lock_guard<std::mutex> g(s.registry_lock);
    auto& v = s.webviews[cfg.label];
    v.label = v.window = cfg.label;
    v.view = WEBKIT_WEB_VIEW(view);
    // This creates the metrics entry. on_view_allocated ignores a label without one, so it has to
    // stand before realizing the window brings the first sizes.
    s.metrics[cfg.label].scale = gtk_widget_get_scale_factor(w.window);
  }
  s.windows[cfg.label] = w;
  // The page is joined to the origin as it is and so has to begin with a slash; an empty one
  // becomes /index.html.
  std::string page = std::string(ORIGIN) + (cfg.page.empty() ? "/index.html" : cfg.page);
  gtk::watch_main_view(s, WEBKIT_WEB_VIEW(view), page);
  gtk::load_own_page(s, WEBKIT_WEB_VIEW(view), page);
  // Realized while its page loads (the main thread waits for the web process meanwhile), so
  // that showing it later only maps it: some 2 ms sooner on the screen (bench/startup.js).
  gtk_widget_realize(w.window);
  if (cfg.visible) gtk_widget_show(w.window);
}

}  // namespace
}  // namespace gtk

// The thread is noted here already so that is_main_thread has an answer before run(), which notes
// it again for the thread that runs the loop.
GtkShell::GtkShell() : s_(std::make_unique<State>()) { s_->main_id = std::this_thread::get_id(); }
GtkShell::~GtkShell() = default;

// The instance is claimed before GTK is opened, so a second start ends without a display. The
// window exists before the setup handler runs, so setup can already reach it by its label, for
// example to set the menu bar. The result is the code given to exit(), or 1 when the display
// cannot be opened or setup throws a std::exception.
int GtkShell::run(const AppConfig& config, Handlers handlers) {
  s_->main_id = std::this_thread::get_id();
  s_->config = config;
  s_->handlers = std::move(handlers);
  s_->bridge_key = gtk::new_bridge_key();
  // Services in order: native dialogs (GTK itself), the single-instance guard, the window state.
  // A hand-over arrives on the guard's thread; the program hears of it on the main thread.
  auto claim = platform::SingleInstance::claim(config.identifier, [this](std::vector<std::string> args, std::string cwd) {
    run_on_main([this, args = std::move(args), cwd = std::move(cwd)]() mutable {
      if (s_->handlers.second_instance) s_->handlers.second_instance(std::move(args), std::move(cwd));
    });
  });
  if (claim.outcome == platform::SingleInstance::Outcome::HandedOver)
    std::printf("%s is already running: its window was brought to the front.\n", config.product_name.c_str());
  if (claim.outcome == platform::SingleInstance::Outcome::NoAnswer)
    std::fprintf(stderr, "%s is already running but did not answer within %lld seconds.\n",
                 config.product_name.c_str(),
                 static_cast<long long>(platform::SingleInstance::HANDOVER_WAIT.count() / 1000));
  // Both a hand-over and a running instance that gave no answer end this process with status 0.
  if (claim.outcome != platform::SingleInstance::Outcome::First) std::exit(0);
  s_->single_instance = std::move(claim.guard);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: cannot open the display\n", config.product_name.c_str());
    return 1;
  }
  if (config.icon.rgba) {
    // The pixbuf does not copy the pixels and is given no function to free them, so
    // config.icon.rgba must stay valid as long as the icon is in use. Rows are packed at four
    // bytes a pixel: a width of 32 gives a row of 128 bytes.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(config.icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, config.icon.width,
                                               config.icon.height, config.icon.width * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  s_->window_state = std::make_unique<gtk::WindowStateStore>(config.identifier);

  // WebKit's GStreamer player pauses a video that leaves the screen (a panel hidden while another
  // is shown alone, a background tab) and, in the WebKitGTK we run on, often fails to resume it:
  // the element says it plays while its picture and time stand still. A wall's videos are live
  // pictures, so they keep playing; the web processes inherit this from the environment.
  g_setenv("WEBKIT_GST_ALLOW_PLAYBACK_OF_INVISIBLE_VIDEOS", "1", FALSE);
  std::string data = (fs::path(gtk::data_home()) / config.identifier).string();
  std::string cache = (fs::path(gtk::cache_home()) / config.identifier).string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  s_->context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The scheme is registered before create_window, because the page loaded there fetches its parts
  // over it.
  gtk::install_scheme(*s_);

  gtk::create_window(*s_, config.window);
  try {
    if (s_->handlers.setup) s_->handlers.setup();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: setup failed: %s\n", config.product_name.c_str(), e.what());
    return 1;
  }
  s_->loop = g_main_loop_new(nullptr, FALSE);
  // A call of exit() during setup finds no loop to quit and only sets the flag; without this test
  // the loop would start and the request would be lost.
  if (!s_->quitting) g_main_loop_run(s_->loop);
  // Positions and sizes were remembered as the events came in, so saving works even when the last
  // window is already destroyed.
  s_->window_state->save();
  return s_->exit_code;
}

// While the loop runs, a call from the main thread runs fn at once, before this returns, and a
// call from another thread queues it. The function is moved to the heap, and the last argument
// frees it once it has run or its source is dropped.
void GtkShell::run_on_main(std::function<void()> fn) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(d);
        // An exception must not unwind through GLib's C frames, so a std::exception ends here and
        // the caller is not told of it.
        try {
          (*f)();
        } catch (const std::exception&) {
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

bool GtkShell::is_main_thread() const { return std::this_thread::get_id() == s_->main_id; }

void GtkShell::exit(int code) {
  // The first call decides: exit(3) followed by exit(0) still ends with 3.
  if (s_->quitting) return;
  s_->quitting = true;
  s_->exit_code = code;
  if (s_->loop) g_main_loop_quit(s_->loop);
}

bool GtkShell::has_window(const std::string& label) {
  // The metrics are asked instead of s.windows because they are the registry kept under this lock;
  // both lose a label in on_destroy.
  std::lock_guard<std::mutex> g(s_->registry_lock);
  return s_->metrics.count(label) > 0;
}

void GtkShell::show_window(const std::string& label) { gtk_widget_show(gtk::window(*s_, label).window); }

void GtkShell::focus_window(const std::string& label) {
  gtk_window_present_with_time(GTK_WINDOW(gtk::window(*s_, label).window), GDK_CURRENT_TIME);
}

void GtkShell::unminimize_window(const std::string& label) {
  gtk_window_deiconify(GTK_WINDOW(gtk::window(*s_, label).window));
}

bool GtkShell::is_fullscreen(const std::string& label) { return gtk::window(*s_, label).fullscreen; }

void GtkShell::set_fullscreen(const std::string& label, bool fullscreen) {
  auto& w = gtk::window(*s_, label);
  if (fullscreen)
    gtk_window_fullscreen(GTK_WINDOW(w.window));
  else
    gtk_window_unfullscreen(GTK_WINDOW(w.window));
  // The window manager answers asynchronously: wait a little for the reported state.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  // Each turn may dispatch any pending event, even the destruction of this window, so the label is
  // checked before operator[], which would otherwise insert an empty Window. For the same reason w
  // is not used past this point. If no matching state arrives within 500 ms, the call returns
  // without an error.
  while (s_->windows.count(label) && s_->windows[label].fullscreen != fullscreen &&
         std::chrono::steady_clock::now() < deadline) {
    // With nothing pending the loop sleeps 2 ms, so that the wait does not keep a processor busy.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
}

double GtkShell::scale_factor(const std::string& label) { return gtk::metrics_of(*s_, label).scale; }

Size GtkShell::physical_size(const std::string& label) {
  auto m = gtk::metrics_of(*s_, label);
  // An overlay of 1280 by 720 at scale 2 gives 2560 by 1440.
  return Size{static_cast<double>(m.width * m.scale), static_cast<double>(m.height * m.scale)};
}

MenuBar GtkShell::default_menu_bar() {
  // The four empty menus are skipped by set_menu_bar, so of this bar only File with Quit is shown.
  // The id "quit" is handled by on_menu_item itself.
  return MenuBar{{{"File", {{"quit", "Quit", "<Control>q", true}}, true},
                  {"Edit", {}, true},
                  {"View", {}, true},
                  {"Window", {}, true},
                  {"Help", {}, true}}};
}

void GtkShell::set_menu_bar(const MenuBar& bar) {
  auto& w = gtk::window(*s_, "main");
  // The entries point at items of the old bar, which attach_menubar destroys at the end, so they
  // are dropped first and filled again below.
  s_->menu_items.clear();

  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(w.window), accel);
  GtkWidget* menubar = gtk_menu_bar_new();
  for (const auto& sub : bar.submenus) {
    if (sub.items.empty()) continue;  // GTK shows no empty menus
    GtkWidget* top = gtk_menu_item_new_with_label(sub.text.c_str());
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : sub.items) {
      GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_widget_set_sensitive(mi, item.enabled);
      guint key = 0;
      GdkModifierType mods{};
      // Text that is empty or cannot be parsed leaves key at 0, and the item then gets no
      // accelerator; "<Control>q" gives the key q with the Control modifier.
      gtk_accelerator_parse(item.accelerator.c_str(), &key, &mods);
      if (item.accelerator == "Escape") {
        // Shown in the menu; the window's key handler delivers it only while enabled.
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(mi))), key, mods);
        g_object_set_data_full(G_OBJECT(mi), "velmorant-accel", g_strdup("Escape"), g_free);
      } else if (key) {
        gtk_widget_add_accelerator(mi, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
      }
      auto* ctx = new std::pair<State*, std::string>(s_.get(), item.id);
      g_signal_connect_data(mi, "activate", G_CALLBACK(gtk::on_menu_item), ctx, gtk::free_menu_item,
                            GConnectFlags(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
      // An id used twice leaves the later item here, and set_menu_item_enabled then reaches only
      // that one.
      s_->menu_items[item.id] = mi;
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_widget_set_sensitive(top, sub.enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(menubar), top);
  }
  // This puts the new bar where the current mode wants it: above the page, or hidden in the
  // overlay while the window is fullscreen.
  gtk::attach_menubar(w, menubar);
}

void GtkShell::set_menu_item_enabled(const std::string& id, bool enabled) {
  // Only items are found here, not the submenus that hold them. Disabling an Escape item also
  // gives the key back to the page, since on_key tests the same sensitivity.
  auto it = s_->menu_items.find(id);
  if (it == s_->menu_items.end()) throw Error("menu item not found: " + id);
  gtk_widget_set_sensitive(it->second, enabled);
}

namespace {

// The path of a chosen file address whose host is empty or "localhost"; otherwise nothing, with
// the reason in `why`.
std::optional<std::string> local_path_of_address(GtkFileChooser* fc, std::optional<std::string>& why) {
  char* uri = gtk_file_chooser_get_uri(fc);
  if (!uri) {
    why = "the dialog gave no file";
    return std::nullopt;
  }
  std::optional<std::string> path;
  char* host = nullptr;
  GError* error = nullptr;
  if (char* local = g_filename_from_uri(uri, &host, &error)) {
    std::string h = host ? host : "";
    if (h.empty() || h == "localhost") path = local;
    else why = "the file lies on the host " + h + ", not on this computer";
    g_free(local);
  } else {
    why = error ? error->message : std::string("not a file address: ") + uri;
  }
  // The message has been copied into why by now, so the error can be freed.
  if (error) g_error_free(error);
  g_free(host);
  g_free(uri);
  return path;
}

}  // namespace

// There are three outcomes: a path, nothing when the user cancels, and NoLocalPath when a file was
// chosen but has no path on this computer. The dialog runs the event loop until it is answered, so
// other callbacks go on meanwhile.
std::optional<std::string> GtkShell::file_dialog(const std::string& label, const FileDialog& d) {
  auto& w = gtk::window(*s_, label);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      d.title.c_str(), GTK_WINDOW(w.window), d.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  if (d.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    if (!d.default_name.empty()) gtk_file_chooser_set_current_name(fc, d.default_name.c_str());
  }
  for (const auto& f : d.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // Extensions come without their dot: "png" becomes the pattern *.png.
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(fc, filter);
  }
  std::optional<std::string> result;
  std::optional<std::string> no_local_path;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (char* path = gtk_file_chooser_get_filename(fc)) {
      result = path;
      g_free(path);
    } else {
      result = local_path_of_address(fc, no_local_path);
    }
  }
  g_object_unref(chooser);
  // Thrown only after the chooser is released, so the failure does not leak it.
  if (no_local_path) throw NoLocalPath(*no_local_path);
  return result;
}

}  // namespace velmorant::shell
