// The embedded interface: every file of the built interface, Brotli-compressed at build time,
// keyed by its path, and decompressed per request, piece by piece.
#pragma once

#include <brotli/decode.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant::assets {

struct Entry {
  const char* path;
  const unsigned char* data;
  size_t size;
};

// Every entry (generated at build time).
const std::vector<Entry>& entries();

// One entry decompressed as it is read, 4,096 bytes of input at a time, into the reader's own
// buffer: nothing of the file is held but the decoder's window and what peek() looked at.
class Reader {
 public:
  explicit Reader(const Entry& entry);
  // Up to n bytes of the file, and 0 at its end. Throws Error when the entry does not decompress.
  size_t read(char* out, size_t n);
  // The first up to n bytes, which read() then gives first.
  std::string_view peek(size_t n);

 private:
  size_t decode(char* out, size_t n);

  const Entry& entry_;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state_;
  const uint8_t* next_in_;
  size_t avail_in_ = 0;
  size_t consumed_ = 0;
  bool done_ = false;
  std::string peeked_;
  size_t peeked_pos_ = 0;
};

// The decompressed bytes of the entry with exactly this path, or nothing.
std::optional<std::string> lookup(const std::string& path);

struct Served {
  std::string path;  // the entry that answered
  std::string mime;
  std::unique_ptr<Reader> body;
};

// The serving rule: trailing "/" dropped, empty means index.html; the path, then path + ".html",
// then path + "/index.html", then index.html. An entry whose first bytes do not decompress counts
// as missing; a later fault fails the body's read.
std::optional<Served> serve(const std::string& request_path);

std::string mime_type(const std::string& path, std::string_view bytes);

}  // namespace velmorant::assets
