#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lib/json.h"
#include "shell/gtk/message_size.h"

namespace velmorant {
namespace {
using shell::gtk::MessageText;
using Step = MessageText::Step;

// A message as WebKit hands it over: a value in a context of its own.
struct Message {
  JSCContext* context = jsc_context_new();
  JSCValue* value;
  explicit Message(const std::string& script) : value(jsc_context_evaluate(context, script.c_str(), -1)) {}
  ~Message() {
    if (value) g_object_unref(value);
    if (context) g_object_unref(context);
  }
  // The engine's own JSON text of the value.
  std::string stringified() const {
    char* text = jsc_value_to_json(value, 0);
    std::string s = text ? text : "";
    g_free(text);
    return s;
  }
};

constexpr size_t ALL = size_t(1) << 40;

std::string written(JSCValue* value, size_t budget) {
  MessageText m(value);
  std::string out;
  Step r;
  while ((r = m.write(budget, out)) == Step::Going) {}
  EXPECT_EQ(r, Step::Done);
  return out;
}

// Each message is measured as long as the engine's own JSON text of it, in UTF-8 bytes: taken at
// exactly that bound, refused one byte under it; and written as that very text, in one step and
// in steps of a few characters (which cut strings between the halves of no surrogate pair).
TEST(MessageSize, MeasuresAndWritesTheJsonTextTheEngineWrites) {
  const char* cases[] = {
      R"(({cmd: 'app_version', args: {}}))",
      // Bulk in object keys: long keys, many keys, keys that need escapes.
      R"(({cmd: 'save_settings', args: {settings: {['k'.repeat(100000)]: 1}}}))",
      R"(({cmd: 'save', args: Object.fromEntries(Array.from({length: 2000}, (_, i) => ['key number ' + i + '-'.repeat(40), i]))}))",
      R"(({cmd: 'save', args: {['\u0001"\\\n'.repeat(5000)]: '', '': 'empty key', 'é中😀': 'x'}}))",
      // Bulk in characters that are escaped or take several bytes.
      R"(({cmd: 'save', args: {pad: '\u0001'.repeat(50000)}}))",
      R"(({cmd: 'save', args: {pad: '"\\\b\f\n\r\t\u001f\u007f/'.repeat(5000)}}))",
      R"(({cmd: 'save', args: {pad: 'é中\u2028'.repeat(20000) + '😀'.repeat(20000)}}))",
      R"(({cmd: 'save', args: {lone: '\ud800a\udc00\udbff', end: 'x\ud83d', start: '\ude00x'}}))",
      // Values JSON writes otherwise than they stand, or leaves out.
      R"(({cmd: 'save', args: {u: undefined, f() {}, n: NaN, i: -Infinity, z: -0, e: 1e21, small: 5e-7,
          d: new Date(0), bad: new Date(NaN), s: new String('boxed'), b: new Boolean(false), num: new Number(7),
          list: [undefined, function () {}, null, , true], t: new Uint8Array([1, 2]), m: new Map([[1, 2]]),
          own: {toJSON(key) { return 'as ' + key; }}}}))",
      R"(([[[[[]]]], {}, [{}], 'top']))",
      R"('a string alone')",
      R"(42)",
  };
  for (const char* script : cases) {
    Message msg(script);
    std::string text = msg.stringified();
    ASSERT_FALSE(text.empty()) << script;
    MessageText exact(msg.value);
    EXPECT_EQ(exact.measure(double(text.size()), ALL), Step::Done) << script;
    EXPECT_EQ(exact.size(), text.size()) << script;
    MessageText under(msg.value);
    EXPECT_EQ(under.measure(double(text.size() - 1), ALL), Step::TooLarge) << script;
    EXPECT_EQ(written(msg.value, ALL), text) << script;
    EXPECT_EQ(written(msg.value, 7), text) << script;
  }
}

TEST(MessageSize, TakesMessagesAsDeepAsTheParserReadsAndRefusesDeeperOnes) {
  // {cmd, args} is two levels; the arrays inside add the rest.
  auto nested = [](int levels) { return "(() => { let v = 1; for (let i = 0; i < " + std::to_string(levels) +
                                        "; i++) v = [v]; return {cmd: 'save', args: {v}}; })()"; };
  Message deepest(nested(int(json::MAX_DEPTH) - 2));
  ASSERT_EQ(json::nesting_depth(deepest.stringified()), json::MAX_DEPTH);
  MessageText taken(deepest.value);
  EXPECT_EQ(taken.measure(1e9, ALL), Step::Done);
  EXPECT_EQ(written(deepest.value, 5), deepest.stringified());

  for (int levels : {int(json::MAX_DEPTH) - 1, 200000}) {
    Message deeper(nested(levels));
    MessageText measured(deeper.value);
    EXPECT_EQ(measured.measure(1e12, ALL), Step::TooDeep) << levels;
    MessageText writer(deeper.value);
    std::string out;
    EXPECT_EQ(writer.write(ALL, out), Step::TooDeep) << levels;
  }
}

TEST(MessageSize, EachStepGoesThroughAboutItsBudget) {
  Message msg(R"(({cmd: 'save', args: {pad: 'x'.repeat(1 << 20), list: Array.from({length: 100000}, (_, i) => i)}}))");
  MessageText m(msg.value);
  int steps = 0;
  Step r;
  while ((r = m.measure(1e9, 64 * 1024)) == Step::Going) ++steps;
  EXPECT_EQ(r, Step::Done);
  EXPECT_GE(steps, 16);
  EXPECT_EQ(m.size(), msg.stringified().size());

  // A piece of the text holds about as many characters as its budget.
  std::string out;
  size_t pieces = 0, longest = 0;
  while ((r = m.write(64 * 1024, out)) == Step::Going) {
    longest = std::max(longest, out.size());
    out.clear();
    ++pieces;
  }
  EXPECT_EQ(r, Step::Done);
  EXPECT_GE(pieces, 16u);
  EXPECT_LE(longest, 64u * 1024 + 64);
  // The steps stop as soon as the text passes the limit.
  MessageText over(msg.value);
  EXPECT_EQ(over.measure(1000, 64 * 1024), Step::TooLarge);
}

TEST(MessageSize, AMessageTheEngineCannotWriteIsUnreadable) {
  Message msg(R"(({cmd: 'save', args: {n: 10n}}))");
  MessageText m(msg.value);
  EXPECT_EQ(m.measure(1e9, ALL), Step::Unreadable);
  EXPECT_NE(m.error().find("BigInt"), std::string::npos) << m.error();
}

TEST(MessageSize, KeepsNothingOfTheMessagesContext) {
  Message m(R"(({cmd: 'app_version', args: {}, key: 'k'}))");
  for (int i = 0; i < 2; i++) {
    MessageText text(m.value);
    ASSERT_EQ(text.measure(1024, ALL), Step::Done);
  }
  // WebKit drops its context after a second without use: then nothing else may hold it.
  JSCContext* context = std::exchange(m.context, nullptr);
  g_object_add_weak_pointer(G_OBJECT(context), reinterpret_cast<gpointer*>(&context));
  g_clear_object(&m.value);
  g_object_unref(context);
  EXPECT_EQ(context, nullptr) << "the message's context outlived its last holder";
}

}  // namespace
}  // namespace velmorant
