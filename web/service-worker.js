// Keeps the game's files so that it starts offline once it has loaded. Each file is answered from the network when
// there is one (so a new build shows at the next start) and from the copy otherwise.
const CACHE = 'deskwork-v1';
const FILES = ['./', 'index.html', 'deskwork_web.js', 'deskwork_web.wasm', 'deskwork_web.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'recast/core.mjs',
               'recast/recast-navigation.wasm.js', 'recast/recast-navigation.wasm.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok && new URL(event.request.url).origin === self.location.origin) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request)));
});
