// Feed dates. ISO 8601 forms are read here (they may carry fractions of a second), and so is the
// usual RFC 822 form ("Wed, 01 May 2024 14:05:00 GMT", numeric offsets); everything else (its
// many variants and zone names) goes to libcurl's date parser, which the usual form matches.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "feed_parser/feed.h"
#include "lib/text.h"

namespace velmorant::feed_parser {
namespace {

// Reads exactly n decimal digits at pos. The length check lets callers probe past the end of the
// text; after a false, out may hold part of a number.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Reads YYYY-MM-DD, optionally with a time, seconds, a fraction and a zone. A date alone means
// midnight, and a time without a zone is taken as UTC. Whatever does not fit gives nullopt, so
// that parse_date can try the next reader.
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
        // The first digit counts hundreds of millions of nanoseconds: ".25" gives 200000000 +
        // 50000000. After nine digits scale has reached 0, so further digits are passed over
        // without effect.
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
        // The colon and the minutes are optional: "+02:00", "+0200" and "+02" all give 7200
        // seconds.
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (pos < s.size()) {
          if (!digits(s, pos, 2, om)) return std::nullopt;
          pos += 2;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = (z == '+' ? 1 : -1) * (oh * 3600 + om * 60);
      }
      // Text left over after the zone, or a character that starts none, refuses the whole date.
      if (pos != s.size()) return std::nullopt;
    }
  }
  using namespace std::chrono;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // ok() refuses days the month does not have, such as 30 February.
  if (!date.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  // A leap second is held at 59, so it stays in its own minute, unlike in parse_rfc822.
  if (sec == 60) sec = 59;
  int64_t days = sys_days{date}.time_since_epoch().count();
  // The offset is subtracted to reach UTC: 14:05+02:00 becomes 12:05.
  return Timestamp{days * 86400 + h * 3600 + mi * 60 + sec - offset, nanos};
}

// Setting bit 0x20 folds ASCII case. This is exact only while one side consists of letters, as the
// names compared here do; among other characters it would also equate pairs such as "@" and "`".
bool ascii_ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// "[Www, ]D[D] Mon YYYY HH:MM[:SS] (GMT|UTC|UT|Z|+hhmm|-hhmm)", read as libcurl reads it: a day
// past the month's end runs into the next month, second 60 into the next minute. Anything else
// is left to libcurl.
std::optional<Timestamp> parse_rfc822(std::string_view s) {
  static constexpr std::string_view days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  size_t pos = 0;
  // The weekday must be a known name but is not compared with the date.
  if (s.size() > 5 && s[3] == ',' && s[4] == ' ') {
    bool known = false;
    for (auto d : days) known = known || ascii_ieq(s.substr(0, 3), d);
    if (!known) return std::nullopt;
    pos = 5;
  }
  int d, y, h, mi, sec = 0;
  // A space right after the first digit means a one-digit day, as in "1 May".
  size_t day_digits = pos + 1 < s.size() && s[pos + 1] == ' ' ? 1 : 2;
  if (!digits(s, pos, day_digits, d)) return std::nullopt;
  pos += day_digits;
  if (pos + 5 > s.size() || s[pos] != ' ' || s[pos + 4] != ' ') return std::nullopt;
  int mo = -1;
  for (int m = 0; m < 12; ++m)
    if (ascii_ieq(s.substr(pos + 1, 3), months[m])) mo = m + 1;
  if (mo < 0) return std::nullopt;
  pos += 5;
  // Years before 1900 are left to libcurl, as are two-digit years, which fail the four-digit read.
  if (!digits(s, pos, 4, y) || y < 1900 || pos + 4 >= s.size() || s[pos + 4] != ' ') return std::nullopt;
  pos += 5;
  if (!digits(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !digits(s, pos + 3, 2, mi)) return std::nullopt;
  pos += 5;
  if (pos < s.size() && s[pos] == ':') {
    if (!digits(s, pos + 1, 2, sec)) return std::nullopt;
    pos += 3;
  }
  if (pos >= s.size() || s[pos] != ' ') return std::nullopt;
  std::string_view zone = s.substr(pos + 1);
  int offset = 0;
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
    int oh, om;
    // The limit is tested on the hhmm number as written, so +1400 passes and +1401 does not.
    if (!digits(zone, 1, 2, oh) || !digits(zone, 3, 2, om) || oh * 100 + om > 1400 || om > 59) return std::nullopt;
    offset = (zone[0] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
  } else if (!ascii_ieq(zone, "GMT") && !ascii_ieq(zone, "UTC") && !ascii_ieq(zone, "UT") && !ascii_ieq(zone, "Z")) {
    return std::nullopt;
  }
  if (d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  using namespace std::chrono;
  // For a day past the month's end this counts on from the month's first day.
  sys_days date{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}};
  // "Wed, 01 May 2024 14:05:00 GMT" is day 19844 since 1970, so the result is 19844 * 86400 +
  // 50700 = 1714572300.
  int64_t since_epoch = date.time_since_epoch().count();
  return Timestamp{since_epoch * 86400 + h * 3600 + mi * 60 + sec - offset, 0};
}

}  // namespace

