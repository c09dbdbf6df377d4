// Weather for a city: Open-Meteo geocoding, then the forecast for its coordinates. Each step
// keeps its answers in a process-wide cache and falls back to a cached answer of any age when
// the service cannot be reached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json.h"

namespace velmorant::content_apis {

inline constexpr int64_t GEO_FRESH_SECONDS = 86400;
inline constexpr int64_t WEATHER_FRESH_SECONDS = 600;

struct GeoLocation {
  std::string name;
  double latitude = 0.0;
  double longitude = 0.0;
};

struct WeatherCurrent {
  double temperature = 0.0;
  int32_t humidity = 0;
  double apparent_temperature = 0.0;
  int32_t weather_code = 0;
  bool is_day = false;
  double wind_speed = 0.0;
  int32_t wind_direction = 0;
  double precipitation = 0.0;
};

struct WeatherDaily {
  std::string date;
  int32_t weather_code = 0;
  double temp_max = 0.0;
  double temp_min = 0.0;
  double precipitation_sum = 0.0;
  int32_t precipitation_probability = 0;
  double wind_speed_max = 0.0;
};

struct WeatherResponse {
  std::string location;
  WeatherCurrent current;
  std::vector<WeatherDaily> daily;
  Json to_json() const;
};

// Throws Error: the HTTP text (no cached entry), the JSON reader's message, "No results found".
GeoLocation geocode_city(const std::string& city);
// Throws Error: the HTTP text (no cached entry), the JSON reader's message, "Missing ...".
WeatherResponse fetch_weather(double latitude, double longitude);
// The command body: geocode, forecast, location name.
WeatherResponse weather_for_city(const std::string& city);

// Percent-encoding of every byte but A-Z a-z 0-9 - . _ ~.
std::string percent_encode(const std::string& s);
// Shortest decimal that reads back as the same double, without exponent; 8 rather than 8.0.
std::string coordinate_text(double v);
// Empties both caches (for tests).
void clear_weather_caches();

}  // namespace velmorant::content_apis
