// The invoke bridge of the main web view: window.webkit.messageHandlers.velmorant.postMessage(
// {cmd, args, key}) returns a Promise answered with the JSON text {"ok": value} or {"err": text}.
// WebKit delivers the messages of every frame of the view and does not say which frame sent one,
// so the program's own page, in the top frame only, is handed a key made anew at each start, and
// a message without that key is refused. Child views have no such handler.
//
// A message is measured before it is written to its JSON text: one whose text would be larger
// than MESSAGE_LIMIT, or nested deeper than the parser reads, is refused with the reason and never
// written or parsed. One measured small within the first step is written, read and handled at
// once. A larger one is measured and written in steps of bounded work on the main thread, between
// which the window and the commands sent after it go on, then parsed on a thread of its own;
// large messages are gone through one after the other and handled in the order they came. (The page sends nothing whose order against a later
// message matters unanswered: its settings and notes saves go one at a time.) Once a large
// message has been answered, the memory it took is handed back to the system.
#include <algorithm>
#include <atomic>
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
// Messages longer than this are gone through in steps and parsed off the main thread.
constexpr size_t PARSE_ON_MAIN_LIMIT = 256 * 1024;
// What one step of a large message goes through: a few milliseconds' work.
constexpr size_t STEP = 1024 * 1024;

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

// One message on its way: gone through on the main thread (while `text` is set), then read
// (parsed, or the reason it is refused) by whichever thread parsed it.
struct Inbound {
  PendingReply* pending;
  std::unique_ptr<MessageText> text;
  bool measured = false;
  std::string json;
  Json message;
  std::string refusal;  // the answer's error text in place of a command's answer
  std::atomic<bool> read = false;  // set last
};

struct Bridge {
  State* s;
  std::deque<std::unique_ptr<Inbound>> large;  // the large messages, in the order they came
  guint stepper = 0;  // idle source that goes through them
};

std::string refusal(MessageText::Step step, const MessageText& text) {
  switch (step) {
    case MessageText::Step::TooLarge:
      return "command message refused: larger than " +
             std::to_string(static_cast<uint64_t>(MESSAGE_LIMIT) / (1024 * 1024)) + " MiB";
    case MessageText::Step::TooDeep:
      return "malformed command message: nested deeper than " + std::to_string(json::MAX_DEPTH) + " levels";
    default:
      return "malformed command message: " + text.error();
  }
}

void parse(Inbound& in) {
  try {
    in.message = json::parse_keeping_duplicates(in.json);
  } catch (const std::exception& e) {
    in.refusal = std::string("malformed command message: ") + e.what();
  }
  std::string().swap(in.json);
  in.read.store(true, std::memory_order_release);
}

void handle(State& s, Inbound& in) {
  PendingReply* pending = in.pending;
  Json& message = in.message;
  // A message refused as it was read runs nothing and is answered with the reason; a message from
  // anywhere but our own page's top frame carries no key and is only refused.
  if (!in.refusal.empty()) return answer(pending, Json{{"err", in.refusal}});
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

// One step of the first large message not yet gone through; the next steps are asked for while
// any is left.
gboolean step(gpointer data) {
  auto& b = *static_cast<Bridge*>(data);
  auto next = std::find_if(b.large.begin(), b.large.end(), [](const auto& in) { return in->text != nullptr; });
  if (next == b.large.end()) {
    b.stepper = 0;
    return G_SOURCE_REMOVE;
  }
  Inbound& in = **next;
  MessageText::Step r = in.measured ? in.text->write(STEP, in.json) : in.text->measure(MESSAGE_LIMIT, STEP);
  if (r == MessageText::Step::Going) return G_SOURCE_CONTINUE;
  if (r == MessageText::Step::Done && !in.measured) {
    in.measured = true;
    in.json.reserve(in.text->size());
    return G_SOURCE_CONTINUE;
  }
  bool written = r == MessageText::Step::Done;
  if (!written) in.refusal = refusal(r, *in.text);
  in.text.reset();
  if (!written) {
    in.read.store(true, std::memory_order_release);
    drain(b);
    return G_SOURCE_CONTINUE;
  }
  Inbound* raw = &in;
  Bridge* bp = &b;
  std::thread([bp, raw] {
    parse(*raw);
    g_main_context_invoke(nullptr, [](gpointer d) -> gboolean {
      drain(*static_cast<Bridge*>(d));
      return G_SOURCE_REMOVE;
    }, bp);
  }).detach();
  return G_SOURCE_CONTINUE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& b = *static_cast<Bridge*>(data);
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  auto in = std::make_unique<Inbound>();
  in->pending = pending;
  in->text = std::make_unique<MessageText>(value);
  MessageText::Step r = in->text->measure(MESSAGE_LIMIT, PARSE_ON_MAIN_LIMIT);
  if (r == MessageText::Step::Done && in->text->size() <= PARSE_ON_MAIN_LIMIT) {
    // Small: written by the engine, read and handled at once.
    in->text.reset();
    char* text = jsc_value_to_json(value, 0);
    in->json = text ? text : "null";
    g_free(text);
    parse(*in);
    handle(*b.s, *in);
    return TRUE;
  }
  if (r != MessageText::Step::Going && r != MessageText::Step::Done) {
    in->refusal = refusal(r, *in->text);
    in->text.reset();
    handle(*b.s, *in);
    return TRUE;
  }
  if (r == MessageText::Step::Done) {
    in->measured = true;
    in->json.reserve(in->text->size());
  }
  pending->large = true;
  b.large.push_back(std::move(in));
  // Below the page's input and drawing, and the messages WebKit brings in.
  if (!b.stepper) b.stepper = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, step, &b, nullptr);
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
  auto* bridge = new Bridge{&s, {}, 0};
  g_object_set_data_full(G_OBJECT(manager), "velmorant-bridge", bridge, [](gpointer b) { delete static_cast<Bridge*>(b); });
  g_signal_connect(manager, "script-message-with-reply-received::velmorant", G_CALLBACK(on_message), bridge);
}

}  // namespace velmorant::shell::gtk
