// The bot plays every mission in the browser at fast speed, drawn from the
// page's frame loop, and each run tells the same story as the native
// build's with the same seed. One page plays the whole campaign; one more
// plays a mission from its own address.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { ask, launch, outDir, phonePage, requireWebBuild, serve, webDir } from './harness.mjs';

requireWebBuild();
const native = process.env.SIREN_NATIVE;
mkdirSync(outDir, { recursive: true });
let browser, server;
before(async () => {
  browser = await launch();
  server = await serve(webDir);
});
after(async () => {
  await browser.close();
  await server.close();
});

// What both builds must agree on where their floating point differs: the
// phases, the outcome, the briefing lines, the ad calls and the scenes,
// without the times, places and counts (as tests/web/trace-skeleton.py).
const kept = ['task', 'result', 'brief', 'ad', 'scene'];
const dropped = ['t', 'frame', 'seconds', 'time', 'frames', 'gameTime', 'pos', 'distance'];
export function story(events) {
  return events.filter((e) => kept.includes(e.ev)).map((e) =>
    JSON.stringify(Object.fromEntries(Object.entries(e).filter(([k]) => !dropped.includes(k)))));
}

// Each mission's events, from its gameplay scene's load to its result.
function missions(events) {
  const out = [];
  let current = null;
  for (const e of events) {
    if (e.ev === 'scene' && e.name === 'GamePlay') out.push((current = []));
    if (current) current.push(e);
    if (e.ev === 'result') current = null;
  }
  return out;
}

const parse = (text) => text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
const greeting = (events) => events.filter((e) => e.ev === 'log' && /^Welcome /.test(e.text)).map((e) => e.text);

async function run(program, args) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'siren-bot-'));
  const file = path.join(dir, 'trace.jsonl');
  await promisify(execFile)(program, [...args, '--trace', file, '--data-dir', path.join(dir, 'data')],
                            { maxBuffer: 1 << 24 });
  return readFileSync(file, 'utf8');
}
const nodeHeadless = (args) => run(process.execPath, [path.join(webDir, 'siren-city-headless.js'), ...args]);

// The page at `query`, until the game exits; its trace, with a screenshot
// taken while it plays.
async function webTrace(query, shot) {
  const { context, page } = await phonePage(browser);
  await page.goto(`${server.url}${query}&trace=1`);
  await page.waitForFunction(() => window.sirenPage.status === 'GamePlay', null, { timeout: 60000, polling: 200 });
  await page.waitForTimeout(500);
  // A page that draws the mission and still answers while it plays.
  await page.screenshot({ path: path.join(outDir, shot), timeout: 15000 });
  for (;;) {
    const { exitCode, message } = await ask(page, () => ({ exitCode: window.sirenPage.exitCode, message: window.sirenPage.message }));
    assert.equal(message, null, `${query}: ${message && message.text}`);
    if (exitCode !== null) {
      assert.equal(exitCode, 0, `${query} ended with exit code ${exitCode}`);
      break;
    }
    await page.waitForTimeout(500);
  }
  const text = await ask(page, () => window.sirenTrace);
  await context.close();
  return text;
}

test('the campaign in one page: the bot completes all eight missions as the native build does', { skip: !native && 'SIREN_NATIVE is not set' }, async (t) => {
  const seed = 3;
  const args = ['campaign', '--bot', 'win', '--seed', String(seed)];
  const [nat, headless, web] = await Promise.all([run(native, args), nodeHeadless(args),
    webTrace(`?bot=win&seed=${seed}&fast=1`, 'phone-bot.png')]);
  // The page draws the headless run: the same code gives the same frames,
  // except that the page's promo feeds arrive over HTTP at a frame that
  // depends on the machine's load, so a busy machine may part them.
  if (web !== headless) t.diagnostic('the page\'s trace differs from the same build\'s run under node');
  const w = missions(parse(web)), n = missions(parse(nat));
  assert.equal(w.length, 8, `${w.length} missions were played in the page`);
  for (let i = 0; i < 8; i++) {
    assert.deepEqual(w[i].filter((e) => e.ev === 'result').map((e) => e.value), ['complete'], `mission ${i + 1}`);
    assert.deepEqual(story(w[i]), story(n[i]), `mission ${i + 1}: the story differs from the native run's`);
  }
  assert.deepEqual(greeting(parse(web)), greeting(parse(nat)), 'the greeting names the player as the desktop does');
  if (web !== nat) t.diagnostic('the full traces differ from the native build\'s (timing or positions); the stories agree');
});

test('a mission from its own address', { skip: !native && 'SIREN_NATIVE is not set' }, async () => {
  const level = 5, seed = 15;
  const [nat, web] = await Promise.all([
    run(native, ['play', '--level', String(level), '--bot', 'win', '--seed', String(seed)]),
    webTrace(`?level=${level}&bot=win&seed=${seed}&fast=1`, 'phone-bot-mission.png')]);
  const w = parse(web);
  assert.deepEqual(w.filter((e) => e.ev === 'result').map((e) => e.value), ['complete']);
  assert.deepEqual(story(w), story(parse(nat)));
});
