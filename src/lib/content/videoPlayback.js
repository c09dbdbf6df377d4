// Playing one stream address in a video element: HLS playlists through hls.js, MP4, WebM and Ogg
// files by the element itself, anything else as live MPEG-TS through mpegts.js. Both players are
// loaded on first use as modules of their own. A playback reports its status until it is
// stopped; whatever arrives after that (a module that finished loading, a player event) changes
// nothing. A failure is reported with its detail and what kind it is (`failureKinds`); setting the
// playback up again after one is the caller's.
import { failureText } from '../ipc/failure.js';

/** What a failure is: a source that cannot be reached, media that cannot be played, or a source this page cannot play at all. */
export const failureKinds = { unreachable: 'unreachable', unplayable: 'unplayable', unsupported: 'unsupported' };

// A live stream that falls this far behind what it holds jumps ahead (to 1 s behind); closer
// gaps are left alone, so that a loaded machine does not seek, and flush the engine's pipeline,
// every second.
const liveLatency = { liveBufferLatencyMaxLatency: 10, liveBufferLatencyMinRemain: 1 };

// The loader passes on every piece of a live stream as it arrives. Its stash, which grows with the
// measured speed, holds back what came last until more arrives: a source that sends a few seconds
// at once and then pauses stood still after its first second while the rest waited there.
const liveLoading = { enableStashBuffer: false };

const noop = () => {};

/** 'hls', 'file' or 'mpegts', by how the address's path ends (letter case ignored). */
export function videoSourceKind(address) {
  let path;
  try {
    path = new URL(address).pathname.toLowerCase();
  } catch {
    path = address.toLowerCase().split('?')[0].split('#')[0];
  }
  if (path.endsWith('.m3u8')) return 'hls';
  if (['.mp4', '.webm', '.ogg'].some((ending) => path.endsWith(ending))) return 'file';
  return 'mpegts';
}

function playFile({ video, url }) {
  video.src = url;
  return () => {
    video.removeAttribute('src');
    video.load();
  };
}

async function playHls(playback) {
  const { default: Hls } = await import('hls.js');
  if (playback.ended) return noop;
  const { video, url, report } = playback;
  if (!Hls.isSupported()) {
    if (video.canPlayType('application/vnd.apple.mpegurl')) return playFile(playback);
    report('error', 'HLS is not supported in this environment.', failureKinds.unsupported);
    return noop;
  }
  const hls = new Hls({ enableWorker: true, lowLatencyMode: true });
  hls.on(Hls.Events.ERROR, (_, data) => {
    if (!data.fatal || playback.ended) return;
    const network = data.type === Hls.ErrorTypes.NETWORK_ERROR;
    report('error', 'HLS error: ' + data.details, network ? failureKinds.unreachable : failureKinds.unplayable);
    if (data.type === Hls.ErrorTypes.MEDIA_ERROR) hls.recoverMediaError();
  });
  const stopReopening = reopenOnSeekBack(Hls, hls, video);
  hls.loadSource(url);
  hls.attachMedia(video);
  return () => {
    stopReopening();
    hls.destroy();
  };
}

/**
 * The engine's media source takes no audio from before the point where its first data began: a
 * source opened in the middle of a clip (hls.js opens a new one when the engine closes its own,
 * as it does when the audio server goes away) never plays the clip's start again, and a seek
 * there lands where its audio begins. So a seek to before that point opens a new source there.
 * Returns the function that stops this.
 */
function reopenOnSeekBack(Hls, hls, video) {
  let sourceStart = null;
  hls.on(Hls.Events.MEDIA_ATTACHING, () => (sourceStart = null));
  hls.on(Hls.Events.FRAG_BUFFERED, (_, { frag }) => {
    if (sourceStart === null && frag.type === 'main') sourceStart = frag.start;
  });
  const onSeeking = () => {
    const time = video.currentTime;
    if (sourceStart === null || time >= sourceStart) return;
    const playing = !video.paused;
    hls.detachMedia();
    hls.attachMedia(video);
    hls.startLoad(time);
    if (playing) video.play()?.catch(noop);
  };
  video.addEventListener('seeking', onSeeking);
  return () => video.removeEventListener('seeking', onSeeking);
}

async function playMpegts(playback) {
  const { default: mpegts } = await import('mpegts.js');
  if (playback.ended) return noop;
  const { video, url, report } = playback;
  if (!mpegts.isSupported()) return playFile(playback);
  let player = mpegts.createPlayer(
    { type: 'mse', isLive: true, url },
    { enableWorker: true, lazyLoad: false, liveBufferLatencyChasing: true, ...liveLoading, ...liveLatency },
  );
  const playAgain = () => video.play()?.catch(noop);
  const destroy = () => {
    const old = player;
    player = null;
    if (!old) return;
    try {
      old.detachMediaElement();
    } catch {
      // Already detached.
    }
    old.destroy();
  };
  const fail = (detail, kind) => {
    if (!player) return;
    destroy();
    report('error', `MPEG-TS reconnecting... (${detail})`, kind);
  };
  player.on(mpegts.Events.ERROR, (type, detail) =>
    fail(detail || type, type === mpegts.ErrorTypes.NETWORK_ERROR ? failureKinds.unreachable : failureKinds.unplayable),
  );
  // A live source has no end: a server that stops sending is a failure, though the player
  // sees a complete download.
  player.on(mpegts.Events.LOADING_COMPLETE, () => fail('the stream ended', failureKinds.unreachable));
  player.attachMediaElement(video);
  player.load();
  Promise.resolve(player.play()).catch(noop);
  video.addEventListener('waiting', playAgain);
  return () => {
    video.removeEventListener('waiting', playAgain);
    destroy();
  };
}

const players = { hls: playHls, file: playFile, mpegts: playMpegts };

/**
 * Starts playing `url` in `video`; `report(status, detail, kind)` hears 'loading', 'playing' and
 * 'error' with its detail and kind of failure. Returns the function that stops the playback.
 */
export function playVideo(video, url, report) {
  const playback = {
    video,
    url,
    ended: false,
    report: (status, detail = '', kind = failureKinds.unplayable) => playback.ended || report(status, detail, kind),
  };
  const onPlaying = () => playback.report('playing');
  // Whatever the element's failure, it says that playback failed: the engine reports the audio
  // server going away as a network failure of the source, which was not out of reach at all.
  const onError = () => playback.report('error', 'Playback error', failureKinds.unplayable);
  video.addEventListener('playing', onPlaying);
  video.addEventListener('error', onError);
  playback.report('loading');

  let stopPlayer = noop;
  Promise.resolve()
    .then(() => (playback.ended ? noop : players[videoSourceKind(url)](playback)))
    .then((stop) => {
      if (playback.ended) stop();
      else stopPlayer = stop;
    })
    .catch((e) => playback.report('error', failureText(e)));

  return () => {
    playback.ended = true;
    video.removeEventListener('playing', onPlaying);
    video.removeEventListener('error', onError);
    stopPlayer();
  };
}
