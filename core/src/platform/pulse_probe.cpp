/*
 * Asks the PulseAudio server for its defaults on a private main loop that runs on the caller's
 * thread. The loop first carries the connection to READY, then the one query, whose callback fills
 * a Probe on the stack; no lock is needed, as callbacks run only inside the dispatch. Connecting
 * and answering share one deadline, and any failure before the answer leaves the state Absent.
 */
#include "platform/pulse_probe.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

namespace velmorant::platform::audio {
namespace {

struct Probe {
  bool answered = false;
  PulseServer state = PulseServer::Absent;
};

void on_server_info(pa_context*, const pa_server_info* info, void* data) {
  auto* probe = static_cast<Probe*>(data);
  probe->answered = true;
  probe->state = info && info->default_sink_name && info->default_source_name ? PulseServer::Ready
                                                                              : PulseServer::WithoutDefaults;
}

}  // namespace

PulseServer probe_pulse(std::chrono::milliseconds limit) {
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return PulseServer::Absent;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "velmorant");
  Probe probe;
  pa_operation* asking = nullptr;
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!probe.answered && std::chrono::steady_clock::now() < deadline) {
      pa_context_state_t state = pa_context_get_state(context);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      // A query needs a READY context; `asking` keeps later rounds from sending it again.
      if (state == PA_CONTEXT_READY && !asking) {
        asking = pa_context_get_server_info(context, on_server_info, &probe);
        if (!asking) break;
      }
      // One round of the loop, waiting at most 20 ms for the server.
      if (pa_mainloop_prepare(loop, 20000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) break;
    }
  }
  // Cancelled before the probe leaves the stack, so that a late answer cannot write to it.
  if (asking) {
    pa_operation_cancel(asking);
    pa_operation_unref(asking);
  }
  if (context) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  // Freed last: the context works through this loop's API.
  pa_mainloop_free(loop);
  return probe.state;
}

}  // namespace velmorant::platform::audio
