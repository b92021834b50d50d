// The bot plays every mission in the browser at fast speed, and each run
// tells the same story as the native build's with the same seed.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { ask, launch, phonePage, requireWebBuild, serve, webDir } from './harness.mjs';

requireWebBuild();
const native = process.env.SIREN_NATIVE;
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
// phases, the outcome, the briefing lines, the ad calls and the scenes.
export function story(events) {
  return events.filter((e) => ['task', 'result', 'brief', 'ad', 'scene'].includes(e.ev)).map((e) => {
    const { t, frame, ...rest } = e;
    return JSON.stringify(rest);
  });
}

async function nativeTrace(level, seed) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'siren-native-'));
  const file = path.join(dir, 'trace.jsonl');
  await promisify(execFile)(native, ['play', '--level', String(level), '--bot', 'win', '--seed', String(seed),
    '--trace', file, '--data-dir', path.join(dir, 'data')]);
  return readFileSync(file, 'utf8');
}

async function webTrace(level, seed) {
  const { context, page } = await phonePage(browser);
  await page.goto(`${server.url}?level=${level}&bot=win&seed=${seed}&fast=1&trace=1`);
  await page.waitForFunction(() => window.sirenPage.exitCode !== null || window.sirenPage.message, null,
                             { timeout: 300000, polling: 500 });
  const { exitCode, message } = await ask(page, () => window.sirenPage);
  const text = await ask(page, () => window.sirenTrace);
  await context.close();
  assert.equal(message, null, `mission ${level}: ${message && message.text}`);
  assert.equal(exitCode, 0, `mission ${level} ended with exit code ${exitCode}`);
  return text;
}

const parse = (text) => text.split('\n').filter(Boolean).map((l) => JSON.parse(l));

test('each mission: the bot completes it and its story equals the native run', { skip: !native && 'SIREN_NATIVE is not set' }, async (t) => {
  for (let level = 1; level <= 8; level++) {
    await t.test(`mission ${level}`, async () => {
      const seed = 10 + level;
      const [nat, web] = await Promise.all([nativeTrace(level, seed), webTrace(level, seed)]);
      const n = parse(nat), w = parse(web);
      assert.deepEqual(w.filter((e) => e.ev === 'result').map((e) => e.value), ['complete']);
      assert.deepEqual(story(w), story(n));
      if (web !== nat) t.diagnostic(`mission ${level}: the full traces differ (timing or positions); the story agrees`);
    });
  }
});
