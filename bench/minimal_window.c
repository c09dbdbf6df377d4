/* The yardstick of the start-up benchmark: the least a WebKitGTK program does to show a window
 * with a page in it. One hidden window with one web view loads a small page whose first script
 * asks for the window, as the dashboard's page does; the window is then shown and focused.
 *   velmorant-minimal-window [TITLE]
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char *PAGE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Minimal</title></head>"
    "<body style=\"background:#202020;color:#e0e0e0;font-family:sans-serif\"><p>Minimal window</p>"
    "<script>window.webkit.messageHandlers.show.postMessage(null);</script></body></html>";

static void on_show(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer window) {
  (void)manager;
  (void)result;
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "Minimal WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  WebKitUserContentManager *manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(manager, "show");
  g_signal_connect(manager, "script-message-received::show", G_CALLBACK(on_show), window);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, NULL);
  gtk_main();
  return 0;
}
