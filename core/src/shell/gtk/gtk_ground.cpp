// Backgrounds the toolkit would leave to the window. The ground colour of a window is what the
// window and its web view show before the page has painted, so that the first frame already has
// the page's own ground instead of the toolkit's; the menu bar then draws the toolkit's own
// background itself, also where it comes down over the page in fullscreen.
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {

void paint_background(GtkWidget* widget, const std::string& colour) {
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = "* { background-color: " + colour + "; }";
  if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr))
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

void set_ground(GtkWidget* window, WebKitWebView* main_view, const std::string& colour) {
  GdkRGBA rgba;
  if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
  webkit_web_view_set_background_color(main_view, &rgba);
  paint_background(window, colour);
}

}  // namespace velmorant::shell::gtk
