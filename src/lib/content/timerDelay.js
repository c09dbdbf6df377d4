// A timer's delay as the page can keep it: browsers run a longer delay than 2^31 − 1 ms
// (about 24.8 days) at once, so a huge stored period would fire without pause.
const longestDelay = 2 ** 31 - 1;

export function timerDelay(ms) {
  return Math.min(ms, longestDelay);
}
