// Offline play: every file of one build is kept in one cache named after the build, and served
// from it. A new build downloads beside the running one and waits; the page lets it take over
// only where no game runs (before the game starts, or once the player has chosen to restart), so
// a page never mixes files of two builds. Each file is checked against its digest as it arrives:
// a build caught half-copied on the server does not install, and the browser tries again later.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;  // [name, digest]
const CACHE = 'shopfront-' + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map(([f, digest]) => new Request(f, {cache: 'reload', integrity: digest})))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The pages of the old build have either all their files already or are reloading.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('shopfront-') && k !== CACHE).map((k) => caches.delete(k)))));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin) return;  // the outside services are not cached
  event.respondWith(caches.open(CACHE).then((cache) => {
    const key = req.mode === 'navigate' ? new URL('index.html', self.registration.scope).href : req;
    return cache.match(key, {ignoreSearch: true}).then((hit) => hit || fetch(req));
  }));
});
