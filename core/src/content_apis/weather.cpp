/*
 * Turns a city name into coordinates and the coordinates into a forecast, with one HTTP request
 * for each step that its cache cannot answer. Both steps run alike: look for a fresh entry, fetch,
 * fall back to an entry of any age if the fetch throws, then parse and store. Only a fully read
 * answer is stored, so errors are not remembered. Missing or mistyped numbers inside an answer
 * read as zero, while missing sections throw. The caches are shared by the whole process and lock
 * themselves, but no lock is held during a request, so two threads may fetch the same thing and
 * the later put stays.
 */
#include "content_apis/weather.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "content_apis/http_fetch.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::content_apis {
namespace {

using Clock = std::chrono::steady_clock;

// A value with the time it was stored, taken from the steady clock so that setting the system's
// time does not change an entry's age.
template <typename T>
struct Cached {
  T value;
  Clock::time_point stored;
};

// A locked map from key to value. Entries that grow too old are not removed, because the fallback
// after a failed fetch still wants them; they go only when put replaces them or clear runs.
template <typename T>
class ProcessCache {
 public:
  // A copy of the entry when it is younger than max_age seconds (any age when max_age < 0).
  std::optional<T> get(const std::string& key, int64_t max_age) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    // An entry exactly max_age seconds old already counts as too old: with 600, one stored 599
    // seconds ago is returned and one stored 600 seconds ago is not.
    if (max_age >= 0 && Clock::now() - it->second.stored >= std::chrono::seconds(max_age)) return std::nullopt;
    return it->second.value;
  }
  void put(const std::string& key, const T& value) {
    std::lock_guard<std::mutex> g(lock_);
    entries_.insert_or_assign(key, Cached<T>{value, Clock::now()});
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    entries_.clear();
  }

 private:
  std::mutex lock_;
  std::map<std::string, Cached<T>> entries_;
};

ProcessCache<GeoLocation>& GEO_CACHE() {
  // A local static is built on the first call, thread-safely, and does not depend on the order in
  // which other globals are set up.
  static ProcessCache<GeoLocation> cache;
  return cache;
}

ProcessCache<WeatherResponse>& WEATHER_CACHE() {
  static ProcessCache<WeatherResponse> cache;
  return cache;
}

// Test hook: VELMORANT_OPEN_METEO_BASE (for example http://127.0.0.1:PORT) stands in for both
// Open-Meteo hosts so that tests can talk to a loopback peer. Nothing else reads it.
std::string service_base(const char* real) {
  const char* override_base = std::getenv("VELMORANT_OPEN_METEO_BASE");
  // An empty variable counts as unset. The callers append a path that starts with a slash, so the
  // base carries none at its end.
  return override_base && *override_base ? override_base : real;
}

double read_float(const Json& obj, const char* key) {
  if (!obj.is_object()) return 0.0;
  auto it = obj.find(key);
  return it != obj.end() && it->is_number() ? it->get<double>() : 0.0;
}

int32_t read_int_value(const Json& v) {
  // Going through uint32_t keeps the low 32 bits of a number too large for the result: 4294967297
  // gives 1. A number written with a fraction, such as 3.0, is not an integer here and gives 0.
  if (v.is_number_integer()) return static_cast<int32_t>(static_cast<uint32_t>(v.get<int64_t>()));
  return 0;
}

int32_t read_int(const Json& obj, const char* key) {
  if (!obj.is_object()) return 0;
  auto it = obj.find(key);
  return it != obj.end() ? read_int_value(*it) : 0;
}

// An index past the end gives zero like a null or mistyped element, so arrays of unequal length
// can be read side by side.
double float_at(const Json& arr, size_t i) { return i < arr.size() && arr[i].is_number() ? arr[i].get<double>() : 0.0; }
int32_t int_at(const Json& arr, size_t i) { return i < arr.size() ? read_int_value(arr[i]) : 0; }

// JSON has no way to write infinity or NaN, so these become null.
Json finite(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

std::string two_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// An answer that is not JSON is told in words; the reader's own message goes to the log.
Json parse_json(const std::string& body, const std::string& what) {
  try {
    return json::parse(body);
  } catch (const Json::exception& e) {
    log::warn("weather", what + " is not JSON: " + e.what());
    throw Error("The weather service answered something unreadable (" + what + ")");
  }
}

}  // namespace

Json WeatherResponse::to_json() const {
  Json days = Json::array();
  for (const auto& d : daily)
    days.push_back(Json{{"date", d.date},
                        {"weather_code", d.weather_code},
                        {"temp_max", finite(d.temp_max)},
                        {"temp_min", finite(d.temp_min)},
                        {"precipitation_sum", finite(d.precipitation_sum)},
                        {"precipitation_probability", d.precipitation_probability},
                        {"wind_speed_max", finite(d.wind_speed_max)}});
  return Json{{"location", location},
              {"current",
               {{"temperature", finite(current.temperature)},
                {"humidity", current.humidity},
                {"apparent_temperature", finite(current.apparent_temperature)},
                {"weather_code", current.weather_code},
                {"is_day", current.is_day},
                {"wind_speed", finite(current.wind_speed)},
                {"wind_direction", current.wind_direction},
                {"precipitation", finite(current.precipitation)}}},
              {"daily", days}};
}

std::string percent_encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned here: a negative char would make c >> 4 a negative index into hex.
  // A space becomes %20, and the two UTF-8 bytes of "ü" become %C3%BC.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string coordinate_text(double v) {
  char buf[512];
  // to_chars ignores the locale, so the URL gets a decimal point whatever the process has set.
  // Fixed notation of very large or very small doubles takes over 300 characters, hence the large
  // buffer.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

void clear_weather_caches() {
  GEO_CACHE().clear();
  WEATHER_CACHE().clear();
}

