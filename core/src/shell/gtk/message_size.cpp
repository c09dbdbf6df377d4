#include "shell/gtk/message_size.h"

#include <limits>
#include <string_view>

#include "lib/json.h"

namespace velmorant::shell::gtk {
namespace {

// Made once in each context; goes through the message in its own context, where the value lives, as JSON.stringify would:
// each value is what its toJSON gives and a wrapper's own value; a member whose value JSON does
// not write is left out, an array's element written null. A string is gone through a slice at a
// time (a surrogate pair kept whole), so that no step writes or scans more than its budget.
// The counter adds up the text's length in UTF-8 without writing it: a character JSON escapes
// counts its escape ("\n" 2 bytes, "\u0001" and a lone surrogate 6). The writer hands over the
// text of each step as `piece`.
constexpr const char* WALKER = R"((function (message, maxDepth) {
  'use strict';
  var NONE = {};
  function prepared(v, key) {
    if (v !== null && (typeof v === 'object' || typeof v === 'bigint') && typeof v.toJSON === 'function') v = v.toJSON(key);
    if (v !== null && typeof v === 'object') {
      if (v instanceof Number) v = Number(v);
      else if (v instanceof String) v = String(v);
      else if (v instanceof Boolean || v instanceof BigInt) v = v.valueOf();
    }
    return v;
  }
  function skipped(v) { return v === undefined || typeof v === 'function' || typeof v === 'symbol'; }
  function walker(sink) {
    var stack = [], s = null, at = 0, then = NONE, started = false, deep = false;
    function begin(v) {
      if (v === null || skipped(v)) return sink.put('null');
      switch (typeof v) {
        case 'string': sink.put('"'); s = v; at = 0; return;
        case 'number': return sink.put(isFinite(v) ? String(v) : 'null');
        case 'boolean': return sink.put(v ? 'true' : 'false');
        case 'object':
          if (stack.length >= maxDepth) { deep = true; return; }
          var array = Array.isArray(v);
          sink.put(array ? '[' : '{');
          stack.push({ v: v, keys: array ? null : Object.keys(v), i: 0, wrote: false });
          return;
        default: JSON.stringify(v);
      }
    }
    return function (budget, limit) {
      if (!started) { started = true; begin(prepared(message, '')); }
      while (!deep && budget > 0 && sink.size <= limit) {
        if (s !== null) {
          var end = Math.min(s.length, at + budget);
          if (end < s.length && (s.charCodeAt(end - 1) & 0xfc00) === 0xd800) end++;
          sink.chars(s, at, end);
          budget -= end - at + 1;
          at = end;
          if (at < s.length) continue;
          s = null;
          sink.put('"');
          if (then !== NONE) { var value = then; then = NONE; sink.put(':'); begin(value); }
          continue;
        }
        var f = stack[stack.length - 1];
        if (!f) break;
        budget -= 16;
        if (f.keys) {
          while (f.i < f.keys.length && s === null) {
            var k = f.keys[f.i++], m = prepared(f.v[k], k);
            if (skipped(m)) { budget -= 16; continue; }
            sink.put(f.wrote ? ',"' : '"');
            f.wrote = true;
            s = k; at = 0; then = m;
          }
          if (s === null) { stack.pop(); sink.put('}'); }
        } else if (f.i < f.v.length) {
          var i = f.i++;
          if (i) sink.put(',');
          begin(prepared(f.v[i], String(i)));
        } else {
          stack.pop();
          sink.put(']');
        }
      }
      if (deep) return 'deep';
      if (sink.size > limit) return 'large';
      return stack.length || s !== null ? 'going' : 'done';
    };
  }
  var counter = {
    size: 0,
    put: function (t) { this.size += t.length; },
    chars: function (s, a, b) {
      var n = b - a;
      for (var i = a; i < b; i++) {
        var c = s.charCodeAt(i);
        if (c < 0x20) n += c === 8 || c === 9 || c === 10 || c === 12 || c === 13 ? 1 : 5;
        else if (c === 0x22 || c === 0x5c) n += 1;
        else if (c >= 0x80) {
          if (c < 0x800) n += 1;
          else if ((c & 0xf800) !== 0xd800) n += 2;
          else if (c < 0xdc00 && i + 1 < b && (s.charCodeAt(i + 1) & 0xfc00) === 0xdc00) { n += 2; i++; }
          else n += 5;
        }
      }
      this.size += n;
    },
  };
  var writer = {
    size: 0,
    piece: '',
    put: function (t) { this.piece += t; },
    chars: function (s, a, b) { this.piece += JSON.stringify(s.slice(a, b)).slice(1, -1); },
  };
  var measuring = walker(counter), writing = walker(writer);
  return {
    piece: '',
    measure: function (limit, budget) { return measuring(budget, limit); },
    size: function () { return counter.size; },
    write: function (budget) {
      var state = writing(budget, Infinity);
      this.piece = writer.piece;
      writer.piece = '';
      return state;
    },
  };
}))";

