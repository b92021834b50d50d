// Shared by the browser tests: a file server on 127.0.0.1 that can break
// chosen files, Debian's Chromium through Playwright in phone emulation, and
// readers for the page's state and the game's trace.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const webDir = path.resolve(process.env.SIREN_WEB_DIR || 'build/web');

// The phone: 844x390 CSS pixels in landscape at device scale 2, with touch.
export const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// Exits with 77 (ctest's skip) when the browser build has not been made.
export function requireWebBuild() {
  for (const f of ['index.html', 'siren-city.js', 'siren-city.wasm']) {
    if (!existsSync(path.join(webDir, f))) {
      console.log(`skip: ${path.join(webDir, f)} is missing; \`make web\` builds it`);
      process.exit(77);
    }
  }
}

export function chromiumPath() {
  if (process.env.SIREN_CHROMIUM) return process.env.SIREN_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), or set SIREN_CHROMIUM');
}

export async function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // WebGL 2 on the CPU: there is no GPU here.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', ...extraArgs],
  });
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.xml': 'application/xml', '.data': 'application/octet-stream',
};

// Serves `dir` on 127.0.0.1. `override` maps a path such as
// '/siren-city.wasm' to the bytes to send instead (null: a 404); `chunkDelayMs` sends
// bodies in 64 KiB steps with a pause between, for the progress bar.
export async function serve(dir = webDir, { override = {}, chunkDelayMs = 0 } = {}) {
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    requests.push(name);
    let body = override[name];
    if (body === null) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    if (body === undefined) {
      const file = path.join(dir, path.normalize(name));
      if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found');
        return;
      }
      body = readFileSync(file);
    }
    res.writeHead(200, {
      'Content-Type': types[path.extname(name)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
    });
    if (!chunkDelayMs) return res.end(body);
    for (let at = 0; at < body.length; at += 65536) {
      res.write(body.subarray(at, at + 65536));
      await new Promise((r) => setTimeout(r, chunkDelayMs));
    }
    res.end();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, requests, close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }) };
}

export async function phonePage(browser, options = {}) {
  const context = await browser.newContext({ ...phone, ...options });
  const page = await context.newPage();
  const console = [];
  page.on('console', (m) => console.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => console.push(`pageerror: ${e.message}`));
  return { context, page, console };
}

// The game's trace so far, one object per line.
export async function trace(page) {
  const text = await page.evaluate(() => window.sirenTrace || '');
  return text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

// Waits until `test(events)` holds for the trace, or the page shows a
// message (which fails the wait with that message's text).
export async function waitForTrace(page, test, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const message = await page.evaluate(() => window.sirenPage && window.sirenPage.message);
    if (message) throw new Error(`waiting for ${what}, the page says: ${message.title}: ${message.text}`);
    const events = await trace(page);
    const found = test(events);
    if (found) return found;
    if (Date.now() > end) throw new Error(`no ${what} within ${timeoutMs / 1000} s; last events:\n` +
      events.slice(-5).map((e) => JSON.stringify(e)).join('\n'));
    await page.waitForTimeout(200);
  }
}

export const inScene = (name) => (events) => events.some((e) => e.ev === 'scene' && e.name === name);

// Taps at a share of the canvas (0..1 across and down), as a finger would.
export async function tapAt(page, x, y) {
  const v = page.viewportSize();
  await page.touchscreen.tap(Math.round(x * v.width), Math.round(y * v.height));
}

// The page's message box, once it shows.
export async function waitForMessage(page, timeoutMs = 30000) {
  await page.waitForSelector('#message:not([hidden])', { timeout: timeoutMs });
  return page.evaluate(() => ({
    title: document.getElementById('message-title').textContent,
    text: document.getElementById('message-text').textContent,
  }));
}
