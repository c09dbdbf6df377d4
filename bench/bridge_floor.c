/* The yardstick of the bridge benchmark: what WebKitGTK itself spends to carry a page's messages
 * to the program. One window with one web view runs the benchmark's script on a bare page; its
 * messages go to a handler that answers each at once with null, without reading it. When the
 * script is done, its figures are printed with the program's peak resident memory, and the
 * program ends.
 *   velmorant-bridge-floor SCRIPT
 * SCRIPT is a function expression taking post(message) → Promise and resolving with the figures.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean on_message(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                           gpointer data) {
  (void)manager;
  (void)data;
  JSCValue *answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

static long peak_kib(void) {
  FILE *f = fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  if (f) fclose(f);
  return kib;
}

static void on_done(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
  (void)manager;
  (void)data;
  char *figures = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("{\"figures\":%s,\"peakKiB\":%ld}\n", figures, peak_kib());
  fflush(stdout);
  g_free(figures);
  gtk_main_quit();
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  WebKitUserContentManager *manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor", NULL);
  g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(manager, "done");
  g_signal_connect(manager, "script-message-received::done", G_CALLBACK(on_done), NULL);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  char *page = g_strdup_printf(
      "<!doctype html><html><body><script>"
      "const post = (message) => window.webkit.messageHandlers.floor.postMessage(message);"
      "(%s)(post).then((figures) => window.webkit.messageHandlers.done.postMessage(JSON.stringify(figures)));"
      "</script></body></html>",
      argv[1]);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, NULL);
  g_free(page);
  gtk_main();
  return 0;
}
