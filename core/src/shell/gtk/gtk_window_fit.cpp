// A window fits the work area of its monitor. Its minimum size is for the window's own area, and
// the window manager's frame (title bar, borders) comes around it: on a screen smaller than the
// minimum plus that frame, the minimum shrinks to what the work area holds, and a window too
// large for the work area (as it opens, restored, maximised against the old minimum) is made to
// fit and brought inside it. The frame is known only once the window manager has framed the
// window, so the fit is made again whenever the window is configured.
#include <algorithm>
#include <array>
#include <optional>

#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

struct Fit {
  const int configured_width, configured_height;  // the minimum the window was built with
  int width, height;  // the minimum in force, at first the configured one
  GdkRectangle asked{0, 0, 0, 0};  // the last fit asked of the window manager
};

// The frame's borders (left, right, top, bottom) as the window manager states them. They stay
// the same while the window changes size; the frame's own rectangle does not: on the way in or
// out of maximised or fullscreen it is read at one size and the window at another (a restored
// window inside its fullscreen frame gave a 642-px frame, and the minimum shrank to 1278 px on a
// 1920-px screen). Empty where the window manager states none.
std::optional<std::array<int, 4>> stated_borders(GdkWindow* gdk) {
  GdkAtom type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(gdk, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"), gdk_atom_intern_static_string("CARDINAL"),
                        0, 4 * 4, FALSE, &type, &format, &length, &data))
    return std::nullopt;
  std::optional<std::array<int, 4>> borders;
  // Items of format 32 come as longs.
  if (format == 32 && length == static_cast<gint>(4 * sizeof(long))) {
    const auto* items = reinterpret_cast<const long*>(data);
    borders = std::array<int, 4>{static_cast<int>(items[0]), static_cast<int>(items[1]), static_cast<int>(items[2]),
                                 static_cast<int>(items[3])};
  }
  g_free(data);
  return borders;
}

void fit(GtkWidget* widget, Fit& f) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk || !gtk_widget_get_mapped(widget)) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return;
  GdkRectangle area, frame;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(gdk, &frame);
  int width = gdk_window_get_width(gdk), height = gdk_window_get_height(gdk);
  int frame_width = 0, frame_height = 0;
  if (auto borders = stated_borders(gdk)) {
    frame_width = (*borders)[0] + (*borders)[1];
    frame_height = (*borders)[2] + (*borders)[3];
    frame = {frame.x, frame.y, width + frame_width, height + frame_height};
  } else {
    frame_width = std::max(0, frame.width - width);
    frame_height = std::max(0, frame.height - height);
  }
  // Only ever lowered: while the window manager frames the window, the frame reads as the window
  // for a moment.
  int min_width = std::clamp(area.width - frame_width, 1, f.width);
  int min_height = std::clamp(area.height - frame_height, 1, f.height);
  if (min_width != f.width || min_height != f.height) {
    f.width = min_width;
    f.height = min_height;
    gtk_widget_set_size_request(widget, min_width, min_height);
  }
  GdkWindowState state = gdk_window_get_state(gdk);
  if (state & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED)) return;
  if (frame.width <= area.width && frame.height <= area.height) return;
  // Only a window the configured minimum made too large: one larger than that is on its way back
  // from maximised or fullscreen, framed again at its old size for a moment, and the window
  // manager is about to give it its restored size.
  if (width > f.configured_width || height > f.configured_height) return;
  // Asked once; the window manager answers with configure events of the old size meanwhile.
  GdkRectangle fitted{std::clamp(frame.x, area.x, area.x + area.width - std::min(frame.width, area.width)),
                      std::clamp(frame.y, area.y, area.y + area.height - std::min(frame.height, area.height)),
                      std::min(width, area.width - frame_width), std::min(height, area.height - frame_height)};
  if (gdk_rectangle_equal(&fitted, &f.asked)) return;
  f.asked = fitted;
  gtk_window_resize(GTK_WINDOW(widget), fitted.width, fitted.height);
  gtk_window_move(GTK_WINDOW(widget), fitted.x, fitted.y);
}

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  fit(widget, *static_cast<Fit*>(data));
  return FALSE;
}

}  // namespace

void fit_to_work_area(GtkWidget* window, int min_width, int min_height) {
  auto* f = new Fit{min_width, min_height, min_width, min_height};
  g_object_set_data_full(G_OBJECT(window), "velmorant-window-fit", f, [](gpointer p) { delete static_cast<Fit*>(p); });
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), f);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_configure), f);
}

}  // namespace velmorant::shell::gtk
