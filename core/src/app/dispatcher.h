// The command dispatcher: routes a page's command call by name to its body, running sync commands
// inline on the main thread, async ones on a runtime worker and blocking ones in the blocking pool.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "lib/args.h"
#include "shell/shell.h"

namespace velmorant {

enum class Kind { Sync, Async, Blocking };

// A body reads its arguments first (an argument error rejects before any work), then either
// returns its JSON result or throws Error with its one line of text.
using Body = std::function<Json(App&, const Args&)>;
// Tried on the main thread before an async body is handed to a worker: an answer given without
// waiting for anything, or none, and the body runs as usual. It must not throw.
using Quick = std::function<std::optional<Json>(App&, const Args&)>;
// The peer a blocking body talks to first (the peers, for a body that reads several), read from
// its arguments on the main thread: calls to the same peers wait in one line and hold a few of the
// blocking threads at most. Each request still counts against the share of the peer it goes to
// (platform/peer_share.h). It may throw on arguments the body will refuse.
using Peer = std::function<std::string(const Args&)>;

struct Command {
  const char* name;
  Kind kind;
  Body body;
  // Blocking commands only: the answer when the pool job fails unexpectedly; unset means the
  // "<name>: task panicked: <reason>" rejection.
  std::optional<Json> on_panic = std::nullopt;
  Quick quick = nullptr;  // async commands only
  Peer peer = nullptr;    // blocking commands only; unset: bound by the pool's size alone
};

const std::vector<Command>& command_table();

// True when the name is one of the table's; the call's resolver then gets exactly one answer.
bool dispatch(App& app, shell::Call&& call, const std::vector<Command>& table = command_table());

}  // namespace velmorant