// Tries the strict readers first and libcurl last, on trimmed text of at most 100 bytes. Empty or
// longer text gives nullopt.
std::optional<Timestamp> parse_date(std::string_view text) {
  std::string_view t = text::trim(text);
  if (t.empty() || t.size() > 100) return std::nullopt;
  std::optional<Timestamp> when = parse_iso(t);
  if (!when) when = parse_rfc822(t);
  if (!when) {
    // curl_getdate needs a terminated string, which a view does not promise; it returns -1 for a
    // date it cannot read.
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
  // strftime returns 0 when the result does not fit the buffer, which makes the returned string
  // empty.
  size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

std::string format_rfc3339(const Timestamp& t) {
  using namespace std::chrono;
  sys_seconds at{seconds{t.seconds}};
  // floor rounds towards the past, so secs stays within 0 to 86399 before 1970 too: second -1 is
  // 23:59:59 on 1969-12-31.
  sys_days day = floor<days>(at);
  year_month_day date{day};
  int64_t secs = (at - day).count();
  // "YYYY-MM-DDTHH:MM:SS", then ".fff", ".ffffff" or ".fffffffff" when there are fractions, then the offset.
  int width = t.nanos == 0 ? 0 : t.nanos % 1000000 == 0 ? 3 : t.nanos % 1000 == 0 ? 6 : 9;
  std::string out;
  out.reserve(35);
  // The text is laid out with zeros first and the digits are then written over them at fixed
  // places, so the year must lie between 0 and 9999.
  out = "0000-00-00T00:00:00";
  if (width) out += '.' + std::string(static_cast<size_t>(width), '0');
  out += "+00:00";
  // Writes the digits backwards from just before end: put(7, 5, 2) fills places 5 and 6 with "05".
  auto put = [&](size_t end, uint64_t value, int digits) {
    for (int k = 0; k < digits; ++k, value /= 10) out[end - 1 - k] = static_cast<char>('0' + value % 10);
  };
  put(4, static_cast<uint64_t>(static_cast<int>(date.year())), 4);
  put(7, static_cast<unsigned>(date.month()), 2);
  put(10, static_cast<unsigned>(date.day()), 2);
  put(13, static_cast<uint64_t>(secs / 3600), 2);
  put(16, static_cast<uint64_t>(secs / 60 % 60), 2);
  put(19, static_cast<uint64_t>(secs % 60), 2);
  // The fraction starts at place 20, after the point. For 250000000 nanoseconds width is 3, and
  // put(23, 250, 3) writes ".250".
  if (width) put(20 + static_cast<size_t>(width), width == 3 ? t.nanos / 1000000 : width == 6 ? t.nanos / 1000 : t.nanos, width);
  return out;
}

}  // namespace velmorant::feed_parser
