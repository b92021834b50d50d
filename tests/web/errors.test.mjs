// What a player sees when the game cannot start: a message on the page
// itself, naming what went wrong, rather than a blank screen.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, outDir, phonePage, requireWebBuild, serve, waitForMessage, webDir } from './harness.mjs';

requireWebBuild();
mkdirSync(outDir, { recursive: true });
let browser;
before(async () => (browser = await launch()));
after(() => browser.close());

async function open(override, init) {
  const server = await serve(webDir, { override });
  const { context, page } = await phonePage(browser);
  if (init) await page.addInitScript(init);
  await page.goto(server.url);
  return { page, server, context };
}

// The packed content's table of files, from the loader script.
function packedFiles() {
  const js = readFileSync(path.join(webDir, 'siren-city.js'), 'utf8');
  const m = js.match(/loadPackage\((\{"files":.*?\})\)/);
  assert.ok(m, 'siren-city.js has no packed-file table');
  return JSON.parse(m[1]).files;
}

test('download faults name the file and the fault', async (t) => {
  const wasm = readFileSync(path.join(webDir, 'siren-city.wasm'));
  const cases = [
    { name: 'a truncated .wasm', override: { '/siren-city.wasm': wasm.subarray(0, wasm.length >> 1) },
      title: /siren-city\.wasm is damaged/, text: /could not read the game's code/ },
    { name: 'a missing data file', override: { '/siren-city.data': null },
      title: /Could not load siren-city\.data/, text: /404/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, server, context } = await open(c.override);
      const message = await waitForMessage(page);
      assert.match(message.title, c.title);
      assert.match(message.text, c.text);
      assert.ok(await page.isVisible('#message-reload'));
      await context.close();
      await server.close();
    });
  }
});

test('a browser without WebGL 2 is told so, before the game is downloaded', async () => {
  const { page, server, context } = await open({}, () => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  const message = await waitForMessage(page);
  assert.match(message.title, /no WebGL 2/);
  assert.ok(!server.requests.includes('/siren-city.wasm'), 'the .wasm was downloaded all the same');
  await context.close();
  await server.close();
});

test('a broken scene file stops the game with a message naming the file', async () => {
  const data = Buffer.from(readFileSync(path.join(webDir, 'siren-city.data')));
  const scene = packedFiles().find((f) => f.filename.endsWith('MainMenu.scene.json'));
  assert.ok(scene, 'MainMenu.scene.json is not in the packed content');
  // Same length, so the table still fits: an object that never closes.
  data.fill(0x20, scene.start, scene.end);
  data.write('{"objects": [', scene.start);
  const { page, server, context } = await open({ '/siren-city.data': data });
  const message = await waitForMessage(page, 60000);
  assert.match(`${message.title} ${message.text}`, /MainMenu\.scene\.json:\d+: .*(JSON|end)/i);
  await page.screenshot({ path: path.join(outDir, 'phone-broken-scene.png') });
  await context.close();
  await server.close();
});
