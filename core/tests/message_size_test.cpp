#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "shell/gtk/message_size.h"

namespace velmorant {
namespace {
using shell::gtk::within_limit;

// A message as WebKit hands it over: a value in a context of its own.
struct Message {
  JSCContext* context = jsc_context_new();
  JSCValue* value;
  explicit Message(const std::string& script) : value(jsc_context_evaluate(context, script.c_str(), -1)) {}
  ~Message() {
    if (value) g_object_unref(value);
    if (context) g_object_unref(context);
  }
};

TEST(MessageSize, CountsTheJsonTextUpToTheLimit) {
  struct Case {
    const char* script;
    double limit;
    bool within;
  };
  // {"cmd":"app_version","args":{}} is 32 characters long.
  const Case cases[] = {
      {R"(({cmd: 'app_version', args: {}}))", 40, true},
      {R"(({cmd: 'app_version', args: {pad: 'x'.repeat(100)}}))", 40, false},
      {R"(({cmd: 'save', args: {list: [[[['deep']]], 1, null, true]}}))", 200, true},
      {R"(({cmd: 'save', args: {list: Array.from({length: 50}, (_, i) => ({i}))}}))", 200, false},
  };
  for (const auto& c : cases) {
    Message m(c.script);
    EXPECT_EQ(within_limit(m.value, c.limit), c.within) << c.script;
  }
}

TEST(MessageSize, KeepsNothingOfTheMessagesContext) {
  Message m(R"(({cmd: 'app_version', args: {}, key: 'k'}))");
  ASSERT_TRUE(within_limit(m.value, 1024));
  ASSERT_TRUE(within_limit(m.value, 1024));
  // WebKit drops its context after a second without use: then nothing else may hold it.
  JSCContext* context = std::exchange(m.context, nullptr);
  g_object_add_weak_pointer(G_OBJECT(context), reinterpret_cast<gpointer*>(&context));
  g_clear_object(&m.value);
  g_object_unref(context);
  EXPECT_EQ(context, nullptr) << "the message's context outlived its last holder";
}

}  // namespace
}  // namespace velmorant
