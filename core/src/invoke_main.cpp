// velmorant-invoke COMMAND [JSON-ARGS]: runs one command through the real dispatcher on the fake
// window shell and prints the JSON answer (exit 0) or the rejection text on stderr (exit 1).
#include <cstdio>
#include <iostream>

#include "app/program.h"
#include "shell/fake/fake_shell.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: velmorant-invoke COMMAND [JSON-ARGS]\n";
    return 2;
  }
  velmorant::Json args = velmorant::Json::object();
  if (argc == 3) {
    try {
      args = velmorant::json::parse_keeping_duplicates(argv[2]);
    } catch (const std::exception& e) {
      std::cerr << "velmorant-invoke: arguments are not JSON: " << e.what() << "\n";
      return 2;
    }
  }
  velmorant::shell::FakeShell fake;
  velmorant::Program program(fake);
  fake.run(velmorant::shell::AppConfig{}, program.handlers());
  auto [ok, value] = fake.invoke(argv[1], args, 600000);
  if (ok) {
    std::cout << value.dump() << std::endl;
  } else {
    std::cerr << (value.is_string() ? value.get<std::string>() : value.dump()) << std::endl;
  }
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 1);
}
