// Progress survives a reload, a tab closed right after the save, and a
// browser killed right after it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { chromiumPath, inScene, launch, phone, requireWebBuild, serve, tapAt, trace, waitForTrace, webDir } from './harness.mjs';

requireWebBuild();
let server;
before(async () => (server = await serve(webDir)));
after(() => server.close());

const unlocked = (events) => {
  const writes = events.filter((e) => e.ev === 'prefs' && e.key === 'levelUnlock');
  return writes.length ? writes.at(-1).value : undefined;
};

// Chromium on a profile folder of its own, started here so that it can be
// killed as a crash or the system would kill it; Playwright attaches to it.
async function startChromium(profile) {
  const args = [`--user-data-dir=${profile}`, '--headless=new', '--remote-debugging-port=0',
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader', 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // root has no sandbox
  const child = spawn(chromiumPath(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const ws = await new Promise((resolve, reject) => {
    let err = '';
    child.stderr.on('data', (d) => {
      err += d;
      const m = err.match(/DevTools listening on (ws:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    child.once('exit', (code) => reject(new Error(`chromium exited with ${code}: ${err.slice(-500)}`)));
  });
  return { process: child, browser: await chromium.connectOverCDP(ws) };
}

// Plays mission 1 with the bot until the game writes the unlock of mission 2.
async function completeMissionOne(page) {
  await page.goto(`${server.url}?level=1&bot=win&seed=1&fast=1&trace=1`);
  await waitForTrace(page, (e) => unlocked(e) >= 2, 'the unlock of mission 2', 300000);
}

// The menu of a fresh page, as a player meets it: Play, then a tap on
// mission 2. True when the tap started it (a locked mission does not answer).
// A browser of its own has no touch screen: a click does there.
const clickAt = (page, x, y) => page.mouse.click(x * page.viewportSize().width, y * page.viewportSize().height);
async function missionTwoStarts(page, tap = tapAt) {
  await page.goto(`${server.url}?trace=1`);
  await waitForTrace(page, inScene('MainMenu'), 'main menu', 90000);
  await page.waitForTimeout(500);
  await tap(page, 0.5, 0.387);
  await waitForTrace(page, (e) => e.some((x) => x.op === 'btn_Play'), 'Play pressed', 10000);
  await page.waitForTimeout(1000);
  await tap(page, 0.416, 0.306);
  await page.waitForTimeout(1000);
  return (await trace(page)).some((e) => e.op === 'btnSelectLevel' && e.arg === 2);
}

async function assertMissionTwoOpen(page, tap) {
  assert.ok(await missionTwoStarts(page, tap), 'mission 2 did not start: its progress was not read');
}

test('progress is kept', async (t) => {
  const browser = await launch();
  await t.test('over a reload', async () => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    assert.ok(!(await missionTwoStarts(page)), 'mission 2 is open before mission 1 was completed');
    await completeMissionOne(page);
    await assertMissionTwoOpen(page);
    await context.close();
  });
  await t.test('when the tab is closed right after the save', async () => {
    const context = await browser.newContext(phone);
    const first = await context.newPage();
    await completeMissionOne(first);
    await first.close();
    await assertMissionTwoOpen(await context.newPage());
    await context.close();
  });
  await browser.close();

  // The saves reach IndexedDB, which a killed browser keeps (localStorage
  // reaches the disk a few seconds late and loses the write).
  await t.test('when the browser is killed right after the save', async () => {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'siren-profile-'));
    const first = await startChromium(profile);
    const page = first.browser.contexts()[0].pages()[0] || (await first.browser.contexts()[0].newPage());
    await page.setViewportSize(phone.viewport);
    await completeMissionOne(page);
    first.process.kill('SIGKILL');
    await new Promise((r) => first.process.once('exit', r));
    const again = await startChromium(profile);
    try {
      const next = await again.browser.contexts()[0].newPage();
      await next.setViewportSize(phone.viewport);
      await assertMissionTwoOpen(next, clickAt);
      await again.browser.close();
    } finally {
      // A browser left running would hold the test open until its time-out.
      again.process.kill('SIGKILL');
    }
  });
});
