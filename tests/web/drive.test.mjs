// A player's path by touch alone: the menus, the mission's opening, then
// GO held and the car steered until the distance on screen has fallen.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { ask, inScene, outDir, launch, phonePage, requireWebBuild, serve, tapAt, trace, waitForTrace, webDir } from './harness.mjs';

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

// Shares of the 844x390 landscape screen.
const at = {
  play: [0.5, 0.387],
  mission1: [0.249, 0.305],
  closeAd: [0.962, 0.079],
  briefingGo: [0.499, 0.533],
  tutorialOk: [0.775, 0.503],
  throttle: [0.945, 0.69],
  steerLeft: [0.055, 0.69],
  steerRight: [0.144, 0.69],
};

const called = (op) => (events) => events.some((e) => e.ev === 'call' && e.op === op && e.via === 'button');
// What the game drew last, as the player reads it, and the distance in it.
const onScreen = (page) => ask(page, () => window.sirenPage.shown);
const distanceIn = (texts) => {
  const d = texts.find((t) => /^\d+ m$/.test(t));
  return d === undefined ? null : parseInt(d, 10);
};
// Where the car and its target are, for which way to steer.
const lastView = (events) => events.filter((e) => e.ev === 'view' && e.driving).at(-1);

// Fingers held down, through the Chrome DevTools protocol (Playwright's
// touchscreen only taps). The protocol pairs the points of one event with
// those of the last by their order, not by id, so a change of fingers lifts
// them all and puts the new set down at once.
function fingers(cdp, page) {
  const v = page.viewportSize();
  let held = 0;
  return async (...shares) => {
    if (held) await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    held = shares.length;
    if (held) await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchStart',
      touchPoints: shares.map(([x, y], id) => ({ id, x: x * v.width, y: y * v.height })),
    });
  };
}

test('tap Play, pick mission 1, hold GO and steer: the distance shown falls', async () => {
  const { context, page } = await phonePage(browser);
  await page.goto(`${server.url}?trace=1`);
  await waitForTrace(page, inScene('MainMenu'), 'main menu', 90000);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.play);
  await waitForTrace(page, called('btn_Play'), 'Play pressed', 10000);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.mission1);
  await waitForTrace(page, (e) => e.some((x) => x.op === 'btnSelectLevel' && x.arg === 1), 'mission 1 picked', 10000);
  await waitForTrace(page, inScene('GamePlay'), 'the mission', 60000);
  // The interstitial the mission opens with, then its briefing.
  await page.waitForTimeout(1000);
  await tapAt(page, ...at.closeAd);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.briefingGo);
  await waitForTrace(page, called('btnCloseBriefing'), 'the briefing closed', 10000);
  await waitForTrace(page, (e) => e.some((x) => x.ev === 'task' && x.value === 2), 'the first drive', 120000);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.tutorialOk);

  const cdp = await context.newCDPSession(page);
  const hold = fingers(cdp, page);
  const texts = await onScreen(page);
  const from = distanceIn(texts);
  assert.ok(from !== null, `no distance on screen at the start of the drive; it shows: ${texts.join(' | ')}`);
  await hold(at.throttle);
  // As a player drives: along the road while the distance falls; when it
  // stops falling, a short steer towards the arrow's target (from the last
  // two positions, which side of the car it lies on; which sign is "right"
  // depends on the world's axes, so a steer that did not help flips it).
  let last = lastView(await trace(page)), best = from, sign = 1, lastDistance = from, steered = false;
  const end = Date.now() + 90000;
  while (Date.now() < end && best > from - 40) {
    await page.waitForTimeout(1000);
    const distance = distanceIn(await onScreen(page));
    const view = lastView(await trace(page));
    if (distance === null || !view || (last && view.t === last.t)) continue;
    best = Math.min(best, distance);
    const closer = distance < lastDistance;
    if (steered && !closer) sign = -sign;
    steered = false;
    lastDistance = distance;
    const before = last;
    last = view;
    if (closer || !before) continue;
    const [x0, , z0] = before.vehicle.pos, [x1, , z1] = view.vehicle.pos, [tx, , tz] = view.arrow.pos;
    const cross = (x1 - x0) * (tz - z1) - (z1 - z0) * (tx - x1);
    if (Math.hypot(x1 - x0, z1 - z0) < 0.5) continue;
    await hold(at.throttle, cross * sign > 0 ? at.steerRight : at.steerLeft);
    await page.waitForTimeout(300);
    await hold(at.throttle);
    steered = true;
  }
  await page.screenshot({ path: path.join(out, 'phone-drive.png') });
  await hold();
  const events = await trace(page);
  assert.ok(best <= from - 40, `the distance went from ${from} m only down to ${best} m`);
  assert.ok(!events.some((e) => e.ev === 'result'), 'the mission ended during the drive');
  await context.close();
});
