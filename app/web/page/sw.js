// Keeps a copy of the game so it also starts offline (added to the home screen, or a lost
// connection). Online, every file comes fresh from the server and the copy is refreshed; offline,
// the copy answers.
//
// The copy is kept per build: the build stamps its name (version and commit) in below, so a new
// build is a new worker (the browser compares this file on each visit), which fills a cache of its
// own, takes over the open pages and deletes the old copy. An old tab gets the new build on reload.
// All paths are relative to this file, so the game can be served from any folder of a host.
const BUILD = "@LOOTLINE_BUILD@";
const CACHE = "lootline-" + BUILD;
const FILES = ["./", "index.html", "lootline.js", "lootline.wasm", "lootline.data", "manifest.webmanifest",
               "icon-192.png", "nav/core.js", "nav/recast-navigation.wasm.js", "nav/recast-navigation.wasm.wasm"];

self.addEventListener("install", (event) => {
  // Past the browser's own HTTP cache, which may still hold the previous build's files.
  const fresh = FILES.map((f) => new Request(f, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("lootline-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// A file as the host has it now: asked of the host each time (an unchanged file answers 304,
// cheaply), never taken from the browser's cache unasked, since a host that lets files be cached
// for long would otherwise mix an old build's files into a new page. A page's own request cannot
// be re-made with options, so its address is asked for instead (as it was, should the host
// redirect it).
function fresh(request) {
  if (request.mode !== "navigate") return fetch(request, { cache: "no-cache" });
  return fetch(request.url, { cache: "no-cache", credentials: "same-origin" })
    .then((response) => (response.redirected ? fetch(request) : response));
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fresh(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.open(CACHE)
        .then((cache) => cache.match(request, { ignoreSearch: true })
          .then((hit) => hit || (request.mode === "navigate" ? cache.match("index.html") : Response.error())))));
});
