// A player's path by touch alone: the menus, the mission's opening, then
// GO held and the car steered until the distance on screen has fallen.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { inScene, launch, phonePage, requireWebBuild, serve, tapAt, trace, waitForTrace, webDir } from './harness.mjs';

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
const shown = (events) => events.filter((e) => e.ev === 'view' && /^\d+ m$/.test(e.distance)).at(-1);

// Fingers down and held through the Chrome DevTools protocol: Playwright's
// touchscreen only taps.
function fingers(cdp, page) {
  const v = page.viewportSize();
  const down = new Map();
  const send = (type) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' && !down.size ? [] : [...down].map(([id, [x, y]]) => ({ id, x: x * v.width, y: y * v.height })),
  });
  return {
    press: (id, share) => (down.set(id, share), send('touchStart')),
    release: async (id) => {
      down.delete(id);
      await send(down.size ? 'touchMove' : 'touchEnd');
    },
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
  const hand = fingers(cdp, page);
  const start = shown(await trace(page));
  assert.ok(start, 'no distance on screen at the start of the drive');
  const from = parseInt(start.distance, 10);
  await hand.press(1, at.throttle);
  // Steer towards the arrow's target: from the last two positions, which
  // side of the car it lies on.
  let last = start, best = from;
  const end = Date.now() + 90000;
  while (Date.now() < end && best > from - 40) {
    await page.waitForTimeout(1000);
    const view = shown(await trace(page));
    if (!view || view === last) continue;
    const [x0, , z0] = last.vehicle.pos, [x1, , z1] = view.vehicle.pos, [tx, , tz] = view.arrow.pos;
    const cross = (x1 - x0) * (tz - z1) - (z1 - z0) * (tx - x1);
    const moved = Math.hypot(x1 - x0, z1 - z0);
    best = Math.min(best, parseInt(view.distance, 10));
    last = view;
    if (moved < 0.5 || Math.abs(cross) < moved * 2) continue;
    const side = cross > 0 ? at.steerRight : at.steerLeft;
    await hand.press(2, side);
    await page.waitForTimeout(300);
    await hand.release(2);
  }
  await hand.release(1);
  const events = await trace(page);
  assert.ok(best <= from - 40, `the distance went from ${from} m only down to ${best} m`);
  assert.ok(!events.some((e) => e.ev === 'result'), 'the mission ended during the drive');
  await context.close();
});
