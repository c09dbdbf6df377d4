// The page's confirm() and prompt() answered with native modal dialogs attached to the window,
// so that they stand above the child web views. While one is open the page's script waits on it
// (the main view's watch knows it from the count in the state).
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

struct Pending {
  State* s;
  WebKitScriptDialog* dialog;
  GtkWidget* entry;
};

void on_response(GtkDialog* widget, int response, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  bool ok = response == GTK_RESPONSE_OK;
  if (webkit_script_dialog_get_dialog_type(p->dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    // Cancel leaves the text unset: the page's prompt() answers null.
    if (ok) webkit_script_dialog_prompt_set_text(p->dialog, gtk_entry_get_text(GTK_ENTRY(p->entry)));
  } else {
    webkit_script_dialog_confirm_set_confirmed(p->dialog, ok);
  }
  webkit_script_dialog_close(p->dialog);
  p->s->script_dialogs--;
  webkit_script_dialog_unref(p->dialog);
  gtk_widget_destroy(GTK_WIDGET(widget));
  delete p;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_CONFIRM && type != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  GtkWindow* parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Dashboard");
  gtk_dialog_add_buttons(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  auto* pending = new Pending{static_cast<State*>(data), webkit_script_dialog_ref(dialog), nullptr};
  pending->s->script_dialogs++;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    pending->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(pending->entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(pending->entry), TRUE);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    gtk_box_pack_end(GTK_BOX(area), pending->entry, FALSE, FALSE, 0);
  }
  g_signal_connect(box, "response", G_CALLBACK(on_response), pending);
  gtk_widget_show_all(box);
  if (pending->entry) {
    // The cursor waits after the default text, so typing adds to it.
    gtk_widget_grab_focus(pending->entry);
    gtk_editable_set_position(GTK_EDITABLE(pending->entry), -1);
  }
  return TRUE;
}

}  // namespace

void install_script_dialogs(State& s, WebKitWebView* main_view) {
  g_signal_connect(main_view, "script-dialog", G_CALLBACK(on_script_dialog), &s);
}

}  // namespace velmorant::shell::gtk
