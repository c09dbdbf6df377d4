// The invoke bridge of the main web view: window.webkit.messageHandlers.velmorant.postMessage(
// {cmd, args, key}) returns a Promise answered with the JSON text {"ok": value} or {"err": text}.
// WebKit delivers the messages of every frame of the view and does not say which frame sent one,
// so the program's own page, in the top frame only, is handed a key made anew at each start, and
// a message without that key is refused. Child views have no such handler.
#include "lib/json.h"
#include "shell/gtk/bridge_key.h"
#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// The answer's text goes to the page as a string made from its bytes, without a copy and without
// the scan for its end.
void answer(PendingReply* p, const Json& body) {
  auto* text = new std::string(json::write(body));
  GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                             [](gpointer t) { delete static_cast<std::string*>(t); }, text);
  JSCValue* value = jsc_value_new_string_from_bytes(p->context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(p->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->context);
  delete p;
}

// The answer may come from any thread; the reply is touched on the main thread only.
void deliver(State* s, PendingReply* p, Json body) {
  if (std::this_thread::get_id() == s->main_id) return answer(p, body);
  using Job = std::pair<PendingReply*, Json>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        auto* job = static_cast<Job*>(d);
        answer(job->first, job->second);
        delete job;
        return G_SOURCE_REMOVE;
      },
      new Job(p, std::move(body)), nullptr);
}

bool from_our_page(State& s, const Json& message) {
  return is_own_page(webkit_web_view_get_uri(webview(s, "main").view)) && carries_key(message, s.bridge_key);
}

// The window-shell commands the page may use; every other one is refused.
bool shell_command(State& s, const std::string& name, const Json&, PendingReply* p) {
  if (name.rfind("plugin:", 0) != 0) return false;
  if (name == "plugin:window|is_fullscreen") {
    answer(p, Json{{"ok", window(s, "main").fullscreen}});
  } else {
    answer(p, Json{{"err", "shell command " + name + " is not allowed"}});
  }
  return true;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& s = *static_cast<State*>(data);
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  Json message;
  std::string unreadable;
  try {
    std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_json(value, 0), &g_free);
    message = json::parse_keeping_duplicates(text ? text.get() : "null");
  } catch (const std::exception& e) {
    unreadable = std::string(": ") + e.what();
  }
  // Text that is not JSON (or nested too deep) runs nothing and is answered with the reason; a
  // message from anywhere but our own page's top frame carries no key and is only refused.
  if (!unreadable.empty()) {
    answer(pending, Json{{"err", "malformed command message" + unreadable}});
    return TRUE;
  }
  if (!from_our_page(s, message)) {
    answer(pending, Json{{"err", "commands are only served to the dashboard's own page"}});
    return TRUE;
  }
  if (!message.contains("cmd") || !message["cmd"].is_string()) {
    answer(pending, Json{{"err", "malformed command message"}});
    return TRUE;
  }
  std::string name = message["cmd"].get<std::string>();
  auto given = message.find("args");
  Json args = given != message.end() ? std::move(*given) : Json::object();
  if (shell_command(s, name, args, pending)) return TRUE;

  Call call;
  call.name = name;
  call.args = std::move(args);
  call.webview = "main";
  call.window = "main";
  State* sp = &s;
  call.resolver.resolve = [sp, pending](Json v) { deliver(sp, pending, Json{{"ok", std::move(v)}}); };
  call.resolver.reject = [sp, pending](std::string text) { deliver(sp, pending, Json{{"err", std::move(text)}}); };
  bool handled = s.handlers.command && s.handlers.command(std::move(call));
  if (!handled) answer(pending, Json{{"err", "Command " + name + " not found"}});
  return TRUE;
}

}  // namespace

void install_bridge(State& s, WebKitUserContentManager* manager) {
  // The key goes to the top frame of our own page only, where src/lib/shell takes it.
  std::string script = "Object.defineProperty(window, '__velmorantBridgeKey', {value: '" + s.bridge_key +
                       "', configurable: true});";
  const std::string own_page = std::string(ORIGIN) + "/*";
  const char* own_pages[] = {own_page.c_str(), nullptr};
  WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(manager, us);
  webkit_user_script_unref(us);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "velmorant", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::velmorant", G_CALLBACK(on_message), &s);
}

}  // namespace velmorant::shell::gtk
