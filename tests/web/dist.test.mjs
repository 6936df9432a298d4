// The folder `scripts/web --dist` writes, as a static host serves it: Python's stock static server
// under a sub-path (/games/lootline/), which knows nothing of the game. The page can be installed,
// plays level 1 by touch offline from its copy, and takes a newer build on reload; served with
// .wasm as application/octet-stream (a host that does not know the type) it still starts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as b from "./browser.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const SUBPATH = "games/lootline/";

// The --dist folder: LOOTLINE_WEB_DIST, else the one in build/web/dist.
function distFolder() {
  if (process.env.LOOTLINE_WEB_DIST) return process.env.LOOTLINE_WEB_DIST;
  const dist = path.join(root, "build/web/dist");
  const names = fs.existsSync(dist) ? fs.readdirSync(dist).filter((n) => fs.statSync(path.join(dist, n)).isDirectory()) : [];
  if (names.length !== 1) throw new Error(`no --dist folder in ${dist} (scripts/web --dist makes one)`);
  return path.join(dist, names[0]);
}

// Python's http.server over `folder`; wasmType overrides what it sends for .wasm, maxAge adds
// a Cache-Control that lets the browser keep every file that long without asking.
const SERVER = `
import functools, http.server, sys
folder, port, wasm, max_age = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
class Files(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    if wasm:
        extensions_map[".wasm"] = wasm
    def end_headers(self):
        if max_age:
            self.send_header("Cache-Control", "max-age=" + max_age)
        super().end_headers()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Files, directory=folder))
print(server.server_address[1], flush=True)
server.serve_forever()
`;
function staticServer(folder, { port = 0, wasmType = "", maxAge = "" } = {}) {
  const child = spawn("python3", ["-u", "-c", SERVER, folder, String(port), wasmType, String(maxAge)],
                      { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`the static server stopped (${code})`)));
    child.stdout.once("data", (d) => resolve({ port: Number(String(d).trim()), stop: () => stopChild(child) }));
  });
}
function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.removeAllListeners("exit");
    child.once("exit", resolve);
    child.kill();
  });
}

let browser, scratch, site;
before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "lootline-dist-"));
  site = path.join(scratch, SUBPATH);
  fs.mkdirSync(path.dirname(site), { recursive: true });
  fs.cpSync(distFolder(), site, { recursive: true });
  browser = await b.launch();
});
after(async () => {
  await browser?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const problems = (messages) => messages.filter((m) => ["error", "pageerror"].includes(m.type));

// Waits until the page's offline copy is the one of `build` alone, holding every file it keeps.
async function copyOf(page, build) {
  return page.evaluate(async (want) => {
    await navigator.serviceWorker.ready;
    let names = [];
    for (let i = 0; i < 400; ++i) {
      names = (await caches.keys()).filter((k) => k.startsWith("lootline-"));
      if (names.length === 1 && names[0] === want && (await (await caches.open(want)).keys()).length >= 10) return names;
      await new Promise((r) => setTimeout(r, 50));
    }
    return names;
  }, "lootline-" + build);
}

test("from a sub-path of a static host the page installs, plays level 1 by touch offline, and takes a newer build", async () => {
  // A host that lets the browser keep its files for a year (as many let it for minutes or hours):
  // the newer build must still come whole.
  const YEAR = 365 * 24 * 3600;
  let server = await staticServer(scratch, { maxAge: YEAR });
  const url = `http://127.0.0.1:${server.port}/${SUBPATH}`;
  // A profile of its own: a private window (the other contexts) cannot install a page.
  const context = await b.launchWithProfile(path.join(scratch, "profile"), b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + "?trace-every=1");
    await b.waitForFrames(page);
    const build = fs.readFileSync(path.join(site, "sw.js"), "utf8").match(/const BUILD = "([^"]+)"/)[1];
    assert.doesNotMatch(build, /@/, "the worker carries the build's name");
    assert.match(fs.readFileSync(path.join(site, "index.html"), "utf8"), new RegExp(`src="lootline.js\\?build=${build}"`));
    assert.deepEqual(await copyOf(page, build), ["lootline-" + build]);
    // What the browser itself says of installing the page (the manifest, its icons, the worker).
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const manifest = await page.evaluate(async () => {
      const m = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
      const ok = async (src) => (await fetch(new URL(src, document.baseURI))).ok;
      return { icons: await Promise.all(m.icons.map((i) => ok(i.src))), shots: await Promise.all(m.screenshots.map((s) => ok(s.src))) };
    });
    assert.deepEqual(manifest, { icons: [true], shots: [true] });

    // Offline: the host is gone; the copy starts the game and level 1 is won by touch.
    await server.stop();
    await page.reload();
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 15000);
    assert.equal(await b.playLevel1ByTouch(context, page, b.GAME_LEVEL1_LANES), "EndRound",
                 JSON.stringify((await b.traceLines(page)).filter((l) => l.event !== "handPosition").slice(-10)) + JSON.stringify(messages));

    // A newer build on the host: the same files under a new build name (in the worker and the
    // page, as the build stamps it), with a page and a game script that say so.
    const newer = build + "-newer";
    for (const name of ["sw.js", "index.html"]) {
      const file = path.join(site, name);
      fs.writeFileSync(file, fs.readFileSync(file, "utf8").replaceAll(build, newer));
    }
    const index = path.join(site, "index.html");
    fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("<head>", `<head>\n<meta name="build" content="${newer}">`));
    fs.appendFileSync(path.join(site, "lootline.js"), `\nglobalThis.lootlineBuild = "${newer}";\n`);
    server = await staticServer(scratch, { port: server.port, maxAge: YEAR });
    // The page and the game's script it ran, both of the newer build.
    const buildOfPage = () => page.evaluate(() => [document.querySelector("meta[name=build]")?.content ?? null, globalThis.lootlineBuild ?? null]);
    await page.reload();
    await b.waitForFrames(page);
    assert.deepEqual(await buildOfPage(), [newer, newer]);
    assert.deepEqual(await copyOf(page, newer), ["lootline-" + newer]);
    await server.stop();
    await page.reload();
    await b.waitForFrames(page);
    assert.deepEqual(await buildOfPage(), [newer, newer]);
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
    await server.stop().catch(() => {});
  }
});

test("served with .wasm as application/octet-stream, the page still starts", async () => {
  const server = await staticServer(scratch, { wasmType: "application/octet-stream" });
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    const types = {};
    page.on("response", (r) => { if (r.url().endsWith(".wasm")) types[path.basename(r.url())] = r.headers()["content-type"]; });
    await page.goto(`http://127.0.0.1:${server.port}/${SUBPATH}`);
    await b.waitForFrames(page);
    assert.equal(types["lootline.wasm"], "application/octet-stream");
    // The loader says that it compiles the whole file instead, and does; nothing else goes wrong.
    const fallback = (m) => /wasm streaming compile failed: .*MIME type|falling back to ArrayBuffer instantiation/.test(m.text);
    assert.ok(messages.some(fallback), JSON.stringify(messages));
    assert.deepEqual(problems(messages).filter((m) => !fallback(m)), []);
  } finally {
    await context.close();
    await server.stop();
  }
});
