// Keeping the picture of a video widget moving. The WebKitGTK player this program runs on leaves
// a video that loops standing at its end, or at its start after a seek back, while the element
// still says it plays; so the widget does the loop itself: at the end a file is loaded afresh and
// plays from its start, and a stream player's media (a blob address) goes back to its start. And
// whatever else stops a picture, a video that says it plays (it is not paused) while its time
// has not moved for `stallMs`, with no media data arriving for it meanwhile, is reported so that
// its playback is set up again.

export const stallMs = 5000;
const checkMs = 1000;

/** At its end the video plays again from its start. Returns the function that stops this. */
export function loopAtEnd(video) {
  const again = () => {
    if (video.currentSrc.startsWith('blob:')) video.currentTime = 0;
    else video.load();
    video.play()?.catch(() => {});
  };
  video.addEventListener('ended', again);
  return () => video.removeEventListener('ended', again);
}

/** How far the media data the element holds reaches: it grows while data arrives. */
function bufferedEnd(video) {
  const ranges = video.buffered;
  return ranges.length ? ranges.end(ranges.length - 1) : 0;
}

/**
 * Calls `onStall(time)` once when the video is not paused but neither its time nor its data has
 * moved for `stallMs` (a seek that never ends included). Returns the function that stops watching.
 */
export function watchStall(video, onStall, now = () => performance.now()) {
  let last = null;
  const timer = setInterval(() => {
    const sample = { time: video.currentTime, data: bufferedEnd(video), since: now() };
    if (video.paused || !last || sample.time !== last.time || sample.data !== last.data) {
      last = sample;
      return;
    }
    if (sample.since - last.since < stallMs) return;
    clearInterval(timer);
    onStall(sample.time);
  }, checkMs);
  return () => clearInterval(timer);
}
