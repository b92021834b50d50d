// The address's query as the program's command line.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const { argumentsFromQuery } = createRequire(import.meta.url)('../../web/siren-page.js');

test('query keys map to the program arguments', () => {
  const cases = [
    ['', []],
    ['?level=3', ['play', '--level', '3']],
    ['?level=8&bot=win&seed=42&trace=1&fast=1',
     ['play', '--level', '8', '--bot', 'win', '--seed', '42', '--trace', '-', '--fast']],
    ['?bot=crash&seed=7', ['campaign', '--bot', 'crash', '--seed', '7']],
    ['?trace=1', ['--trace', '-']],
    ['?fast=0&trace=false', []],
    ['?promo=http%3A%2F%2F127.0.0.1%3A9000', ['--promo-server', 'http://127.0.0.1:9000']],
    ['?utm_source=home', []],
  ];
  for (const [query, args] of cases) {
    const got = argumentsFromQuery(query);
    assert.deepEqual(got, { args, problems: [] }, query);
  }
});

test('without promo= the feeds come from the folder beside the page', () => {
  const cases = [
    ['https://example.org/games/siren/', 'https://example.org/games/siren/promo'],
    ['https://example.org/games/siren/index.html?level=2', 'https://example.org/games/siren/promo'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080/promo'],
  ];
  for (const [page, promo] of cases) {
    const { args } = argumentsFromQuery(new URL(page).search, page);
    assert.deepEqual(args.slice(-2), ['--promo-server', promo], page);
  }
  const chosen = argumentsFromQuery('?promo=http%3A%2F%2F127.0.0.1%3A9000', 'https://example.org/');
  assert.deepEqual(chosen.args, ['--promo-server', 'http://127.0.0.1:9000']);
});

test('bad query values are refused with the key and what it expects', () => {
  const cases = [
    ['?level=9', /^level=9: expects a mission from 1 to 8$/],
    ['?level=1%20--data-dir', /^level=1 --data-dir: expects/],
    ['?seed=-1', /^seed=-1: expects a whole number$/],
    ['?fast=maybe', /^fast=maybe: expects 1 or 0$/],
    ['?promo=javascript:alert(1)', /^promo=javascript:alert\(1\): expects an http\(s\) address$/],
  ];
  for (const [query, problem] of cases) {
    const { problems } = argumentsFromQuery(query);
    assert.equal(problems.length, 1, query);
    assert.match(problems[0], problem);
  }
});
