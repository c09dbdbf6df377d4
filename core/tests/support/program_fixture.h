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
  // Sends a command with the one argument `url` without waiting: `answered` runs when it resolves
  // or rejects (on the thread that answers it).
  void send_url(const std::string& name, const std::string& url, std::function<void()> answered) {
    shell::Call call;
    call.name = name;
    call.args = Json{{"url", url}};
    call.resolver.resolve = [answered](Json) { answered(); };
    call.resolver.reject = [answered](std::string) { answered(); };
    fake.handlers.command(std::move(call));
  }

  TempHome home;
  shell::FakeShell fake;
  Program program;
};

}  // namespace velmorant::test
