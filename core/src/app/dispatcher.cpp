#include "app/dispatcher.h"

#include <memory>

namespace velmorant {
namespace {

// The call's arguments move into the Args: a body reads them where they arrived, uncopied.
void run_body(App& app, const Command& cmd, shell::Call& call) {
  try {
    Args args(cmd.name, std::move(call.args), call.window, call.webview);
    call.resolver.resolve(cmd.body(app, args));
  } catch (const Error& e) {
    call.resolver.reject(e.what());
  } catch (const std::exception& e) {
    if (cmd.kind == Kind::Sync) {
      call.resolver.reject(e.what());
    } else if (cmd.on_panic) {
      call.resolver.resolve(*cmd.on_panic);
    } else {
      call.resolver.reject(std::string(cmd.name) + ": task panicked: " + e.what());
    }
  } catch (...) {
    if (cmd.on_panic) {
      call.resolver.resolve(*cmd.on_panic);
    } else {
      call.resolver.reject(std::string(cmd.name) + ": task panicked: unknown failure");
    }
  }
}

}  // namespace

bool dispatch(App& app, shell::Call&& call, const std::vector<Command>& table) {
  const Command* found = nullptr;
  for (const auto& cmd : table) {
    if (call.name == cmd.name) {
      found = &cmd;
      break;
    }
  }
  if (!found) return false;
  switch (found->kind) {
    case Kind::Sync:
      run_body(app, *found, call);
      break;
    case Kind::Async:
    case Kind::Blocking: {
      auto owned = std::make_shared<shell::Call>(std::move(call));
      auto& pool = found->kind == Kind::Async ? app.runtime.workers : app.runtime.blocking;
      pool.submit([&app, found, owned] { run_body(app, *found, *owned); });
      break;
    }
  }
  return true;
}

}  // namespace velmorant
