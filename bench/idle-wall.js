// Idle-wall benchmark: the CPU that the real program and all its processes use under Xvfb at
// 1920×1080 while a wall rests: clock, a level meter with no audio server (its failure state), an
// RSS feed without pictures, notes and a file panel; the same wall without the meter; the clock
// alone and the headline ticker alone. CPU in % of one core, medians of --runs runs; with
// --reference BINARY (today's build) every figure stands beside today's from the same run. The
// clock and the ticker stand beside the engine's floor for their way of changing the picture: a
// minimal window in which one pixel changes as they change theirs (bench/paint_floor.c); the
// ticker also beside the same window moving the ticker's own band.
// --acceleration always|never sets VELMORANT_WEBVIEW_ACCELERATION for both builds; without it
// each program runs with its own policy. Prints figures only.
//   node bench/idle-wall.js [--seconds N] [--warmup N] [--runs N] [--reference BINARY] [--acceleration always|never]
import { compare, floorCpu, option, wallCpu } from './wall_cpu.js';
import { loopbackWall, noAudioServer } from './loopback_wall.js';

const seconds = option('--seconds', 30);
const warmup = option('--warmup', 10);
const runs = option('--runs', 3);
const acceleration = option('--acceleration', '');

const wall = await loopbackWall({ video: false });
const audio = noAudioServer();
const env = { ...wall.env, ...audio.env, ...(acceleration ? { VELMORANT_WEBVIEW_ACCELERATION: acceleration } : {}) };
const { clock, levelmeter, rss, notes, file } = wall.kinds;
const measure = (items, ticker) => (binary) => wallCpu({ binary, items, ticker, env, seconds, warmup });

console.log(`Resting walls, program + all its processes, % of one core (acceleration ${acceleration || 'as each program sets it'}):`);
await compare('resting wall (clock, meter failing, RSS, notes, file)', '≤ 3 %; 21.8 % before', runs, measure([clock, levelmeter, rss, notes, file]));
await compare('the same wall without the meter', '2.8 % before', runs, measure([clock, rss, notes, file]));
const floor = (pattern) => ({ pattern, seconds, warmup });
// Beside the one-pixel floor, what the engine spends on the clock's own face changed by a bare
// script once a second: its time, date and dots painted as large as the clock alone shows them.
const face = { label: 'engine floor: the same face changed by a bare page', measure: () => floorCpu('face', { seconds, warmup }) };
await compare('clock alone', '≤ 1.25× the floor; 5.70 % against 3.25 %, 1.75×, before', runs, measure([clock]), floor('clock'), face);
// Beside the one-pixel floor, what the engine spends on the ticker's own picture moved its
// cheapest way: the band's pixels painted and copied at every step, which no way of moving it
// avoids.
const band = { label: 'engine floor: the same band moved by the engine', measure: () => floorCpu('band', { seconds, warmup }) };
await compare('ticker alone', '≤ 1.2× the floor; 12.5 % against 8.6 %, 1.45×, before', runs, measure([], wall.ticker), floor('ticker'), band);

await audio.stop();
await wall.stop();
