// Playing one stream address in a video element: HLS playlists through hls.js, MP4, WebM and Ogg
// files by the element itself, anything else as live MPEG-TS through mpegts.js. Both players are
// loaded on first use as modules of their own. A playback reports its status until it is
// stopped; whatever arrives after that (a module that finished loading, a player event, a
// reconnection timer) changes nothing.
import { failureText } from '../ipc/failure.js';

const reconnectMs = 3000;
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
    report('error', 'HLS is not supported in this environment.');
    return noop;
  }
  const hls = new Hls({ enableWorker: true, lowLatencyMode: true });
  let playlistLoaded = false;
  let reloadTimer = 0;
  hls.on(Hls.Events.MANIFEST_LOADED, () => {
    playlistLoaded = true;
  });
  hls.on(Hls.Events.ERROR, (_, data) => {
    if (!data.fatal || playback.ended) return;
    report('error', 'HLS error: ' + data.details);
    if (data.type === Hls.ErrorTypes.NETWORK_ERROR) {
      // Restarting the loading does not ask for a playlist that never came: ask for it again.
      if (playlistLoaded) {
        hls.startLoad();
      } else {
        clearTimeout(reloadTimer);
        reloadTimer = setTimeout(() => playback.ended || hls.loadSource(url), reconnectMs);
      }
    } else if (data.type === Hls.ErrorTypes.MEDIA_ERROR) {
      hls.recoverMediaError();
    } else {
      hls.destroy();
    }
  });
  hls.loadSource(url);
  hls.attachMedia(video);
  return () => {
    clearTimeout(reloadTimer);
    hls.destroy();
  };
}

async function playMpegts(playback) {
  const { default: mpegts } = await import('mpegts.js');
  if (playback.ended) return noop;
  const { video, url, report } = playback;
  if (!mpegts.isSupported()) return playFile(playback);
  let player = null;
  let reconnectTimer = 0;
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
  const reconnect = (detail) => {
    destroy();
    if (playback.ended) return;
    report('error', `MPEG-TS reconnecting... (${detail})`);
    clearTimeout(reconnectTimer);
    reconnectTimer = setTimeout(create, reconnectMs);
  };
  function create() {
    if (playback.ended) return;
    const created = mpegts.createPlayer(
      { type: 'mse', isLive: true, url },
      { enableWorker: true, lazyLoad: false, liveBufferLatencyChasing: true },
    );
    player = created;
    created.on(mpegts.Events.ERROR, (type, detail) => player === created && reconnect(detail || type));
    // A live source has no end: a server that stops sending is a failure, though the player
    // sees a complete download.
    created.on(mpegts.Events.LOADING_COMPLETE, () => player === created && reconnect('the stream ended'));
    created.attachMediaElement(video);
    created.load();
    Promise.resolve(created.play()).catch(noop);
  }
  video.addEventListener('waiting', playAgain);
  create();
  return () => {
    video.removeEventListener('waiting', playAgain);
    clearTimeout(reconnectTimer);
    destroy();
  };
}

const players = { hls: playHls, file: playFile, mpegts: playMpegts };

/**
 * Starts playing `url` in `video`; `report(status, detail)` hears 'loading', 'playing' and
 * 'error' with its detail. Returns the function that stops the playback.
 */
export function playVideo(video, url, report) {
  const playback = {
    video,
    url,
    ended: false,
    report: (status, detail = '') => playback.ended || report(status, detail),
  };
  const onPlaying = () => playback.report('playing');
  const onError = () => playback.report('error', 'Playback error');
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
