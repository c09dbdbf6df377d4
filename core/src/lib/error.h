// The one error type of the core: a single line of English text that reaches the interface
// unchanged as the rejection of a command.
#pragma once
#include <stdexcept>
#include <string>

namespace velmorant {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace velmorant
