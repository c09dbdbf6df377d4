/*
 * Finds embedded entries by path and streams their Brotli data out in pieces. serve() walks a list
 * of candidate paths, opens a Reader on the first that exists, peeks at its leading bytes to
 * settle the MIME type and passes the reader on with the rest still to be decoded. lookup() drains
 * a Reader into one string instead. Peeked bytes stay in the reader, and read() hands them out
 * before it decodes further, so the peek costs the body nothing.
 */
#include "app/assets.h"

#include <algorithm>
#include <cstring>

#include "lib/error.h"

namespace velmorant::assets {
namespace {

bool ends_with(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The length is tested first, so short input is no match: "WEBP" at offset 8 needs 12 bytes.
bool has_prefix(std::string_view bytes, const void* magic, size_t n, size_t offset = 0) {
  return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, magic, n) == 0;
}

// Types that the leading bytes identify, and how many of them are looked at.
constexpr size_t SNIFFED = 16;
const char* sniff(std::string_view b) {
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

const Entry* find(const std::string& path) {
  for (const auto& e : entries())
    if (path == e.path) return &e;
  return nullptr;
}

}  // namespace

// Only a reference to the entry is kept, so the entry must outlive the reader.
Reader::Reader(const Entry& entry)
    : entry_(entry),
      state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance),
      next_in_(entry.data) {
  if (!state_) throw Error("no Brotli decoder");
}

size_t Reader::decode(char* out, size_t n) {
  auto* next_out = reinterpret_cast<uint8_t*>(out);
  size_t avail_out = n;
  // Loops until at least one byte has come out, because the callers take 0 for the end of the file
  // and a piece of input may yield no output yet.
  while (avail_out == n && !done_ && n > 0) {
    if (avail_in_ == 0 && consumed_ < entry_.size) {
      avail_in_ = std::min<size_t>(4096, entry_.size - consumed_);
      next_in_ = entry_.data + consumed_;
      // Counts bytes handed to the decoder, not decoded ones: an entry of 10,000 bytes goes in as
      // 4,096, 4,096 and 1,808.
      consumed_ += avail_in_;
    }
    auto rc = BrotliDecoderDecompressStream(state_.get(), &avail_in_, &next_in_, &avail_out, &next_out, nullptr);
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) done_ = true;
    else if (rc == BROTLI_DECODER_RESULT_ERROR) throw Error(std::string(entry_.path) + " does not decompress");
    else if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in_ == 0 && consumed_ >= entry_.size)
      throw Error(std::string(entry_.path) + " is cut short");
  }
  return n - avail_out;
}

size_t Reader::read(char* out, size_t n) {
  if (peeked_pos_ < peeked_.size()) {
    size_t k = std::min(n, peeked_.size() - peeked_pos_);
    std::memcpy(out, peeked_.data() + peeked_pos_, k);
    peeked_pos_ += k;
    return k;
  }
  return decode(out, n);
}

std::string_view Reader::peek(size_t n) {
  while (peeked_.size() < n) {
    size_t have = peeked_.size();
    peeked_.resize(n);
    size_t got = decode(peeked_.data() + have, n - have);
    peeked_.resize(have + got);
    if (got == 0) break;
  }
  // The view points into peeked_, so a later peek that grows the string invalidates it.
  return std::string_view(peeked_).substr(peeked_pos_);
}

std::optional<std::string> lookup(const std::string& path) {
  const Entry* e = find(path);
  if (!e) return std::nullopt;
  try {
    Reader reader(*e);
    std::string out(e->size, '\0');
    size_t have = 0;
    for (;;) {
      // There must be room before each read, or its 0 would pass for the end. From 1,000
      // compressed bytes the buffer grows to 6,096.
      if (have == out.size()) out.resize(out.size() * 2 + 4096);
      size_t got = reader.read(out.data() + have, out.size() - have);
      if (got == 0) break;
      have += got;
    }
    out.resize(have);
    return out;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::string mime_type(const std::string& path, std::string_view bytes) {
  // Only for SVG does the name come before the content; otherwise PNG bytes under an .ico name
  // give image/png.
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
  // "/help/" tries /help, /help.html, /help/index.html and at last /index.html, so an unknown path
  // gets the start page.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    const Entry* e = find(candidate);
    if (!e) continue;
    try {
      auto body = std::make_unique<Reader>(*e);
      // The peek decodes inside the try, so a damaged start throws here and the next candidate
      // gets its turn.
      std::string mime = mime_type(candidate, body->peek(SNIFFED));
      return Served{candidate, std::move(mime), std::move(body)};
    } catch (const Error&) {
      // Counts as missing.
    }
  }
  return std::nullopt;
}

}  // namespace velmorant::assets
