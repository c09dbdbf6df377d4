// A command message as WebKit hands it over (a value in a JavaScript context of its own), gone
// through in steps of bounded work: measured as the JSON text it makes, and written to that text.
// The text is what JSON.stringify writes, as UTF-8; a message too large or nested too deep is
// refused before any of it is written.
#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <string>

namespace velmorant::shell::gtk {

class MessageText {
 public:
  enum class Step {
    Going,       // more to go
    Done,        // measured within the limit, or written whole
    TooLarge,    // its text would be longer than the limit
    TooDeep,     // nested deeper than json::MAX_DEPTH levels
    Unreadable,  // the engine cannot write it (a BigInt): error() says why
  };

  explicit MessageText(JSCValue* message);
  ~MessageText();
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;

  // Each step goes through about `budget` more bytes of the message's text (a string counts its
  // characters, every other piece its text and a few bytes more) and stops.
  // Measures the text against `limit` bytes; once Done, size() is its length.
  Step measure(double limit, size_t budget);
  size_t size() const { return size_; }
  // Writes the next part of the text to the end of `out`.
  Step write(size_t budget, std::string& out);
  const std::string& error() const { return error_; }

 private:
  Step step(const char* method, double limit, size_t budget, std::string* out);

  JSCContext* context_;
  JSCValue* walker_ = nullptr;  // the message, held while it is gone through
  size_t size_ = 0;
  std::string error_;
};

}  // namespace velmorant::shell::gtk
