// On the first drive of mission 1, reached by touch: tilting the phone
// steers, a tab put in the background pauses the game and holds its sound,
// and it comes back on its pause screen; the screen is kept on meanwhile.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { ask, inScene, launch, outDir, phonePage, requireWebBuild, serve, tapAt, trace, waitForTrace, webDir } from './harness.mjs';

requireWebBuild();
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

// Shares of the 844x390 landscape screen (as in drive.test.mjs).
const at = {
  play: [0.5, 0.387],
  mission1: [0.249, 0.305],
  closeAd: [0.962, 0.079],
  briefingGo: [0.499, 0.533],
  tutorialOk: [0.775, 0.503],
};
const called = (op) => (events) => events.some((e) => e.ev === 'call' && e.op === op);
const logged = (text, from = 0) => (events) => events.slice(from).some((e) => e.ev === 'log' && e.text === text);

async function toTheFirstDrive(page) {
  await page.goto(`${server.url}?trace=1`);
  await waitForTrace(page, inScene('MainMenu'), 'main menu', 90000);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.play);
  await waitForTrace(page, called('btn_Play'), 'Play pressed', 10000);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.mission1);
  await waitForTrace(page, inScene('GamePlay'), 'the mission', 60000);
  await page.waitForTimeout(1000);
  await tapAt(page, ...at.closeAd);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.briefingGo);
  await waitForTrace(page, called('btnCloseBriefing'), 'the briefing closed', 10000);
  await waitForTrace(page, (e) => e.some((x) => x.ev === 'task' && x.value === 2), 'the first drive', 120000);
  await page.waitForTimeout(500);
  await tapAt(page, ...at.tutorialOk);
  await page.waitForTimeout(500);
}

// What a phone's browser does as its tab goes to the background and back.
const hide = (page, hidden) => ask(page, (h) => {
  const state = h ? 'hidden' : 'visible';
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  const wake = window.sirenPage.module.sirenWakeLock;
  if (h && wake.lock) wake.lock.release();
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

const tilt = (page, beta, gamma) => ask(page, ([b, g]) =>
  window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', { alpha: 0, beta: b, gamma: g })), [beta, gamma]);

test('a phone on the first drive', async (t) => {
  const { context, page } = await phonePage(browser);
  await toTheFirstDrive(page);
  const angle = await ask(page, () => (screen.orientation ? screen.orientation.angle : 0));

  await t.test('tilting steers, each way', async () => {
    // Right edge down by 30 degrees, whichever way the phone is turned.
    const right = angle === 90 ? [30, 0] : angle === 270 ? [-30, 0] : [0, 30];
    for (const [side, beta, gamma] of [['right', ...right], ['left', -right[0], -right[1]], ['straight', 0, 0]]) {
      const from = (await trace(page)).length;
      await tilt(page, beta, gamma);
      await waitForTrace(page, logged(`Tilt: steers ${side}`, from), `tilt steering ${side}`, 10000);
    }
  });

  await t.test('the screen is kept on while the game wants it', async () => {
    const state = await ask(page, () => window.sirenPage.module.sirenWakeLock.state);
    assert.equal(state, 'held');
  });

  await t.test('a hidden tab pauses the game and its sound, and it comes back paused', async () => {
    const from = (await trace(page)).length;
    // Headless Chromium never hides a tab, so the page is told it is
    // hidden as a phone's browser tells it, and the wake lock let go of.
    await hide(page, true);
    await waitForTrace(page, logged('Window: hidden; the sound is held', from), 'the sound held', 10000);
    let events = (await trace(page)).slice(from);
    assert.ok(events.some((e) => e.ev === 'call' && e.op === 'OnPauseBtn'), 'the pause button was pressed at once');
    assert.ok(events.some((e) => e.ev === 'timescale' && e.value === 0), 'the clock stopped');
    await hide(page, false);
    await waitForTrace(page, logged('Window: shown', from), 'the tab shown again', 10000);
    await page.waitForTimeout(1500); // frames run again
    events = (await trace(page)).slice(from);
    assert.ok(!events.some((e) => e.ev === 'call' && e.op === 'OnResumeBtn'), 'the game resumed by itself');
    await page.screenshot({ path: path.join(outDir, 'phone-paused.png') });
    // The wake lock, let go of while hidden, is asked for again.
    await page.waitForFunction(() => window.sirenPage.module.sirenWakeLock.state === 'held', null, { timeout: 10000 });
  });


  await t.test('with the buttons chosen in the settings, tilting does not steer', async () => {
    // From the pause screen: Settings, then Controls' ">" until it reads "touch"
    // (keyboard, gamepad, touch, tilt), as the browser keeps the file; Back, Resume.
    const saved = () => ask(page, () => new Promise((resolve, reject) => {
      const request = indexedDB.open('siren-city');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const get = request.result.transaction('files').objectStore('files').get('/persist/config/siren-city/settings.json');
        get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.bytes) : '');
      };
    }));
    const press = async ([x, y], op) => {
      const before = (await trace(page)).length;
      await tapAt(page, x, y);
      if (op) await waitForTrace(page, (e) => called(op)(e.slice(before)), `${op} pressed`, 10000);
      await page.waitForTimeout(800);
    };
    await press([0.5, 0.805], 'Open');
    await page.screenshot({ path: path.join(outDir, 'phone-settings.png') });
    for (let i = 0; i < 4 && !/"controls": *"touch"/.test(await saved()); i++) await press([0.461, 0.39]);
    assert.match(await saved(), /"controls": *"touch"/, 'the settings as kept by the browser');
    await press([0.5, 0.916]);
    await press([0.5, 0.499], 'OnResumeBtn');
    const from = (await trace(page)).length;
    for (const beta of [30, -30]) {
      await tilt(page, beta, beta);
      await page.waitForTimeout(1000);
    }
    const steered = (await trace(page)).slice(from).filter((e) => e.ev === 'log' && /^Tilt:/.test(e.text));
    assert.deepEqual(steered, []);
    assert.equal(await ask(page, () => window.sirenPage.module.sirenTilt.listening), false, 'the sensor is let go of');
  });
  await context.close();
});
