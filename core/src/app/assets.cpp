#include "app/assets.h"

#include <brotli/decode.h>

#include <cstring>
#include <memory>

namespace velmorant::assets {
namespace {

bool ends_with(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool has_prefix(const std::string& bytes, const void* magic, size_t n, size_t offset = 0) {
  return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, magic, n) == 0;
}

// Types that the leading bytes identify.
const char* sniff(const std::string& b) {
  if (has_prefix(b, "\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (has_prefix(b, "\xFF\xD8\xFF", 3)) return "image/jpeg";
  if (has_prefix(b, "GIF8", 4)) return "image/gif";
  if (has_prefix(b, "RIFF", 4) && has_prefix(b, "WEBP", 4, 8)) return "image/webp";
  if (has_prefix(b, "wOF2", 4)) return "font/woff2";
  if (has_prefix(b, "wOFF", 4)) return "font/woff";
  if (has_prefix(b, "\x00\x00\x01\x00", 4)) return "image/x-icon";
  if (has_prefix(b, "%PDF", 4)) return "application/pdf";
  return nullptr;
}

}  // namespace

std::optional<std::string> lookup(const std::string& path) {
  for (const auto& e : entries()) {
    if (path != e.path) continue;
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    out.reserve(e.size);
    const uint8_t* next_in = e.data;
    size_t avail_in = 0;
    size_t consumed = 0;
    uint8_t buf[4096];
    for (;;) {
      if (avail_in == 0 && consumed < e.size) {
        avail_in = std::min<size_t>(4096, e.size - consumed);
        next_in = e.data + consumed;
        consumed += avail_in;
      }
      uint8_t* next_out = buf;
      size_t avail_out = sizeof buf;
      auto rc = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
      if (rc == BROTLI_DECODER_RESULT_SUCCESS) return out;
      if (rc == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
      if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in == 0 && consumed >= e.size) return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string mime_type(const std::string& path, const std::string& bytes) {
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (const char* sniffed = sniff(bytes)) return sniffed;
  if (ends_with(path, ".html") || ends_with(path, ".htm")) return "text/html";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".js") || ends_with(path, ".mjs")) return "text/javascript";
  if (ends_with(path, ".json")) return "application/json";
  if (ends_with(path, ".woff2")) return "font/woff2";
  if (ends_with(path, ".woff")) return "font/woff";
  if (ends_with(path, ".png")) return "image/png";
  if (ends_with(path, ".ico")) return "image/x-icon";
  if (ends_with(path, ".txt")) return "text/plain";
  return "application/octet-stream";
}

std::optional<Served> serve(const std::string& request_path) {
  std::string path = request_path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (auto bytes = lookup(candidate)) {
      Served s{candidate, std::move(*bytes), {}};
      s.mime = mime_type(candidate, s.bytes);
      return s;
    }
  }
  return std::nullopt;
}

}  // namespace velmorant::assets
