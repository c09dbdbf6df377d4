// The invoke bridge of the main web view: window.webkit.messageHandlers.velmorant.postMessage(
// {cmd, args, key}) returns a Promise answered with the JSON text {"ok": value} or {"err": text}.
// WebKit delivers the messages of every frame of the view and does not say which frame sent one,
// so the program's own page, in the top frame only, is handed a key made anew at each start, and
// a message without that key is refused. Child views have no such handler.
//
// A message is measured before it is read: one larger than MESSAGE_LIMIT is refused with the
// reason and never converted or parsed. A large one is parsed on a thread of its own, so that the
// window and the commands sent after it go on meanwhile; large messages are handled in the order
// they came. (The page sends nothing whose order against a later message matters unanswered: its
// settings and notes saves go one at a time.) Once a large message has been answered, the memory
// it took is handed back to the system.
#include <atomic>
#include <cstring>
#include <deque>

#include "config/config.h"
#include "lib/json.h"
#include "platform/allocator.h"
#include "shell/gtk/bridge_key.h"
#include "shell/gtk/gtk_state.h"
#include "shell/gtk/message_size.h"

namespace velmorant::shell::gtk {
namespace {

// The largest message the page sends is a settings document at the settings file's own limit.
constexpr double MESSAGE_LIMIT = double(config::SETTINGS_LIMIT + 1024 * 1024);
// Messages longer than this are parsed off the main thread.
constexpr size_t PARSE_ON_MAIN_LIMIT = 256 * 1024;

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool large = false;  // the memory it took is handed back once it is answered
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
  // The command has let go of its arguments by the time the next second begins.
  if (p->large) g_timeout_add_seconds(1, [](gpointer) -> gboolean {
    platform::release_free_memory();
    return G_SOURCE_REMOVE;
  }, nullptr);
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

// One message on its way: read (parsed, or the reason it could not be) or still being parsed.
struct Inbound {
  PendingReply* pending;
  std::unique_ptr<char, decltype(&g_free)> text{nullptr, &g_free};
  Json message;
  std::string unreadable;
  std::atomic<bool> read = false;  // set last, by whichever thread parsed it
};

struct Bridge {
  State* s;
  std::deque<std::unique_ptr<Inbound>> large;  // the large messages, in the order they came
};

void parse(Inbound& in) {
  try {
    in.message = json::parse_keeping_duplicates(in.text ? in.text.get() : "null");
  } catch (const std::exception& e) {
    in.unreadable = std::string(": ") + e.what();
  }
  in.text.reset();
  in.read.store(true, std::memory_order_release);
}

void handle(State& s, Inbound& in) {
  PendingReply* pending = in.pending;
  Json& message = in.message;
  // Text that is not JSON (or nested too deep) runs nothing and is answered with the reason; a
  // message from anywhere but our own page's top frame carries no key and is only refused.
  if (!in.unreadable.empty()) return answer(pending, Json{{"err", "malformed command message" + in.unreadable}});
  if (!from_our_page(s, message))
    return answer(pending, Json{{"err", "commands are only served to the dashboard's own page"}});
  if (!message.contains("cmd") || !message["cmd"].is_string())
    return answer(pending, Json{{"err", "malformed command message"}});
  std::string name = message["cmd"].get<std::string>();
  auto given = message.find("args");
  Json args = given != message.end() ? std::move(*given) : Json::object();
  if (shell_command(s, name, args, pending)) return;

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
}

// Handles the large messages that have been read, in order, up to the first still being parsed.
void drain(Bridge& b) {
  while (!b.large.empty() && b.large.front()->read.load(std::memory_order_acquire)) {
    std::unique_ptr<Inbound> in = std::move(b.large.front());
    b.large.pop_front();
    handle(*b.s, *in);
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& b = *static_cast<Bridge*>(data);
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  if (!within_limit(value, MESSAGE_LIMIT)) {
    answer(pending, Json{{"err", "command message refused: larger than " +
                                     std::to_string(static_cast<uint64_t>(MESSAGE_LIMIT) / (1024 * 1024)) + " MiB"}});
    return TRUE;
  }
  auto in = std::make_unique<Inbound>();
  in->pending = pending;
  in->text.reset(jsc_value_to_json(value, 0));
  if (!in->text || std::strlen(in->text.get()) <= PARSE_ON_MAIN_LIMIT) {
    parse(*in);
    handle(*b.s, *in);
    return TRUE;
  }
  pending->large = true;
  Inbound* raw = in.get();
  b.large.push_back(std::move(in));
  Bridge* bp = &b;
  std::thread([bp, raw] {
    parse(*raw);
    g_main_context_invoke(nullptr, [](gpointer d) -> gboolean {
      drain(*static_cast<Bridge*>(d));
      return G_SOURCE_REMOVE;
    }, bp);
  }).detach();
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
  auto* bridge = new Bridge{&s, {}};
  g_object_set_data_full(G_OBJECT(manager), "velmorant-bridge", bridge, [](gpointer b) { delete static_cast<Bridge*>(b); });
  g_signal_connect(manager, "script-message-with-reply-received::velmorant", G_CALLBACK(on_message), bridge);
}

}  // namespace velmorant::shell::gtk
