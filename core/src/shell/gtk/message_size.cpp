#include "shell/gtk/message_size.h"

namespace velmorant::shell::gtk {
namespace {

// The length of the message's JSON text, counted until it passes the limit: false when it passes.
// Run in the message's own context, where the value lives.
constexpr const char* MEASURE = R"((function (message, limit) {
  var size = 0, stack = [message];
  var scalar = function (v) { return typeof v === 'string' ? v.length + 3 : String(v).length + 1; };
  while (stack.length && size <= limit) {
    var v = stack.pop();
    if (v === null || typeof v !== 'object') { size += scalar(v); continue; }
    size += 2;
    var array = Array.isArray(v), keys = array ? null : Object.keys(v), n = array ? v.length : keys.length;
    for (var i = 0; i < n && size <= limit; i++) {
      var e = array ? v[i] : v[keys[i]];
      if (!array) size += keys[i].length + 4;
      if (e !== null && typeof e === 'object') stack.push(e); else size += scalar(e);
    }
  }
  return size <= limit;
}))";

}  // namespace

// The measuring function is made anew for each message and let go after it. WebKit hands the
// messages over in a context of its own that it drops after a second without use; a function kept
// on that context would hold it (a value holds its context), and every quiet second would leave a
// whole context behind: the program grew 5 MiB/h under one message a second. While the context
// lives, the engine's code cache keeps the function compiled from one message to the next.
bool within_limit(JSCValue* message, double limit) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* measure = jsc_context_evaluate(context, MEASURE, -1);
  bool within = true;
  if (measure && jsc_value_is_function(measure)) {
    JSCValue* fits = jsc_value_function_call(measure, JSC_TYPE_VALUE, message, G_TYPE_DOUBLE, limit, G_TYPE_NONE);
    within = fits && jsc_value_is_boolean(fits) && jsc_value_to_boolean(fits);
    if (fits) g_object_unref(fits);
  }
  if (measure) g_object_unref(measure);
  jsc_context_clear_exception(context);
  return within;
}

}  // namespace velmorant::shell::gtk
