// The real program (dispatcher, setup, state objects) on the fake shell, with a private HOME.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/program.h"
#include "shell/fake/fake_shell.h"
#include "support/temp_home.h"

namespace velmorant::test {

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : program(fake) { fake.run(shell::AppConfig{}, program.handlers()); }

  // The answer of one command: value on success; the rejection text is reported as a failure.
  Json ok(const std::string& name, Json args = Json::object()) {
    auto [good, value] = fake.invoke(name, std::move(args));
    EXPECT_TRUE(good) << name << " rejected: " << value.dump();
    return value;
  }
  // The rejection text of a command that must fail.
  std::string err(const std::string& name, Json args = Json::object()) {
    auto [good, value] = fake.invoke(name, std::move(args));
    EXPECT_FALSE(good) << name << " answered " << value.dump();
    return value.is_string() ? value.get<std::string>() : value.dump();
  }
  // Sends a command without waiting: `answered` runs when it resolves or rejects (on the thread
  // that answers it).
  void send(const std::string& name, Json args, std::function<void()> answered) {
    shell::Call call;
    call.name = name;
    call.args = std::move(args);
    call.resolver.resolve = [answered](Json) { answered(); };
    call.resolver.reject = [answered](std::string) { answered(); };
    fake.handlers.command(std::move(call));
  }
  // The arguments of a feed command reading one address: `url`, or for a news digest `urls` and a count.
  static Json feed_args(const std::string& command, const std::string& url) {
    return command == "fetch_news" ? Json{{"urls", url}, {"count", 20}} : Json{{"url", url}};
  }
  // A call with the one argument `url`.
  void send_url(const std::string& name, const std::string& url, std::function<void()> answered) {
    send(name, Json{{"url", url}}, std::move(answered));
  }

  TempHome home;
  shell::FakeShell fake;
  Program program;
};

}  // namespace velmorant::test