MessageText::Step state_of(const char* name) {
  std::string_view s = name ? name : "";
  if (s == "going") return MessageText::Step::Going;
  if (s == "done") return MessageText::Step::Done;
  if (s == "large") return MessageText::Step::TooLarge;
  if (s == "deep") return MessageText::Step::TooDeep;
  return MessageText::Step::Unreadable;
}

}  // namespace

// The walker's maker is kept in the message's context itself, on its global object, and not by
// the program: WebKit hands the messages over in a context of its own that it drops after a
// second without use, and a value the program kept would hold it (a value holds its context), so
// that every quiet second would leave a whole context behind. Kept there, the maker's code is
// compiled once for every message in that context, and the engine's compiler makes fast code of
// the walks of a busy page.
constexpr const char* MAKER = "__velmorantMessageWalker";

MessageText::MessageText(JSCValue* message) : context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {
  JSCValue* make = jsc_context_get_value(context_, MAKER);
  if (!make || !jsc_value_is_function(make)) {
    if (make) g_object_unref(make);
    make = jsc_context_evaluate(context_, WALKER, -1);
    if (make && jsc_value_is_function(make)) jsc_context_set_value(context_, MAKER, make);
  }
  if (make && jsc_value_is_function(make))
    walker_ = jsc_value_function_call(make, JSC_TYPE_VALUE, message, G_TYPE_DOUBLE, double(json::MAX_DEPTH), G_TYPE_NONE);
  if (make) g_object_unref(make);
  if (walker_ && !jsc_value_is_object(walker_)) g_clear_object(&walker_);
  if (JSCException* e = jsc_context_get_exception(context_)) error_ = jsc_exception_get_message(e);
  jsc_context_clear_exception(context_);
  if (!walker_ && error_.empty()) error_ = "the message could not be gone through";
}

MessageText::~MessageText() {
  if (walker_) g_object_unref(walker_);
  g_object_unref(context_);
}

MessageText::Step MessageText::step(const char* method, double limit, size_t budget, std::string* out) {
  if (!walker_) return Step::Unreadable;
  JSCValue* state = out ? jsc_value_object_invoke_method(walker_, method, G_TYPE_DOUBLE, double(budget), G_TYPE_NONE)
                        : jsc_value_object_invoke_method(walker_, method, G_TYPE_DOUBLE, limit, G_TYPE_DOUBLE,
                                                         double(budget), G_TYPE_NONE);
  Step result = Step::Unreadable;
  if (JSCException* e = jsc_context_get_exception(context_)) {
    error_ = jsc_exception_get_message(e);
  } else if (state && jsc_value_is_string(state)) {
    char* name = jsc_value_to_string(state);
    result = state_of(name);
    g_free(name);
  }
  if (state) g_object_unref(state);
  if (out && result != Step::Unreadable) {
    JSCValue* piece = jsc_value_object_get_property(walker_, "piece");
    if (piece && jsc_value_is_string(piece)) {
      char* text = jsc_value_to_string(piece);
      out->append(text);
      g_free(text);
    }
    if (piece) g_object_unref(piece);
  }
  if (!out && result == Step::Done) {
    JSCValue* size = jsc_value_object_invoke_method(walker_, "size", G_TYPE_NONE);
    size_ = size_t(jsc_value_to_double(size));
    g_object_unref(size);
  }
  jsc_context_clear_exception(context_);
  return result;
}

MessageText::Step MessageText::measure(double limit, size_t budget) { return step("measure", limit, budget, nullptr); }

MessageText::Step MessageText::write(size_t budget, std::string& out) {
  return step("write", std::numeric_limits<double>::infinity(), budget, &out);
}

}  // namespace velmorant::shell::gtk
