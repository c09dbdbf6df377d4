#include "app/dispatcher.h"

#include <memory>

#include "platform/peer_share.h"

namespace velmorant {
namespace {

void run_body(App& app, const Command& cmd, const Args& args, shell::Resolver& resolver) {
  try {
    resolver.resolve(cmd.body(app, args));
  } catch (const Error& e) {
    resolver.reject(e.what());
  } catch (const std::exception& e) {
    if (cmd.kind == Kind::Sync) {
      resolver.reject(e.what());
    } else if (cmd.on_panic) {
      resolver.resolve(*cmd.on_panic);
    } else {
      resolver.reject(std::string(cmd.name) + ": task panicked: " + e.what());
    }
  } catch (...) {
    if (cmd.on_panic) {
      resolver.resolve(*cmd.on_panic);
    } else {
      resolver.reject(std::string(cmd.name) + ": task panicked: unknown failure");
    }
  }
}

std::string peer_of(const Command& cmd, const Args& args) {
  if (cmd.kind != Kind::Blocking || !cmd.peer) return "";
  try {
    return cmd.peer(args);
  } catch (const std::exception&) {
    return "";  // the body refuses these arguments at once
  }
}

// What a worker takes over: the answer and the arguments, which moved in from the call uncopied.
struct Job {
  shell::Resolver resolver;
  Args args;
};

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
  Args args(found->name, std::move(call.args), call.window, call.webview);
  switch (found->kind) {
    case Kind::Sync:
      run_body(app, *found, args, call.resolver);
      break;
    case Kind::Async:
    case Kind::Blocking: {
      if (found->quick) {
        if (auto answer = found->quick(app, args)) {
          call.resolver.resolve(std::move(*answer));
          break;
        }
      }
      std::string peer = peer_of(*found, args);
      auto job = std::make_shared<Job>(Job{std::move(call.resolver), std::move(args)});
      if (found->kind == Kind::Async) {
        app.runtime.workers.submit([&app, found, job] { run_body(app, *found, job->args, job->resolver); });
        break;
      }
      // A blocking call may wait in line for its peer: that wait is part of its first request's time-out.
      app.runtime.blocking.submit([&app, found, job, called = platform::peers::Clock::now()] {
        platform::peers::FirstRequestSince since(called);
        run_body(app, *found, job->args, job->resolver);
      }, peer);
      break;
    }
  }
  return true;
}

}  // namespace velmorant
