// The time of day of a moment as the file panel's footer shows it: HH:MM:SS, local, 24-hour.
export function clockTime(date) {
  if (!(date instanceof Date)) return '';
  return [date.getHours(), date.getMinutes(), date.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}
