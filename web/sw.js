// Keeps the game for offline play. Every request goes to the network first,
// so an online visit always gets the files of one build; the cache answers
// only when the network cannot.
'use strict';

const CACHE = 'siren-city-v1'; // the page (siren-page.js) fills the same cache
const CORE = [
  './',
  'index.html',
  'siren-page.js',
  'siren-page.css',
  'manifest.webmanifest',
  'siren-city.js',
  'siren-city.wasm',
  'siren-city.data',
  'icons/192x192/siren-city.png',
  'icons/180x180/siren-city.png',
  'icons/512x512/siren-city.png',
  'icons/512x512/siren-city-maskable.png',
];

// Only what the page has not put in the cache already is downloaded here.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const name of CORE) {
      if (await cache.match(name)) continue;
      const response = await fetch(name, { cache: 'no-cache' });
      if (response.ok) await cache.put(name, response);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // A page's address carries the game's settings in its query; all of
    // them are the same page.
    const key = request.mode === 'navigate' ? new URL('./', self.location).href : request;
    try {
      const response = await fetch(request);
      if (response.ok && response.status === 200) cache.put(key, response.clone());
      return response;
    } catch (e) {
      const kept = await cache.match(key, { ignoreSearch: request.mode === 'navigate' });
      if (kept) return kept;
      throw e;
    }
  })());
});