GeoLocation geocode_city(const std::string& city) {
  // Case and outer white space do not matter to the cache: "Berlin" and " berlin " share one
  // entry.
  std::string key = unicode::to_lower(text::trim(city));
  if (auto hit = GEO_CACHE().get(key, GEO_FRESH_SECONDS)) return *hit;
  std::string url = service_base("https://geocoding-api.open-meteo.com") + "/v1/search?name=" + percent_encode(city) +
                    "&count=1&language=en&format=json";
  std::string body;
  try {
    // Only the fetch is inside the try. An answer that arrives but cannot be read, or that holds
    // no results, throws even when an older entry exists.
    body = fetch_text(url);
  } catch (const Error&) {
    // A max_age of -1 accepts any age. The entry keeps its old time, so the next call tries the
    // service again.
    if (auto stale = GEO_CACHE().get(key, -1)) return *stale;
    throw;
  }
  Json doc = parse_json(body, "place search");
  const Json* results = nullptr;
  if (doc.is_object())
    if (auto it = doc.find("results"); it != doc.end()) results = &*it;
  if (!results || !results->is_array() || results->empty()) throw Error("No results found");
  const Json& first = (*results)[0];
  GeoLocation loc;
  if (first.is_object())
    if (auto n = first.find("name"); n != first.end() && n->is_string()) loc.name = n->get<std::string>();
  loc.latitude = read_float(first, "latitude");
  loc.longitude = read_float(first, "longitude");
  GEO_CACHE().put(key, loc);
  return loc;
}

WeatherResponse fetch_weather(double latitude, double longitude) {
  // Rounding lets nearby places share a forecast: 52.5201, 13.4049 gives the key "52.52,13.40".
  // The request itself carries the full coordinates, so the entry holds the forecast of whichever
  // point was fetched first.
  std::string key = two_decimals(latitude) + "," + two_decimals(longitude);
  if (auto hit = WEATHER_CACHE().get(key, WEATHER_FRESH_SECONDS)) return *hit;
  std::string url = service_base("https://api.open-meteo.com") + "/v1/forecast?latitude=" + coordinate_text(latitude) +
                    "&longitude=" + coordinate_text(longitude) +
                    "&current=temperature_2m,relative_humidity_2m,apparent_temperature,is_day,precipitation,"
                    "weather_code,wind_speed_10m,wind_direction_10m"
                    "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_sum,"
                    "precipitation_probability_max,wind_speed_10m_max&timezone=auto";
  std::string body;
  try {
    body = fetch_text(url);
  } catch (const Error&) {
    if (auto stale = WEATHER_CACHE().get(key, -1)) return *stale;
    throw;
  }
  Json doc = parse_json(body, "forecast");
  if (!doc.is_object() || !doc.contains("current")) throw Error("Missing current");
  const Json& cur = doc["current"];
  WeatherResponse r;
  r.current.temperature = read_float(cur, "temperature_2m");
  r.current.humidity = read_int(cur, "relative_humidity_2m");
  r.current.apparent_temperature = read_float(cur, "apparent_temperature");
  r.current.weather_code = read_int(cur, "weather_code");
  // Any integer other than 0 means day; a JSON true or a missing member leaves the default of
  // false.
  if (cur.is_object())
    if (auto it = cur.find("is_day"); it != cur.end() && it->is_number_integer())
      r.current.is_day = it->is_number_unsigned() ? it->get<uint64_t>() != 0 : it->get<int64_t>() != 0;
  r.current.wind_speed = read_float(cur, "wind_speed_10m");
  r.current.wind_direction = read_int(cur, "wind_direction_10m");
  r.current.precipitation = read_float(cur, "precipitation");

  if (!doc.contains("daily")) throw Error("Missing daily");
  const Json& daily = doc["daily"];
  // Every array is checked before the first day is read, because looking up an absent member
  // through a const Json is undefined. The order of the table decides which error is thrown when
  // several are missing.
  static const std::pair<const char*, const char*> arrays[] = {
      {"time", "Missing time"},
      {"weather_code", "Missing weather_code"},
      {"temperature_2m_max", "Missing t_max"},
      {"temperature_2m_min", "Missing t_min"},
      {"precipitation_sum", "Missing p_sum"},
      {"precipitation_probability_max", "Missing p_prob"},
      {"wind_speed_10m_max", "Missing wind_max"}};
  for (const auto& [member, error] : arrays)
    if (!daily.is_object() || !daily.contains(member) || !daily[member].is_array()) throw Error(error);
  const Json& time = daily["time"];
  // The time array sets the number of days. If it has 7 entries and precipitation_sum has 5, the
  // last two days get 0.0 there.
  for (size_t i = 0; i < time.size(); ++i) {
    WeatherDaily d;
    if (time[i].is_string()) d.date = time[i].get<std::string>();
    d.weather_code = int_at(daily["weather_code"], i);
    d.temp_max = float_at(daily["temperature_2m_max"], i);
    d.temp_min = float_at(daily["temperature_2m_min"], i);
    d.precipitation_sum = float_at(daily["precipitation_sum"], i);
    d.precipitation_probability = int_at(daily["precipitation_probability_max"], i);
    d.wind_speed_max = float_at(daily["wind_speed_10m_max"], i);
    r.daily.push_back(std::move(d));
  }
  // Stored with location still empty, since the key is only a pair of coordinates and may serve
  // several city names.
  WEATHER_CACHE().put(key, r);
  return r;
}

WeatherResponse weather_for_city(const std::string& city) {
  GeoLocation loc = geocode_city(city);
  WeatherResponse r = fetch_weather(loc.latitude, loc.longitude);
  // Set on this caller's copy; the cached forecast stays without a name.
  r.location = loc.name;
  return r;
}

}  // namespace velmorant::content_apis
