// Level-meter CPU benchmark: the real program under Xvfb at 1920×1080 with one level meter alone
// in the window, in its resting and running states: no audio server (the failure state), a private
// PulseAudio null sink with nothing playing (silent input), a 1-kHz tone playing into it, and pink
// noise (a running input whose picture changes with every frame, as music's does). CPU of the
// program with all its processes, and of its "levelmeter" thread, in % of one core; with
// --reference BINARY (today's build) each figure stands beside today's from the same run. The
// running inputs stand beside the engine's floor for a picture changed 25 times a second
// (bench/paint_floor.c), and every input beside the audio library's own capture of it with the
// same blocks (bench/audio_floor.cpp), measured in turn with them.
//   node bench/levelmeter.js [--seconds N] [--warmup N] [--runs N] [--reference BINARY]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD } from '../tests/e2e/app.js';
import { startPulse } from '../tests/e2e/pulse.js';
import { compare, option, processCpu, wallCpu } from './wall_cpu.js';

const seconds = option('--seconds', 30);
const warmup = option('--warmup', 8);
const runs = option('--runs', 3);
const meter = [{ id: 'w1', kind: 'levelmeter', url: '', audioDeviceId: '', audioSource: 'live', meterMode: 'ppm' }];

/** A wall with the meter on an input set up by `audio` ({env, stop}), measured once. */
const onInput = (audio) => async (binary) => {
  const input = await audio();
  try {
    const measured = await wallCpu({ binary, items: meter, env: input.env, seconds, warmup });
    const thread = measured.threads.get('levelmeter') ?? 0;
    measured.rows.push({ name: '(levelmeter thread)', cpu: thread });
    return measured;
  } finally {
    await input.stop();
  }
};

/** The audio library's own capture of the input that `audio` sets up, measured as a wall is. */
const captureOf = (audio) => ({
  label: "the audio library's capture of the same input:",
  async measure() {
    const input = await audio();
    const home = mkdtempSync(join(tmpdir(), 'velmorant-audio-floor-'));
    const env = { ...process.env, HOME: home, ...input.env };
    try {
      return await processCpu(join(BUILD, 'velmorant-audio-floor'), [], env, { seconds, warmup });
    } finally {
      await input.stop();
      rmSync(home, { recursive: true, force: true });
    }
  },
});

const noServer = async () => {
  const dir = mkdtempSync(join(tmpdir(), 'velmorant-no-pulse-'));
  return { env: { PULSE_RUNTIME_PATH: dir }, stop: async () => rmSync(dir, { recursive: true, force: true }) };
};
const silent = () => startPulse();
const tone = async () => {
  const pulse = await startPulse();
  pulse.playTone(seconds + warmup + 30, 0.5);
  return pulse;
};
const noise = async () => {
  const pulse = await startPulse();
  pulse.playNoise(seconds + warmup + 30, 0.3);
  return pulse;
};
const floor = { pattern: 'meter', seconds, warmup };

console.log('Level meter alone, program + all its processes, % of one core:');
await compare('failure state (no audio server)', '≤ 1 %; 39 % before', runs, onInput(noServer));
await compare('silent input', '≤ 1 % or the audio library\'s own; 2.05 % before', runs, onInput(silent), null, captureOf(silent));
await compare('a tone', '≤ 2.5× the floor; 25.6 % against 7.2 % before', runs, onInput(tone), floor, captureOf(tone));
await compare('pink noise', 'none of its own: the picture changes with every frame', runs, onInput(noise), floor, captureOf(noise));
