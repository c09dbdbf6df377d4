// The menu bar in fullscreen: hidden, it comes down over the top of the page while the pointer
// rests at the top edge of the screen, and goes again once the pointer has left it with no menu
// open. Outside fullscreen it stands above the page as usual.
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

constexpr guint WATCH_STEP_MS = 100;
constexpr int REST_STEPS = 3;  // how long the pointer rests at the edge before the bar comes down
constexpr int EDGE = 2;        // pixels from the top that count as the edge

void move_menubar(Window& w, GtkWidget* to) {
  if (!w.menubar || gtk_widget_get_parent(w.menubar) == to) return;
  g_object_ref(w.menubar);
  if (GtkWidget* from = gtk_widget_get_parent(w.menubar)) gtk_container_remove(GTK_CONTAINER(from), w.menubar);
  if (to == w.overlay) {
    gtk_widget_set_valign(w.menubar, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(w.overlay), w.menubar);
  } else {
    gtk_box_pack_start(GTK_BOX(to), w.menubar, FALSE, FALSE, 0);
  }
  g_object_unref(w.menubar);
}

bool pointer_in_window(GtkWidget* window, int& x, int& y) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_window_get_device_position(gdk, pointer, &x, &y, nullptr);
  return x >= 0 && x < gtk_widget_get_allocated_width(window) && y >= 0;
}

void reveal(Window& w, bool shown) {
  if (shown == gtk_widget_get_visible(w.menubar)) return;
  if (shown) gtk_overlay_reorder_overlay(GTK_OVERLAY(w.overlay), w.menubar, -1);  // above the child views
  gtk_widget_set_visible(w.menubar, shown);
}

gboolean watch(gpointer data) {
  auto& w = *static_cast<Window*>(data);
  if (!w.menubar) return G_SOURCE_CONTINUE;
  int x = 0, y = 0;
  bool inside = pointer_in_window(w.window, x, y);
  if (!gtk_widget_get_visible(w.menubar)) {
    w.edge_rest = inside && y < EDGE ? w.edge_rest + 1 : 0;
    if (w.edge_rest >= REST_STEPS) reveal(w, true);
  } else {
    bool menu_open = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(w.menubar)) != nullptr;
    bool over_bar = inside && y < gtk_widget_get_allocated_height(w.menubar);
    if (!menu_open && !over_bar) {
      w.edge_rest = 0;
      reveal(w, false);
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_top_edge(Window& w, bool fullscreen) {
  if (fullscreen && !w.edge_watch) {
    move_menubar(w, w.overlay);
    if (w.menubar) gtk_widget_hide(w.menubar);
    w.edge_rest = 0;
    w.edge_watch = g_timeout_add(WATCH_STEP_MS, watch, &w);
  } else if (!fullscreen && w.edge_watch) {
    g_source_remove(w.edge_watch);
    w.edge_watch = 0;
    move_menubar(w, w.menubar_box);
    if (w.menubar) gtk_widget_show(w.menubar);
  }
}

void attach_menubar(Window& w, GtkWidget* menubar) {
  if (w.menubar) gtk_widget_destroy(w.menubar);
  w.menubar = menubar;
  paint_background(menubar, "@theme_bg_color");
  gtk_widget_show_all(menubar);
  move_menubar(w, w.edge_watch ? w.overlay : w.menubar_box);
  if (w.edge_watch) gtk_widget_hide(menubar);
}

void stop_watching_top_edge(Window& w) {
  if (w.edge_watch) g_source_remove(w.edge_watch);
  w.edge_watch = 0;
}

}  // namespace velmorant::shell::gtk
