// Keeps a copy of the game so it also starts offline (added to the home screen, or a lost
// connection). Online, every file comes fresh from the server and the copy is refreshed; offline,
// the copy answers.
const CACHE = "lootline-v1";
const FILES = ["./", "index.html", "lootline.js", "lootline.wasm", "lootline.data", "manifest.webmanifest", "icon.svg",
               "nav/core.mjs", "nav/recast-navigation.wasm.js", "nav/recast-navigation.wasm.wasm"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true })
        .then((hit) => hit || (request.mode === "navigate" ? caches.match("index.html") : Response.error()))));
});
