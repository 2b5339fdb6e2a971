// The page's offline copy: the service worker keeps the page's own files in
// a cache named after the build, answers from it first, and drops the caches
// of older builds once a new one is in place. The build stamps VERSION and
// FILES (web/dist.cmake).
'use strict';

const VERSION = '@BRIXO_BUILD@';
const FILES = '@BRIXO_FILES@'.split(' ');
const CACHE = 'brixo-' + VERSION;
const PREFIX = 'brixo-';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Straight from the server, past the browser's HTTP cache, so that the
    // copy is this build's.
    await cache.addAll(['./', ...FILES].map((name) => new Request(name, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: true }) ||
      (request.mode === 'navigate' ? await cache.match('./') : undefined);
    return hit || fetch(request);
  })());
});
