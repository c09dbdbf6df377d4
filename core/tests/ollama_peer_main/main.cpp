// velmorant-ollama-peer [MODEL...]: the core tests' scripted AI server as a program of its own,
// for the end-to-end tests. It answers /api/tags with the given models (none given: an empty
// list) and /api/generate with "ok" on a free port of 127.0.0.1, prints that port on one line,
// and serves until its standard input closes.
#include <iostream>
#include <string>
#include <vector>

#include "support/ollama_peer.h"

int main(int argc, char** argv) {
  std::vector<std::string> models(argv + 1, argv + argc);
  velmorant::test::OllamaPeer peer(models);
  std::cout << peer.server().port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
