// Loads the navigation library (Recast & Detour built for WebAssembly, from npm) before the game
// starts: the game's own wasm calls it synchronously through nav-library.js. In the browser the
// page's import map names its files; under node they come from node_modules.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  if (globalThis.lootlineRecast) return;
  addRunDependency("navigation library");
  import("@recast-navigation/core")
    .then(function (core) {
      return core.init().then(function () {
        globalThis.lootlineRecast = core;
        removeRunDependency("navigation library");
      });
    })
    .catch(function (e) {
      abort("the navigation library did not load: " + e);
    });
});
