// Keeping the picture of a video widget moving. The WebKitGTK player this program runs on leaves
// a video that loops standing at its end while the element still says it plays, so the widget
// does the loop itself: at the end the video goes back to its start and plays on. And whatever
// else stops a picture, a video that says it plays while its time has not moved for `stallMs`,
// with no media data arriving for it meanwhile, is reported so that its playback is set up again.

export const stallMs = 5000;
const checkMs = 1000;

/** At its end the video plays again from its start. Returns the function that stops this. */
export function loopAtEnd(video) {
  const again = () => {
    video.currentTime = 0;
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
 * Calls `onStall(time)` once when the video plays (not paused, ended or seeking) but neither its
 * time nor its data has moved for `stallMs`. Returns the function that stops watching.
 */
export function watchStall(video, onStall, now = () => performance.now()) {
  let last = null;
  const timer = setInterval(() => {
    const sample = { time: video.currentTime, data: bufferedEnd(video), since: now() };
    const playing = !video.paused && !video.ended && !video.seeking;
    if (!playing || !last || sample.time !== last.time || sample.data !== last.data) {
      last = sample;
      return;
    }
    if (sample.since - last.since < stallMs) return;
    clearInterval(timer);
    onStall(sample.time);
  }, checkMs);
  return () => clearInterval(timer);
}
