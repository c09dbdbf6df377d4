// A private PulseAudio server for an end-to-end test: its own runtime and state folders and one
// null sink "test" (description "TestSink") as the default; the program reaches it through the
// environment that `env` gives. Stopped by the pid in its runtime folder.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { sleep, waitFor } from './app.js';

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
  execFileSync('pulseaudio', ['-D', '-n', '-F', join(dir, 'test.pa'), '--exit-idle-time=-1', '--system=false'], {
    env: all,
    stdio: 'ignore',
  });
  await waitFor(() => existsSync(join(dir, 'run', 'pid')) && existsSync(join(dir, 'run', 'native')), {
    what: 'pulseaudio',
  });
  const pid = Number(readFileSync(join(dir, 'run', 'pid'), 'utf8'));
  const players = [];
  return {
    env,
    /** Plays a sox sine of the amplitude into the test sink until stop(). */
    playTone(seconds, amplitude) {
      const file = join(dir, `tone-${seconds}-${amplitude}.wav`);
      execFileSync('sox', ['-n', '-r', '48000', '-c', '2', file, 'synth', String(seconds), 'sine', '1000', 'vol', String(amplitude)]);
      players.push(spawn('paplay', ['--latency-msec=20', '-d', 'test', file], { env: all, stdio: 'ignore' }));
    },
    async stop() {
      for (const p of players) p.kill();
      try {
        process.kill(pid, 'SIGTERM');
        await waitFor(
          () => {
            try {
              process.kill(pid, 0);
              return false;
            } catch {
              return true;
            }
          },
          { timeout: 5000, what: 'pulseaudio to end' },
        );
      } catch {
        /* already gone */
      }
      await sleep(50);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
