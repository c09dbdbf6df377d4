// The application handle that commands receive: the window shell, the runtime and the shared
// state objects that setup creates.
#pragma once

#include <memory>

#include "app/runtime.h"
#include "audio_meter/levelmeter.h"
#include "files/file_watch_state.h"
#include "ollama/ollama.h"
#include "shell/shell.h"
#include "update/update.h"
#include "widgets/widget_state.h"

namespace velmorant {

struct App {
  shell::Shell& shell;
  Runtime& runtime;
  std::shared_ptr<ollama::OllamaState> ollama = nullptr;
  std::shared_ptr<widgets::WidgetState> widgets = nullptr;
  std::shared_ptr<files::FileWatchState> file_watches = nullptr;
  std::shared_ptr<audio_meter::LevelmeterState> levelmeter = nullptr;
  std::shared_ptr<update::UpdateOffer> update_offer = std::make_shared<update::UpdateOffer>();
};

}  // namespace velmorant
