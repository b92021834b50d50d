// Progress survives a reload, a tab closed right after the save, and a
// browser killed right after it.
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { chromiumPath, inScene, launch, phone, requireWebBuild, serve, trace, waitForTrace, webDir } from './harness.mjs';

requireWebBuild();
let server;
before(async () => (server = await serve(webDir)));
after(() => server.close());

const unlocked = (events) => {
  const writes = events.filter((e) => e.ev === 'prefs' && e.key === 'levelUnlock');
  return writes.length ? writes.at(-1).value : undefined;
};

// Plays mission 1 with the bot until the game writes the unlock of mission 2.
async function completeMissionOne(page) {
  await page.goto(`${server.url}?level=1&bot=win&seed=1&fast=1&trace=1`);
  await waitForTrace(page, (e) => unlocked(e) >= 2, 'the unlock of mission 2', 300000);
}

// The menu of a fresh page reads the saved progress: mission 2 is open.
async function assertMissionTwoOpen(page) {
  await page.goto(`${server.url}?trace=1&fast=1`);
  await waitForTrace(page, inScene('MainMenu'), 'main menu', 90000);
  const events = await trace(page);
  assert.equal(unlocked(events), 2, 'the menu read levelUnlock');
}

test('progress is kept', async (t) => {
  const browser = await launch();
  await t.test('over a reload', async () => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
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

  await t.test('when the browser is killed right after the save', async () => {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'siren-profile-'));
    const open = () => chromium.launchPersistentContext(profile, {
      ...phone, executablePath: chromiumPath(), headless: true,
      args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
    });
    const context = await open();
    await completeMissionOne(context.pages()[0] || (await context.newPage()));
    context.browser()?.process()?.kill('SIGKILL');
    await context.close().catch(() => {});
    const again = await open();
    await assertMissionTwoOpen(again.pages()[0] || (await again.newPage()));
    await again.close();
  });
});
