// The command table: every command the interface may call, with its kind and its argument reading.
#include <algorithm>

#include "audio_meter/levelmeter.h"
#include "config/config.h"
#include "content_apis/feed_fetch.h"
#include "content_apis/news.h"
#include "content_apis/rss.h"
#include "content_apis/weather.h"
#include "deployment/deployment.h"
#include "feedback/feedback.h"
#include "machine_info/machine_info.h"
#include "update/update.h"
#include "app/dispatcher.h"
#include "app/shell_commands.h"
#include "app/window_events.h"
#include "files/files.h"
#include "notes/notes.h"
#include "widgets/widgets.h"
#include "platform/peer_share.h"

namespace velmorant {
namespace {

// A copy of the AI settings, taken before any network work.
ollama::OllamaConfig ai_settings(const App& app) { return app.ollama ? app.ollama->config() : ollama::OllamaConfig{}; }

// This and the two accessors below turn an unset handle in App into an Error with a readable text,
// where the handlers would otherwise dereference null. The reference is good only as long as App
// keeps its shared_ptr.
widgets::WidgetState& widget_state(const App& app) {
  if (!app.widgets) throw Error("the web widget host is not set up");
  return *app.widgets;
}

audio_meter::LevelmeterState& levelmeter_state(const App& app) {
  if (!app.levelmeter) throw Error("the level meter is not set up");
  return *app.levelmeter;
}

files::FileWatchState& file_watch_state(const App& app) {
  if (!app.file_watches) throw Error("the file watches are not set up");
  return *app.file_watches;
}

// The peer that a feed address's first request goes to.
std::string feed_peer(const std::string& address) {
  // The peer is taken from the address that the site table gives for the normalised text, not from
  // the text as typed, since the table may name another host.
  return platform::peers::peer_of(content_apis::site_table_address(content_apis::normalise_address(address)));
}

std::string rss_peer(const Args& a) { return feed_peer(a.text("url")); }
std::string url_peer(const Args& a) { return platform::peers::peer_of(a.text("url")); }

// A digest reads its feeds one after another: its calls wait in the line of all of their peers.
std::string news_peers(const Args& a) {
  // Holds the peers already in the line. Feeds on a.example, b.example and a.example again give
  // "a.example b.example": the order of first appearance stays, and repeats and feeds without a
  // peer are left out.
  std::vector<std::string> seen;
  std::string line;
  for (const auto& address : content_apis::news_feeds(content_apis::split_feed_list(a.text("urls")))) {
    std::string peer = feed_peer(address);
    if (peer.empty() || std::find(seen.begin(), seen.end(), peer) != seen.end()) continue;
    // The blank depends on seen being empty for the first peer, and the next step moves peer away,
    // so the line must be extended before the push.
    line += (seen.empty() ? "" : " ") + peer;  // hosts hold no blanks
    seen.push_back(std::move(peer));
  }
  return line;
}

// Makes the missing path an explicit null for the page, which can then tell it from an empty
// string.
Json path_or_null(const std::optional<std::string>& path) { return path ? Json(*path) : Json(nullptr); }

// An integer argument that must lie in 0..max; outside it the invalid-arguments text.
uint64_t bounded_arg(const Args& a, const char* key, uint64_t max, const char* expected) {
  int64_t v = a.integer(key);
  // The sign is tested before the cast, as -1 would turn into 18446744073709551615. With a max of
  // 4294967295, both -1 and 4294967296 are refused and 0 passes.
  if (v < 0 || static_cast<uint64_t>(v) > max)
    throw Error(Args::invalid(key, a.command(), "invalid value: integer `" + std::to_string(v) + "`, expected " + expected));
  return static_cast<uint64_t>(v);
}

}  // namespace

// Rows are positional: name, kind and handler, then optional fields. A row that sets only the last
// one, the peer function, has to fill the two before it, as fetch_rss does with std::nullopt and
// nullptr. The handlers capture nothing and take their state from App on each call, so the table
// itself holds none.
const std::vector<Command>& command_table() {
  // A function-local static is built on the first call, once even if several threads arrive
  // together.
  static const std::vector<Command> table = {
      // Application shell
      {"open_url", Kind::Sync,
       [](App&, const Args& a) { shell_commands::open_url(a.text("url")); return Json(nullptr); }},
      {"app_version", Kind::Sync, [](App&, const Args&) { return Json(shell_commands::app_version()); }},
      {"show_main_window", Kind::Sync,
       [](App& app, const Args&) { shell_commands::show_main_window(app); return Json(nullptr); }},
      {"toggle_fullscreen", Kind::Sync,
       [](App& app, const Args& a) { return Json(shell_commands::toggle_fullscreen(app, a.window())); }},
      {"flush_complete", Kind::Sync,
       [](App& app, const Args&) { shell_commands::flush_complete(app); return Json(nullptr); }},
      {"close_dialog", Kind::Sync,
       [](App&, const Args& a) { window_events::close_dialog(a.boolean("open")); return Json(nullptr); }},

      // Settings
      {"load_settings", Kind::Async, [](App&, const Args&) { return config::load(); }},
      {"save_settings", Kind::Async,
       [](App&, const Args& a) { config::save_settings(a.value("settings")); return Json(nullptr); }},
      {"get_dashboard_config", Kind::Sync,
       [](App&, const Args&) { return Json{{"htmlReloadMinutes", config::load_html_reload_minutes()}}; }},

      // Web widget host
      {"widgets_apply", Kind::Async,
       [](App& app, const Args& a) {
         // The quick path below reads its arguments with this same function, so both judge the
         // same views, viewport and scrollbar.
         auto in = widgets::read_apply_args(a);
         widgets::apply(app.shell, widget_state(app), in.views, in.viewport, in.scrollbar);
         return Json(nullptr);
       },
       std::nullopt,
       // While the page redraws, most applies change nothing: those are answered at once.
       [](App& app, const Args& a) -> std::optional<Json> {
         // A std::exception here, from bad arguments or a missing widget state, is not the answer
         // to the call: it ends in nullopt, and the handler above meets the same fault and reports
         // it.
         try {
           auto in = widgets::read_apply_args(a);
           if (widgets::apply_if_unchanged(app.shell, widget_state(app), in.views, in.viewport, in.scrollbar))
             return Json(nullptr);
         } catch (const std::exception&) {
         }
         // nullopt says that no answer was found here; the Json(nullptr) above is a complete
         // answer whose value is null.
         return std::nullopt;
       }},
      {"widget_reload", Kind::Async,
       [](App& app, const Args& a) { widgets::reload(app.shell, widget_state(app), a.text("id")); return Json(nullptr); }},
      {"widget_current_url", Kind::Async,
       [](App& app, const Args& a) { return Json(widgets::current_url(app.shell, a.text("id"))); }},
      {"widgets_set_all_visible", Kind::Async,
       [](App& app, const Args& a) { widgets::set_all_visible(app.shell, widget_state(app), a.boolean("visible")); return Json(nullptr); }},
      {"widgets_close_all", Kind::Async, [](App& app, const Args&) { widgets::close_all(app.shell, widget_state(app)); return Json(nullptr); }},

      // Content services and AI
      {"fetch_rss", Kind::Blocking,
       [](App& app, const Args& a) {
         // The arguments are read before the fetch, so a bad one fails without network work. A
         // call without titlesOnly counts as false.
         auto url = a.text("url");
         auto lang = a.opt_text("targetLang");
         bool titles_only = a.opt_boolean("titlesOnly").value_or(false);
         // Starts as an array because a default Json is null: a feed without items must answer [].
         Json list = Json::array();
         for (const auto& item : content_apis::fetch_rss(url, ai_settings(app), lang, titles_only))
           list.push_back(item.to_json());
         return list;
       },
       std::nullopt, nullptr, rss_peer},
      {"fetch_news", Kind::Blocking,
       [](App& app, const Args& a) {
         auto urls = a.text("urls");
         // UINT64_MAX >> 1 is the largest int64_t, so the upper bound refuses nothing here and
         // only negative counts fail.
         auto count = bounded_arg(a, "count", UINT64_MAX >> 1, "usize");
         auto lang = a.opt_text("targetLang");
         return content_apis::fetch_and_summarize_news(urls, count, lang, ai_settings(app)).to_json();
       },
       std::nullopt, nullptr, news_peers},
      {"fetch_weather", Kind::Blocking,
       [](App&, const Args& a) { return content_apis::weather_for_city(a.text("city")).to_json(); }},
      {"ollama_status", Kind::Blocking,
       [](App& app, const Args&) { return ollama::status(ai_settings(app)).to_json(); }},
      {"ollama_set_config", Kind::Async,
       [](App& app, const Args& a) {
         // Both texts are read before set_config, so a fault in the second cannot leave the new
         // host paired with the old model.
         auto host = a.text("host");
         auto model = a.text("model");
         // Without the shared state there is nowhere to keep host and model; the answer is then
         // the status of a default configuration.
         if (!app.ollama) return ollama::status(ollama::OllamaConfig{}).to_json();
         app.ollama->set_config(host, model);
         return app.ollama->status().to_json();
       }},
      {"ollama_generate", Kind::Blocking,
       [](App& app, const Args& a) {
         auto prompt = a.text("prompt");
         // The bound makes the narrowing lossless: unchecked, 4294967296 would be cast to 0
         // tokens.
         auto max_tokens = static_cast<uint32_t>(bounded_arg(a, "maxTokens", UINT32_MAX, "u32"));
         return Json(ollama::generate(ai_settings(app), prompt, max_tokens));
       }},

      // Audio level meter
      {"start_levelmeter", Kind::Blocking,
       [](App& app, const Args& a) {
         // Locals fix the order of reading. C++ leaves the order of a call's arguments open, so
         // with two bad ones, which is reported could differ between builds.
         auto id = a.text("widgetId");
         auto device = a.opt_text("device");
         levelmeter_state(app).start(id, device, app.shell);
         return Json(nullptr);
       }},
      {"stop_levelmeter", Kind::Async,
       [](App& app, const Args& a) { levelmeter_state(app).stop(a.text("widgetId")); return Json(nullptr); }},
      {"reset_levelmeter", Kind::Async,
       [](App& app, const Args& a) { levelmeter_state(app).reset_integrated(a.text("widgetId")); return Json(nullptr); }},
      {"list_audio_inputs", Kind::Blocking, [](App&, const Args&) { return audio_meter::list_input_devices(); }},

      // Notes and file widgets
      {"notes_read", Kind::Async, [](App&, const Args& a) { return Json(notes::notes_read(a.text("path"))); }},
      {"notes_write", Kind::Async,
       [](App&, const Args& a) {
         auto path = a.text("path");
         auto html = a.text("html");
         auto read_sha256 = a.text("readSha256");
         notes::notes_write(path, html, read_sha256);
         return Json(nullptr);
       }},
      {"notes_keep_copy", Kind::Async,
       [](App&, const Args& a) {
         auto path = a.text("path");
         auto html = a.text("html");
         return Json(notes::notes_keep_copy(path, html));
       }},
      {"notes_watch", Kind::Async,
       [](App& app, const Args& a) {
         // Watches for notes go into the same FileWatchState as those of file_watch, and
         // file_unwatch is the table's one command to end either, by id alone. An id should
         // therefore be unique across both kinds of widget.
         auto id = a.text("id");
         auto path = a.text("path");
         notes::notes_watch(app.shell, file_watch_state(app), id, path);
         return Json(nullptr);
       }},
      {"notes_pick_file", Kind::Async,
       [](App& app, const Args& a) { return path_or_null(notes::notes_pick_file(app.shell, a.window(), a.boolean("save"))); }},
      {"file_pick", Kind::Async, [](App& app, const Args& a) { return path_or_null(files::file_pick(app.shell, a.window())); }},
      {"file_read", Kind::Async, [](App&, const Args& a) { return files::file_read(a.text("path")).to_json(); }},
      {"file_watch", Kind::Async,
       [](App& app, const Args& a) {
         auto id = a.text("id");
         auto path = a.text("path");
         files::file_watch(app.shell, file_watch_state(app), id, path);
         return Json(nullptr);
       }},
      {"file_unwatch", Kind::Async,
       [](App& app, const Args& a) { files::file_unwatch(file_watch_state(app), a.text("id")); return Json(nullptr); }},

      // Update, feedback and machine identity
      {"check_update", Kind::Blocking,
       [](App& app, const Args&) { return update::check_update_blocking(deployment::load(), *app.update_offer).to_json(); }},
      {"run_update", Kind::Blocking,
       [](App& app, const Args& a) {
         // Works on the same offer object that check_update is given. App creates it by default,
         // which is why it is dereferenced without the null check that the other handles get.
         auto url = a.text("url");
         auto sha256 = a.text("sha256");
         update::run_update_blocking(url, sha256, deployment::load(), *app.update_offer, app.shell);
         return Json(nullptr);
       }},
      {"send_feedback", Kind::Blocking,
       [](App&, const Args& a) {
         // A payload refused with an exception ends the command here, before the deployment is
         // loaded or anything is sent.
         auto payload = feedback::read_payload(a.value("payload"), "payload", a.command());
         feedback::send_feedback_blocking(payload, deployment::load());
         return Json(nullptr);
       }},
      {"probe_url", Kind::Blocking,
       [](App&, const Args& a) { return Json(update::probe_url(a.text("url"), deployment::load())); }, Json(false),
       nullptr, url_peer},
      {"machine_serial", Kind::Async, [](App&, const Args&) { return Json(machine_info::machine_serial()); }},
  };
  // The table is const and lives until the program ends, so callers may keep pointers to its rows.
  return table;
}

}  // namespace velmorant
