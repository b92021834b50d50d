// A phone player's first minute: the loading bar, the main menu drawn on the
// canvas, its buttons under a finger, full screen on the first tap.
import assert from 'node:assert/strict';
import { mkdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { ask, 
  decodePng, inScene, launch, phonePage, pictureSpread, requireWebBuild, serve, tapAt, waitForTrace, webDir,
  outDir,
} from './harness.mjs';

requireWebBuild();
const out = outDir;
mkdirSync(out, { recursive: true });
let browser, server;
before(async () => {
  browser = await launch();
  server = await serve(webDir);
});
after(async () => {
  await browser.close();
  await server.close();
});

// Buttons in the order tapped (each on the screen the one before left), as
// shares of the landscape screen.
const menuButtons = [
  { name: 'Play', at: [0.5, 0.387], op: 'btn_Play' },
  { name: 'Back of the mission selection', at: [0.179, 0.9], op: 'btn_back' },
  { name: 'Help', at: [0.5, 0.513], op: 'btn_help' },
];

test('the loading bar counts the bytes as they arrive', async () => {
  const slow = await serve(webDir, { chunkDelayMs: 5 });
  const { context, page } = await phonePage(browser);
  await page.goto(slow.url);
  const shares = [];
  while (!(await ask(page, () => document.body.classList.contains('running')))) {
    const text = await page.textContent('#loader-text');
    const m = text.match(/Loading (\d+)% \(([\d.]+) of ([\d.]+) MB\)/);
    if (m) shares.push({ share: Number(m[1]), total: Number(m[3]) });
    if (await page.isVisible('#message')) assert.fail(await page.textContent('#message'));
    await page.waitForTimeout(100);
  }
  const expected = ['siren-city.js', 'siren-city.wasm', 'siren-city.data']
    .reduce((sum, f) => sum + statSync(path.join(webDir, f)).size, 0) / 1048576;
  assert.ok(shares.length >= 3, `the bar was seen only ${shares.length} times`);
  assert.ok(Math.abs(shares[0].total - expected) < 0.1, `total ${shares[0].total} MB, files ${expected} MB`);
  for (let i = 1; i < shares.length; i++) assert.ok(shares[i].share >= shares[i - 1].share, 'the bar went back');
  assert.ok(shares.at(-1).share - shares[0].share >= 30, `the bar moved only from ${shares[0].share}% to ${shares.at(-1).share}%`);
  await context.close();
  await slow.close();
});

test('the main menu is drawn at the device pixel ratio and its buttons answer taps', async () => {
  const { context, page } = await phonePage(browser);
  await page.goto(`${server.url}?trace=1`);
  await waitForTrace(page, inScene('MainMenu'), 'main menu', 90000);
  await page.waitForTimeout(1500); // the menu's first frames and its banner
  const shot = await page.screenshot();
  writeFileSync(path.join(out, 'phone-menu.png'), shot);
  const picture = decodePng(shot);
  assert.deepEqual([picture.width, picture.height], [1688, 780], 'screenshot at device scale 2');
  const spread = pictureSpread(picture);
  assert.ok(spread.variance > 100 && spread.colours > 20, `the menu looks blank: ${JSON.stringify(spread)}`);
  assert.deepEqual(await ask(page, () => [canvas.width, canvas.height]), [1688, 780]);

  for (const button of menuButtons) {
    const before = (await ask(page, () => window.sirenTrace)).split('\n').length - 1;
    await tapAt(page, ...button.at);
    await waitForTrace(page, (events) => events.slice(before).some((e) => e.ev === 'call' &&
      e.op === button.op && e.via === 'button'), `${button.name} pressed`, 10000);
    await page.waitForTimeout(400); // the panel's switch
  }
  await context.close();
});

test('the first tap goes full screen and asks for the tilt sensor; held upright the page asks to turn the phone', async () => {
  const { context, page } = await phonePage(browser);
  // As the browsers that ask for the sensor do: only within a tap.
  await page.addInitScript(() => {
    window.DeviceOrientationEvent.requestPermission = () => {
      window.tiltAskedInTap = navigator.userActivation.isActive;
      return Promise.resolve('granted');
    };
  });
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.classList.contains('running'), null, { timeout: 90000 });
  assert.equal(await ask(page, () => !!document.fullscreenElement), false);
  await tapAt(page, 0.5, 0.5);
  await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
  assert.equal(await ask(page, () => window.tiltAskedInTap), true, 'the tilt permission was not asked in the tap');
  assert.equal(await ask(page, () => window.sirenPage.tilt), 'granted');
  assert.equal(await page.isVisible('#rotate'), false, 'the notice shows in landscape');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => window.sirenPage.canvasSize.width === 780, null, { timeout: 5000 });
  assert.equal(await page.isVisible('#rotate'), true, 'no notice upright');
  assert.deepEqual(await ask(page, () => [canvas.width, canvas.height]), [780, 1688]);
  await context.close();
});
