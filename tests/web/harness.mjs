// Shared by the browser tests: a file server on 127.0.0.1 that can break
// chosen files, Debian's Chromium through Playwright in phone emulation, and
// readers for the page's state and the game's trace.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = path.resolve(process.env.SIREN_WEB_DIR || path.join(repo, 'build/web'));
// Screenshots and other files a run leaves for a person to look at.
export const outDir = path.resolve(process.env.SIREN_WEB_OUT || path.join(repo, 'build/web-tests'));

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

// page.evaluate, failing with a plain reason when the page's main thread is
// held (a game loop that never gives the browser back its turn) or gone.
export async function ask(page, fn, arg, ms = 15000) {
  let timer;
  const held = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the page has not answered for ${ms / 1000} s: ` +
      'its main thread is held (the game never returns to the browser)')), ms);
  });
  try {
    return await Promise.race([page.evaluate(fn, arg), held]);
  } finally {
    clearTimeout(timer);
  }
}

// The game's trace so far, one object per line.
export async function trace(page) {
  const text = await ask(page, () => window.sirenTrace || '');
  return text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

// Waits until `test(events)` holds for the trace, or the page shows a
// message (which fails the wait with that message's text).
export async function waitForTrace(page, test, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const message = await ask(page, () => window.sirenPage && window.sirenPage.message);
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

// Decodes the PNGs that Chromium's screenshots are: 8-bit RGB or RGBA,
// not interlaced. Returns { width, height, rgba }.
export function decodePng(buffer) {
  const { inflateSync } = zlib;
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('PNG: only 8-bit, not interlaced');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`PNG: colour type ${body[9]}`);
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgba = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = new Uint8Array(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; x++) {
      rgba.set(out.subarray(x * channels, x * channels + 3), (y * width + x) * 4);
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? out[x * channels + 3] : 255;
    }
    prev = out;
  }
  return { width, height, rgba };
}

// How far a picture is from one flat colour: the variance of its
// brightness, and how many distinct colours (to 4 bits a channel) it has.
export function pictureSpread({ rgba }) {
  let sum = 0, sumSq = 0;
  const colours = new Set();
  const n = rgba.length / 4;
  for (let i = 0; i < n; i++) {
    const v = (rgba[i * 4] + rgba[i * 4 + 1] + rgba[i * 4 + 2]) / 3;
    sum += v;
    sumSq += v * v;
    colours.add(((rgba[i * 4] >> 4) << 8) | ((rgba[i * 4 + 1] >> 4) << 4) | (rgba[i * 4 + 2] >> 4));
  }
  const mean = sum / n;
  return { variance: sumSq / n - mean * mean, colours: colours.size };
}
