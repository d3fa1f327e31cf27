// Keeps the page's files so that it starts offline once it has loaded: every file is fetched
// from the network first (a new build shows at once) and the copy kept answers when there is
// no network. Reports and other requests that are not page files go to the network alone.
'use strict';
const CACHE = 'cupfall-page';
const FILES = ['./', 'index.html', 'cupfall.js', 'cupfall.wasm', 'cupfall.data',
               'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, {ignoreSearch: true}).then((kept) => kept || Response.error())));
});
