// `make web-run`'s server: this machine only, and the types browsers need.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

const script = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../scripts/serve-web.py');

test('serve-web.py serves on 127.0.0.1 with the types the page needs', async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'siren-serve-'));
  const files = { 'index.html': 'text/html', 'siren-city.wasm': 'application/wasm',
                  'siren-city.js': 'text/javascript', 'manifest.webmanifest': 'application/manifest+json' };
  for (const f of Object.keys(files)) writeFileSync(path.join(dir, f), 'x');
  const port = 20000 + (process.pid % 20000);
  const server = spawn('python3', [script, dir, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const line = await new Promise((resolve, reject) => {
      server.stdout.once('data', (d) => resolve(String(d)));
      server.once('exit', (code) => reject(new Error(`serve-web.py exited with ${code}`)));
    });
    const address = line.match(/http:\/\/([\d.]+):(\d+)\//);
    assert.ok(address, line);
    assert.equal(address[1], '127.0.0.1');
    for (const [name, type] of Object.entries(files)) {
      const response = await fetch(`${address[0]}${name}`);
      assert.equal(response.status, 200, name);
      assert.equal(response.headers.get('content-type').split(';')[0], type, name);
    }
  } finally {
    server.kill();
  }
});

test('serve-web.py says what to do when the folder has no build', async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'siren-serve-'));
  const run = spawn('python3', [script, dir, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  run.stderr.on('data', (d) => (err += d));
  const code = await new Promise((resolve) => run.once('exit', resolve));
  assert.notEqual(code, 0);
  assert.match(err, /index\.html is missing; run `make web` first/);
});
