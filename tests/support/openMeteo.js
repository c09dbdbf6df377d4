// Answers of a stand-in for Open-Meteo: the forecast of seven days for Bern and its geocoding.
const day = (i) => `2024-05-0${i + 1}`;
export const forecast = JSON.stringify({
  current: { temperature_2m: 17.3, relative_humidity_2m: 55, apparent_temperature: 16.1, is_day: 1, precipitation: 0, weather_code: 2, wind_speed_10m: 9.4, wind_direction_10m: 250 },
  daily: {
    time: [0, 1, 2, 3, 4, 5, 6].map(day),
    weather_code: [0, 1, 3, 61, 71, 95, 45],
    temperature_2m_max: [18.2, 15, 16, 12, 3, 20, 14],
    temperature_2m_min: [7.1, 8.4, 6, 5, -2, 11, 9],
    precipitation_sum: [0, 0, 0, 4, 2, 8, 0],
    precipitation_probability_max: [10, 20, 30, 80, 70, 90, 10],
    wind_speed_10m_max: [12, 10, 9, 20, 14, 30, 8],
  },
});
export const geocoding = JSON.stringify({ results: [{ name: 'Bern', latitude: 46.94809, longitude: 7.44744, country: 'Switzerland' }] });
