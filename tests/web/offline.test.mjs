// After one visit the game plays with the network off.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { ask, decodePng, launch, phonePage, requireWebBuild, serve, waitForTrace, webDir } from './harness.mjs';

requireWebBuild();
let browser, server;
before(async () => {
  browser = await launch();
  server = await serve(webDir);
});
after(async () => {
  await browser.close();
  await server.close();
});

test('with the network off after a first visit, the page loads and mission 1 starts', async () => {
  const { context, page } = await phonePage(browser);
  await page.goto(server.url);
  await page.waitForFunction(() => window.sirenPage.offline === 'ready', null, { timeout: 90000 });
  await ask(page, () => navigator.serviceWorker.ready);
  // The worker's install copies what the page had not cached yet.
  await page.waitForFunction(async () => !!(await navigator.serviceWorker.ready).active, null, { timeout: 30000 });
  await context.setOffline(true);
  const served = server.requests.length;
  await page.goto(`${server.url}?level=1&trace=1`);
  await waitForTrace(page, (events) => events.some((e) => e.ev === 'brief'), "mission 1's first briefing line", 90000);
  const events = await ask(page, () => window.sirenTrace);
  assert.match(events, /"scene":"GamePlay"/);
  assert.equal(server.requests.length, served, `the server was asked for ${server.requests.slice(served)}`);
  await context.close();
});

test('the page is installable, with icons of the sizes the manifest says', async () => {
  const { context, page } = await phonePage(browser);
  await page.goto(server.url);
  await page.waitForFunction(() => window.sirenPage.offline === 'ready', null, { timeout: 90000 });
  await ask(page, () => navigator.serviceWorker.ready);
  const cdp = await context.newCDPSession(page);
  const { errors: manifestErrors } = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifestErrors, []);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  // Playwright's contexts are private windows, where nothing installs.
  assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
  const manifest = JSON.parse(readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'landscape');
  for (const icon of manifest.icons) {
    const png = decodePng(readFileSync(path.join(webDir, icon.src)));
    assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
    // A maskable icon is cropped by the launcher: it must have no see-through corner.
    if (icon.purpose === 'maskable') assert.equal(png.rgba[3], 255, `${icon.src} has a transparent corner`);
  }
  await context.close();
});
