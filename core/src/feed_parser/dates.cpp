// Feed dates. ISO 8601 forms are read here (they may carry fractions of a second); everything
// else (RFC 822 with its many variants and zone names) goes to libcurl's date parser.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "feed_parser/feed.h"
#include "lib/text.h"

namespace velmorant::feed_parser {
namespace {

bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

std::optional<Timestamp> parse_iso(std::string_view s) {
  int y, mo, d, h = 0, mi = 0, sec = 0;
  if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d))
    return std::nullopt;
  size_t pos = 10;
  uint32_t nanos = 0;
  int offset = 0;
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
    if (!digits(s, pos + 1, 2, h) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, mi))
      return std::nullopt;
    pos += 6;
    if (pos < s.size() && s[pos] == ':') {
      if (!digits(s, pos + 1, 2, sec)) return std::nullopt;
      pos += 3;
      if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        ++pos;
        size_t start = pos;
        uint32_t scale = 100000000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          nanos += static_cast<uint32_t>(s[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return std::nullopt;
      }
    }
    if (pos < s.size()) {
      char z = s[pos];
      if (z == 'Z' || z == 'z') {
        ++pos;
      } else if (z == '+' || z == '-') {
        int oh, om = 0;
        if (!digits(s, pos + 1, 2, oh)) return std::nullopt;
        pos += 3;
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (pos < s.size()) {
          if (!digits(s, pos, 2, om)) return std::nullopt;
          pos += 2;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = (z == '+' ? 1 : -1) * (oh * 3600 + om * 60);
      }
      if (pos != s.size()) return std::nullopt;
    }
  }
  using namespace std::chrono;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  if (sec == 60) sec = 59;
  int64_t days = sys_days{date}.time_since_epoch().count();
  return Timestamp{days * 86400 + h * 3600 + mi * 60 + sec - offset, nanos};
}

}  // namespace

std::optional<Timestamp> parse_date(std::string_view text) {
  std::string_view t = text::trim(text);
  if (t.empty() || t.size() > 100) return std::nullopt;
  std::optional<Timestamp> when = parse_iso(t);
  if (!when) {
    std::string copy(t);
    time_t secs = curl_getdate(copy.c_str(), nullptr);
    if (secs != -1) when = Timestamp{static_cast<int64_t>(secs), 0};
  }
  // Years 1000 to 9999 only, so that every time formats with four year digits.
  if (when && (when->seconds < -30610224000LL || when->seconds > 253402300799LL)) return std::nullopt;
  return when;
}

std::string format_utc(const Timestamp& t, const char* pattern) {
  time_t secs = static_cast<time_t>(t.seconds);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

std::string format_rfc3339(const Timestamp& t) {
  std::string out = format_utc(t, "%Y-%m-%dT%H:%M:%S");
  if (t.nanos != 0) {
    char frac[16];
    if (t.nanos % 1000000 == 0)
      std::snprintf(frac, sizeof frac, ".%03u", t.nanos / 1000000);
    else if (t.nanos % 1000 == 0)
      std::snprintf(frac, sizeof frac, ".%06u", t.nanos / 1000);
    else
      std::snprintf(frac, sizeof frac, ".%09u", t.nanos);
    out += frac;
  }
  return out + "+00:00";
}

}  // namespace velmorant::feed_parser
