// A private PulseAudio server for an end-to-end test: its own runtime and state folders and one
// null sink "test" (description "TestSink") as the default; the program reaches it through the
// environment that `env` gives. Stopped by the pid in its runtime folder; it can be killed and
// started again, or paused and let go on, in between.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { processEnded, sleep, waitFor } from './app.js';

export async function startPulse() {
  const dir = mkdtempSync(join(tmpdir(), 'velmorant-pulse-'));
  mkdirSync(join(dir, 'run'));
  mkdirSync(join(dir, 'state'));
  writeFileSync(
    join(dir, 'test.pa'),
    'load-module module-native-protocol-unix\n' +
      'load-module module-null-sink sink_name=test rate=48000 sink_properties=device.description=TestSink\n' +
      'set-default-sink test\n',
  );
  const env = { PULSE_RUNTIME_PATH: join(dir, 'run'), PULSE_STATE_PATH: join(dir, 'state') };
  const all = { ...process.env, ...env, HOME: dir };
  const start = async () => {
    execFileSync('pulseaudio', ['-D', '-n', '-F', join(dir, 'test.pa'), '--exit-idle-time=-1', '--system=false'], {
      env: all,
      stdio: 'ignore',
    });
    await waitFor(() => existsSync(join(dir, 'run', 'pid')) && existsSync(join(dir, 'run', 'native')), {
      what: 'pulseaudio',
    });
    return Number(readFileSync(join(dir, 'run', 'pid'), 'utf8'));
  };
  let pid = await start();
  const players = [];
  const play = (seconds, sound, amplitude) => {
    const file = join(dir, `${sound.replace(' ', '-')}-${seconds}-${amplitude}.wav`);
    execFileSync('sox', ['-n', '-r', '48000', '-c', '2', file, 'synth', String(seconds), ...sound.split(' '), 'vol', String(amplitude)]);
    players.push(spawn('paplay', ['--latency-msec=20', '-d', 'test', file], { env: all, stdio: 'ignore' }));
  };
  return {
    env,
    /** Kills the server at once (SIGKILL), as a crash would. */
    async kill() {
      process.kill(pid, 'SIGKILL');
      await waitFor(() => processEnded(pid), { timeout: 5000, what: 'pulseaudio to die' });
      rmSync(join(dir, 'run', 'pid'), { force: true });
      rmSync(join(dir, 'run', 'native'), { force: true });
    },
    /** Stops the server where it stands (SIGSTOP): it holds every client until resume(). */
    pause() {
      process.kill(pid, 'SIGSTOP');
    },
    resume() {
      process.kill(pid, 'SIGCONT');
    },
    /** Starts a new server in the same folders, with the same sink. */
    async restart() {
      pid = await start();
    },
    /** Plays a sox sine of the amplitude into the test sink until stop(). */
    playTone(seconds, amplitude) {
      play(seconds, 'sine 1000', amplitude);
    },
    /** Plays sox's pink noise of the amplitude into the test sink until stop(). */
    playNoise(seconds, amplitude) {
      play(seconds, 'pinknoise', amplitude);
    },
    async stop() {
      for (const p of players) p.kill();
      try {
        process.kill(pid, 'SIGCONT');
        process.kill(pid, 'SIGTERM');
        await waitFor(() => processEnded(pid), { timeout: 5000, what: 'pulseaudio to end' });
      } catch {
        /* already gone */
      }
      await sleep(50);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
