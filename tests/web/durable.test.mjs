// What the game writes outlives a closed tab and a killed browser. Each
// menu visit writes the "rateUs" counter (the preferences' SQLite file), so
// every start reads the last one's value and writes it plus one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { ask, chromiumPath, inScene, launch, outDir, phone, phonePage, requireWebBuild, serve, tapAt, trace, waitForTrace, webDir } from './harness.mjs';

requireWebBuild();
let server;
// blank.html: a page of the same site with no game on it.
before(async () => (server = await serve(webDir, { override: { '/blank.html': Buffer.from('<!doctype html>') } })));
after(() => server.close());

const profile = mkdtempSync(path.join(os.tmpdir(), 'siren-profile-'));
after(() => rmSync(profile, { recursive: true, force: true }));

// A browser on its own profile folder, as a player's is.
const open = () => chromium.launchPersistentContext(profile, {
  ...phone, executablePath: chromiumPath(), headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});

// Playwright runs Chromium as a child of this process.
function browserPids() {
  try {
    return execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(process.pid)], { encoding: 'utf8' })
      .split('\n').filter((l) => /chrom/.test(l)).map((l) => Number(l.trim().split(/\s+/)[0]));
  } catch {
    return [];
  }
}

const visits = (events) => events.filter((e) => e.ev === 'prefs' && e.key === 'rateUs').map((e) => e.value);

// Opens the game and waits for this visit's write of the counter.
async function visit(page) {
  await page.goto(`${server.url}?trace=1`);
  const written = await waitForTrace(page, (e) => visits(e).length > 0 && visits(e), 'the menu visit counter', 90000);
  return written.at(-1);
}

test('a value the game writes is kept', async (t) => {
  let context = await open();
  const start = context.pages()[0] || (await context.newPage());
  const first = await visit(start);
  await start.close();

  await t.test('when the tab is closed right after the write', async () => {
    const page = await context.newPage();
    const written = await visit(page);
    assert.equal(written, first + 1, 'the second tab read the first one\'s counter');
    await page.close(); // no wait: the write may still be on its way to disk
    assert.equal(await visit(await context.newPage()), written + 1);
  });

  await t.test('when the browser is killed right after the write', async () => {
    const page = await context.newPage();
    const written = await visit(page);
    // Killed as the system kills it, as soon as the browser says the write
    // is on disk (an IndexedDB 'strict' transaction has completed).
    const started = Date.now();
    while (await ask(page, () => {
      const storage = window.sirenPage.module.sirenStorage;
      return Boolean(storage && (storage.pending || storage.scheduled));
    })) await page.waitForTimeout(5);
    const pids = browserPids();
    assert.ok(pids.length, 'no browser process to kill');
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    t.diagnostic(`killed ${Date.now() - started} ms after the write was seen`);
    await context.close().catch(() => {});
    context = await open();
    const page2 = context.pages()[0] || (await context.newPage());
    assert.equal(await visit(page2), written + 1, 'the counter written before the kill was read');
  });

  await t.test('what an older build kept in localStorage is moved over once', async () => {
    // The old form: bare base64 under "siren-city:<path>". Planted while no
    // game runs, over the counter's file of a fresh site.
    const page = context.pages()[0];
    const files = await ask(page, () => {
      const FS = window.sirenPage.module.FS;
      const out = {};
      const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..' || name.endsWith('-shm')) continue;
          const p = `${dir}/${name}`;
          if (FS.isDir(FS.stat(p).mode)) walk(p);
          else out[p] = btoa(String.fromCharCode.apply(null, FS.readFile(p)));
        }
      };
      walk('/persist');
      return out;
    });
    const counter = Object.keys(files).find((p) => p.endsWith('prefs.sqlite3'));
    assert.ok(counter, `no preferences file among ${Object.keys(files)}`);
    const before = visits(await trace(page)).at(-1);
    await page.goto(`${server.url}blank.html`);
    await page.evaluate((old) => new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase('siren-city');
      request.onsuccess = () => {
        localStorage.clear();
        for (const p of Object.keys(old)) localStorage.setItem(`siren-city:${p}`, old[p]);
        resolve();
      };
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('the database is still open'));
    }), files);
    assert.equal(await visit(page), before + 1, 'the old copy was read');
    await page.waitForFunction(() => !window.sirenPage.module.sirenStorage.pending);
    const old = await page.evaluate(() => Object.keys(localStorage)
      .filter((k) => k.startsWith('siren-city:') && !localStorage.getItem(k).includes(':')));
    assert.deepEqual(old, [], 'old entries are gone once the database holds them');
    assert.equal(await visit(page), before + 2, 'and the next start reads the database');
  });
  await context.close();
});

test('a storage that refuses the write shows it in the game, and play goes on', async () => {
  const browser = await launch();
  const { page } = await phonePage(browser);
  await page.addInitScript(() => {
    const full = () => {
      throw new DOMException('the quota is used up', 'QuotaExceededError');
    };
    IDBObjectStore.prototype.put = full;
    Storage.prototype.setItem = full;
  });
  await page.goto(`${server.url}?trace=1`);
  await waitForTrace(page, inScene('MainMenu'), 'main menu', 90000);
  // The game's notice line passes it to the page's hook too.
  await page.waitForFunction(() => window.sirenPage.notices.some((n) => /^Progress cannot be saved/.test(n)), null,
                             { timeout: 20000 });
  await page.screenshot({ path: path.join(outDir, 'phone-storage-full.png') });
  const notices = await ask(page, () => window.sirenPage.notices.filter((n) => /^Progress cannot be saved/.test(n)));
  assert.equal(notices.length, 1, `once a visit: ${notices}`);
  assert.match(notices[0], /QuotaExceededError/);
  const before = (await trace(page)).length;
  await tapAt(page, 0.5, 0.387);
  await waitForTrace(page, (e) => e.slice(before).some((x) => x.ev === 'call' && x.op === 'btn_Play'), 'Play pressed', 10000);
  await browser.close();
});
