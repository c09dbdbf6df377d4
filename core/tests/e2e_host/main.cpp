// velmorant-e2e-host: the program's core on the real GTK window shell, driven by a test over
// standard input instead of by the interface page. Each input line is a JSON object
// {"id": n, "cmd": name, "args": {...}}; each answer is one output line {"id": n, "ok": value} or
// {"id": n, "err": text}. Besides the program's commands it answers:
//   @bounds {label}   where the shell has laid out that web view, in logical pixels
//   @counts           the web-view operations since the last @counts, by name
//   @eval {label, js} runs a script in that web view (answers null at once)
//   @emit {event, payload} sends an event to the main web view's page (answers null at once)
// The main web view shows a plain page of one colour, so child views stand out on screenshots.
// The core's log lines go to standard error, where a test can look for its warnings.
// Built with the tests only; it is not part of the shipped program.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>

#include "e2e_host/counting_shell.h"
#include "app/app_config.h"
#include "app/program.h"
#include "lib/log.h"
#include "shell/gtk/gtk_shell.h"

namespace {

using velmorant::Json;
namespace shell = velmorant::shell;

std::mutex out_lock;

void answer(const Json& id, const char* kind, const Json& value) {
  std::lock_guard<std::mutex> g(out_lock);
  std::cout << Json{{"id", id}, {kind, value}}.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
}

struct Host {
  velmorant::e2e::CountingShell* counting;
  velmorant::Program* program;
  std::string buffer;
};

void handle(Host& host, const std::string& line) {
  Json msg;
  try {
    msg = Json::parse(line);
  } catch (const std::exception& e) {
    answer(nullptr, "err", std::string("not JSON: ") + e.what());
    return;
  }
  Json id = msg.value("id", Json());
  std::string cmd = msg.value("cmd", "");
  auto given = msg.find("args");
  Json args = given != msg.end() ? std::move(*given) : Json::object();
  try {
    if (cmd == "@bounds") {
      auto r = host.counting->webview_bounds(args.at("label").get<std::string>());
      return answer(id, "ok", Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
    }
    if (cmd == "@counts") return answer(id, "ok", Json(host.counting->take_counts()));
    if (cmd == "@eval") {
      host.counting->evaluate_script(args.at("label").get<std::string>(), args.at("js").get<std::string>());
      return answer(id, "ok", nullptr);
    }
    if (cmd == "@emit") {
      host.counting->emit(args.at("event").get<std::string>(), args.at("payload"));
      return answer(id, "ok", nullptr);
    }
  } catch (const std::exception& e) {
    return answer(id, "err", e.what());
  }
  shell::Call call;
  call.name = cmd;
  call.args = std::move(args);
  call.webview = "main";
  call.window = "main";
  call.resolver.resolve = [id](Json v) { answer(id, "ok", v); };
  call.resolver.reject = [id](std::string text) { answer(id, "err", text); };
  auto handlers = host.program->handlers();
  if (!handlers.command(std::move(call))) answer(id, "err", "Command " + cmd + " not found");
}

gboolean on_input(gint fd, GIOCondition, gpointer data) {
  auto& host = *static_cast<Host*>(data);
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) {
    gtk_main_quit();
    std::fflush(nullptr);
    std::_Exit(0);
  }
  host.buffer.append(buf, static_cast<size_t>(n));
  for (size_t nl; (nl = host.buffer.find('\n')) != std::string::npos;) {
    std::string line = host.buffer.substr(0, nl);
    host.buffer.erase(0, nl + 1);
    if (!line.empty()) handle(host, line);
  }
  return G_SOURCE_CONTINUE;
}

const char* PAGE =
    "<!doctype html><html><head><title>e2e</title></head>"
    "<body style=\"margin:0;background:#204080;height:100vh\"></body></html>";

}  // namespace

int main() {
  velmorant::log::set_sink([](velmorant::log::Level level, const std::string& target, const std::string& message) {
    std::lock_guard<std::mutex> g(out_lock);
    std::cerr << (level == velmorant::log::Level::Warn ? "WARN " : "INFO ") << target << ": " << message << std::endl;
  });
  shell::AppConfig config = velmorant::app_config::build();
  // Its own single-instance name, so that it never hands over to a running dashboard.
  config.identifier += ".e2e-host-" + std::to_string(getpid());
  config.assets = [](const std::string&) {
    auto at = std::make_shared<size_t>(0);
    return std::optional<shell::Asset>(shell::Asset{"text/html", [at](char* out, size_t n) {
      size_t k = std::min(n, std::strlen(PAGE) - *at);
      std::memcpy(out, PAGE + *at, k);
      *at += k;
      return k;
    }});
  };
  shell::GtkShell gtk;
  velmorant::e2e::CountingShell counting(gtk);
  velmorant::Program program(counting);
  Host host{&counting, &program, {}};
  auto handlers = program.handlers();
  auto setup = handlers.setup;
  handlers.setup = [setup, &host] {
    setup();
    g_unix_fd_add(0, G_IO_IN, on_input, &host);
    answer("ready", "ok", nullptr);
  };
  int code = counting.run(config, std::move(handlers));
  std::fflush(nullptr);
  std::_Exit(code);
}
