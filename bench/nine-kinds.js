// All nine widget kinds on one wall with one video playing, against the video alone (in a full
// window, so drawn larger than in its ninth of the wall): the CPU of the real program and all its
// processes under Xvfb at 1920×1080, in % of one core (medians of --runs runs). The level meter rests in its failure state (no audio server). With --reference
// BINARY (today's build) every figure stands beside today's from the same run.
//   node bench/nine-kinds.js [--seconds N] [--warmup N] [--runs N] [--reference BINARY]
import { compare, option, wallCpu } from './wall_cpu.js';
import { loopbackWall, noAudioServer } from './loopback_wall.js';

const seconds = option('--seconds', 30);
const warmup = option('--warmup', 12);
const runs = option('--runs', 3);

const wall = await loopbackWall();
const audio = noAudioServer();
const env = { ...wall.env, ...audio.env };
const measure = (items) => (binary) => wallCpu({ binary, items, env, seconds, warmup });

console.log('Program + all its processes, % of one core:');
const alone = await compare('the video alone', 'the reference of the next line', runs, measure([wall.kinds.video]));
const all = await compare('all nine kinds with the video', 'the video alone + 5 %', runs, measure(Object.values(wall.kinds)));
const over = (a, b) => (a === null || b === null ? 'n/a' : `${a >= b ? '+' : '−'}${Math.abs(a - b).toFixed(2)} %`);
console.log(`all nine over the video alone: today ${over(all.today, alone.today)} → now ${over(all.now, alone.now)} (goal ≤ +5 %)`);

await audio.stop();
await wall.stop();
