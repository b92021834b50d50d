// The browser build against the native one, for bench/run-all:
//   ratio web_frame_p95_over_native  frame time p95 of mission 1 played by the
//       bot, headless Chromium drawing WebGL 2 on the CPU against the native
//       window on software GL (bench_frame_time under Xvfb), both drawing
//       1280x720, in interleaved rounds; the median of the rounds' ratios
//   info web_first_visit_bytes       what a first visit downloads, each file
//       compressed as a web server would (gzip level 6; pictures as they are)
//   info web_time_to_menu            navigation to the main menu (the 3 s
//       splash included) and to the first frame
//
// usage: node bench/web-frame.mjs BUILD   (BUILD: the release build folder)
// SIREN_WEB_DIR (default build/web) and BENCH_WEB_ROUNDS (default 3).
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(repo, 'tests/web/package.json'));
const harness = await import(path.join(repo, 'tests/web/harness.mjs'));
const build = path.resolve(process.argv[2] || 'build/release');
const rounds = Number(process.env.BENCH_WEB_ROUNDS || 3);
require('playwright-core'); // fails here, with npm's message, when setup has not run

function missing(why) {
  console.log(`info web: ${why}`);
  console.log('ratio web_frame_p95_over_native missing target <=1.5');
  process.exit(0);
}
if (!existsSync(path.join(harness.webDir, 'siren-city.wasm'))) missing(`${harness.webDir} has no build (make web)`);
const nativeBench = path.join(build, 'bench/bench_frame_time');
if (!existsSync(nativeBench)) missing(`${nativeBench} is missing`);

function percentile(values, q) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.round(q * (v.length - 1)))];
}

function nativeP95() {
  const run = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', nativeBench, '--benchmark_min_time=0.2'],
                        { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  const m = (run.stdout || '').match(/frame_time p50 ([\d.]+) ms p95 ([\d.]+) ms/);
  if (!m) missing(`bench_frame_time printed no frame times:\n${run.stdout}${run.stderr}`);
  return Number(m[2]);
}

// Each frame's time from one animation frame to the next, with the
// browser's 60 Hz cap off so that a frame takes as long as its work.
async function webP95(server) {
  const browser = await harness.launch(['--disable-gpu-vsync', '--disable-frame-rate-limit']);
  const context = await browser.newContext({ viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.frameStamps = [];
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => raf((t) => {
      window.frameStamps.push(performance.now());
      f(t);
    });
  });
  await page.goto(`${server.url}?level=1&bot=win&seed=1`);
  await page.waitForFunction(() => window.sirenPage.exitCode !== null || window.sirenPage.message, null,
                             { timeout: 600000, polling: 1000 });
  const { stamps, message, size } = await page.evaluate(() => ({
    stamps: window.frameStamps, message: window.sirenPage.message, size: window.sirenPage.canvasSize,
  }));
  await browser.close();
  if (message) missing(`the page says ${message.title}: ${message.text}`);
  if (size.width !== 1280 || size.height !== 720) missing(`the canvas drew ${size.width}x${size.height}`);
  const frames = stamps.slice(30).map((t, i, a) => (i ? t - a[i - 1] : 0)).slice(1);
  if (frames.length < 30) missing(`the page drew ${stamps.length} frames of the bot's mission (its run holds the page's thread)`);
  return percentile(frames, 0.95);
}

const compressible = /\.(html|js|css|wasm|data|json|webmanifest|xml|txt)$/;
async function firstVisit(server) {
  const browser = await harness.launch();
  const { context, page } = await harness.phonePage(browser);
  const start = Date.now();
  await page.goto(`${server.url}?trace=1`);
  await page.waitForFunction(() => document.body.classList.contains('running'), null, { timeout: 120000, polling: 20 });
  const firstFrame = Date.now() - start;
  await page.waitForFunction(() => /"name":"MainMenu"/.test(window.sirenTrace), null, { timeout: 120000, polling: 20 });
  const menu = Date.now() - start;
  await page.waitForFunction(() => window.sirenPage.offline === 'ready', null, { timeout: 60000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(1000); // the worker's install downloads what the page did not
  await context.close();
  await browser.close();
  let bytes = 0;
  for (const name of server.requests) {
    const file = path.join(harness.webDir, name);
    if (!existsSync(file)) continue;
    const body = readFileSync(file);
    bytes += compressible.test(name) ? zlib.gzipSync(body, { level: 6 }).length : body.length;
  }
  console.log(`info web_first_visit_bytes ${bytes} (${(bytes / 1048576).toFixed(2)} MB gzip, ` +
              `${server.requests.length} requests; goal under 8 MB)`);
  console.log(`info web_time_to_menu ${(menu / 1000).toFixed(2)} s to the main menu (3 s of it the splash), ` +
              `${(firstFrame / 1000).toFixed(2)} s to the first frame`);
}

const server = await harness.serve(harness.webDir);
await firstVisit(server);
const ratios = [];
for (let r = 0; r < rounds; r++) {
  const native = nativeP95();
  const web = await webP95(server);
  ratios.push(web / native);
  console.log(`web_frame round ${r + 1}: web p95 ${web.toFixed(1)} ms, native p95 ${native.toFixed(1)} ms`);
}
await server.close();
console.log(`info web_frame_p95_over_native rounds ${rounds}: min ${Math.min(...ratios).toFixed(3)} max ${Math.max(...ratios).toFixed(3)}`);
console.log(`ratio web_frame_p95_over_native ${percentile(ratios, 0.5).toFixed(3)} target <=1.5`);
