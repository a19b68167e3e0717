// Offline play: every file of one build is kept in one cache named after the build, and served
// from it. A new build installs beside the old one and takes over at the next launch; the old
// build's cache is dropped then, so a page never mixes files of two builds.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'shopfront-' + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('shopfront-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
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
