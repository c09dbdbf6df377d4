// The clock form's cities and time zones: the table that couples a typed city to its zone, and
// the zones the form offers.

/** City → time zone, matched ignoring letter case; the empty zone is the local system time. */
export const cityZones = [
  ['Local / System Time', ''],
  ['Bern', 'Europe/Zurich'],
  ['Zurich', 'Europe/Zurich'],
  ['Geneva', 'Europe/Zurich'],
  ['Berlin', 'Europe/Berlin'],
  ['Frankfurt', 'Europe/Berlin'],
  ['Vienna', 'Europe/Vienna'],
  ['London', 'Europe/London'],
  ['Paris', 'Europe/Paris'],
  ['Rome', 'Europe/Rome'],
  ['Madrid', 'Europe/Madrid'],
  ['New York', 'America/New_York'],
  ['Chicago', 'America/Chicago'],
  ['Los Angeles', 'America/Los_Angeles'],
  ['San Francisco', 'America/Los_Angeles'],
  ['Toronto', 'America/Toronto'],
  ['Tokyo', 'Asia/Tokyo'],
  ['Singapore', 'Asia/Singapore'],
  ['Hong Kong', 'Asia/Hong_Kong'],
  ['Dubai', 'Asia/Dubai'],
  ['Sydney', 'Australia/Sydney'],
  ['Auckland', 'Pacific/Auckland'],
  ['UTC', 'UTC'],
];

/** The zones of the form's list with their labels; the empty one's label is translated. */
export const zoneChoices = [
  ['', null],
  ['Europe/Zurich', 'Europe/Zurich (Bern, Zurich, Geneva)'],
  ['Europe/Berlin', 'Europe/Berlin (Berlin, Frankfurt)'],
  ['Europe/Vienna', 'Europe/Vienna (Vienna)'],
  ['Europe/London', 'Europe/London (London, Dublin)'],
  ['Europe/Paris', 'Europe/Paris (Paris, Brussels)'],
  ['Europe/Rome', 'Europe/Rome (Rome)'],
  ['Europe/Madrid', 'Europe/Madrid (Madrid)'],
  ['America/New_York', 'America/New_York (New York, Boston)'],
  ['America/Chicago', 'America/Chicago (Chicago, Dallas)'],
  ['America/Los_Angeles', 'America/Los_Angeles (Los Angeles, SF)'],
  ['America/Toronto', 'America/Toronto (Toronto, Montreal)'],
  ['Asia/Tokyo', 'Asia/Tokyo (Tokyo)'],
  ['Asia/Singapore', 'Asia/Singapore (Singapore)'],
  ['Asia/Hong_Kong', 'Asia/Hong_Kong (Hong Kong)'],
  ['Asia/Dubai', 'Asia/Dubai (Dubai)'],
  ['Australia/Sydney', 'Australia/Sydney (Sydney, Melbourne)'],
  ['Pacific/Auckland', 'Pacific/Auckland (Auckland)'],
  ['UTC', 'UTC / GMT'],
];

/** The fields a typed city sets: the city, and its zone when the table knows the city. */
export function cityPatch(city) {
  const wanted = city.trim().toLowerCase();
  const row = cityZones.find(([name]) => name.toLowerCase() === wanted);
  return row ? { clockCity: city, clockTimezone: row[1] } : { clockCity: city };
}

/** The fields a chosen zone sets: the zone, and its first city while the city is still empty. */
export function zonePatch(zone, currentCity) {
  const patch = { clockTimezone: zone };
  if (typeof currentCity === 'string' && currentCity.trim() !== '') return patch;
  const row = cityZones.slice(1).find(([, z]) => z === zone);
  if (row) patch.clockCity = row[0];
  return patch;
}
