// Keeping the picture of a video widget moving. A looping video is played again from its start by
// the page when it ends: the element's own loop is not used, as in the WebKitGTK we run on its seek
// back to the start of a WebM or MP4 file never ends (the element stands at 0 s, seeking, for
// good, in a bare page too), and each recovery set the whole player up again, whose memory the
// page's process kept: 18 MiB/h for each looping video. The page's own seek from the end ends at
// once, and the file is not asked for again. Whatever stops a picture, a video that says it plays
// (it is not paused) while its time has not moved for a while, with no media data arriving for it
// meanwhile, is reported so that its playback is set up again. Recoveries after which the video
// did not play on, and retries of a failed playback, wait longer each time.

export const stallMs = 5000;
export const retryMs = 3000;
const maxWaitMs = 60000;
const checkMs = 1000;

/** Plays the video again from its start each time it ends; returns the function that stops that. */
export function loopAtEnd(video) {
  const again = () => {
    video.currentTime = 0;
    video.play()?.catch(() => {});
  };
  video.addEventListener('ended', again);
  return () => video.removeEventListener('ended', again);
}

/** The wait before the attempt that follows `failures` failed ones: doubling from `firstMs`, at most `maxWaitMs`. */
export function backoffMs(firstMs, failures) {
  return Math.min(firstMs * 2 ** Math.min(failures, 16), maxWaitMs);
}

/** How far the media data the element holds reaches: it grows while data arrives. */
function bufferedEnd(video) {
  const ranges = video.buffered;
  return ranges.length ? ranges.end(ranges.length - 1) : 0;
}

/** How far a video played between two looks at its time: a time that went back (a loop) played from 0. */
const playedBetween = (before, after) => (after >= before ? after - before : after);

/**
 * Calls `onStall(time, played)` once when the video is not paused but neither its time nor its
 * data has moved for `waitMs` (a seek that never ends and an end not played on from
 * included); `played` is how many seconds it played since the watch began. Returns the function
 * that stops watching.
 */
export function watchStall(video, onStall, { waitMs = stallMs, now = () => performance.now() } = {}) {
  let last = null;
  let played = 0;
  const timer = setInterval(() => {
    const sample = { time: video.currentTime, data: bufferedEnd(video), since: now() };
    if (last) played += playedBetween(last.time, sample.time);
    if (video.paused || !last || sample.time !== last.time || sample.data !== last.data) {
      last = sample;
      return;
    }
    if (sample.since - last.since < waitMs) return;
    clearInterval(timer);
    onStall(sample.time, played);
  }, checkMs);
  return () => clearInterval(timer);
}
