/*
 * Connects the shell's callbacks to the shared state and the command dispatcher. Setup creates the
 * state objects, and the handlers then pass commands, menu choices and window events on to the
 * code that serves them. The handlers capture a plain pointer to the Program, so it must outlive
 * the shell's use of them.
 */
#include "app/program.h"

#include "app/dispatcher.h"
#include "config/config.h"
#include "widgets/widgets.h"

namespace velmorant {

void Program::setup() {
  config::remove_stale_temporaries();
  app.ollama = ollama::OllamaState::from_settings();
  app.widgets = widgets::WidgetState::create();
  app.file_watches = files::FileWatchState::create();
  app.levelmeter = audio_meter::LevelmeterState::create();
  fullscreen_menu = window_events::install_fullscreen_menu(app);
}

shell::Handlers Program::handlers() {
  shell::Handlers h;
  h.setup = [this] { setup(); };
  h.command = [this](shell::Call&& call) { return dispatch(app, std::move(call)); };
  h.menu = [this](const std::string& id) { window_events::on_menu(app, id); };
  h.window_event = [this](const std::string& window, shell::WindowEvent event) {
    // Until setup has installed the menu item the pointer is null, and a resize then leaves the
    // menu alone.
    return window_events::on_window_event(app, fullscreen_menu ? &*fullscreen_menu : nullptr, window, event);
  };
  h.second_instance = [this](std::vector<std::string>, std::string) {
    auto& sh = app.shell;
    if (!sh.has_window("main")) return;
    // Each step has its own try, so a failed unminimize does not keep the window from being shown
    // and focused.
    for (auto step : {&shell::Shell::unminimize_window, &shell::Shell::show_window, &shell::Shell::focus_window}) {
      try {
        (sh.*step)("main");
      } catch (const std::exception&) {
      }
    }
  };
  h.web_process_ended = [this](const std::string& label) {
    // Handed to a worker, so the calling thread does not wait for the reload.
    app.runtime.workers.submit([this, label] {
      if (app.widgets) widgets::reload_after_process_end(app.shell, *app.widgets, label);
    });
  };
  h.child_page_loading = [this](const std::string& label, bool loading) {
    widgets::report_page_loading(app.shell, label, loading);
  };
  return h;
}

}  // namespace velmorant
