// Shared pieces of the browser tests: the served game, Debian's Chromium through playwright-core
// (headless, touch-enabled, phone-sized), and reading pixels of a screenshot.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { before, after } from "node:test";
import { chromium } from "playwright-core";
import { serveFolder } from "../../app/web/serve.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
// The built game: LOOTLINE_WEB_SITE, else the web preset's folder.
export const site = process.env.LOOTLINE_WEB_SITE || path.join(root, "build/web/site");

// Chromium from PATH (Debian's package); never a downloaded browser.
export function findChromium() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error("no chromium on PATH (scripts/setup installs Debian's)");
}

export async function startServer() {
  if (!fs.existsSync(path.join(site, "lootline.wasm")))
    throw new Error(`no web build in ${site} (scripts/web --build makes one)`);
  const server = await serveFolder(site, 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export function stopServer(server) {
  server.closeAllConnections();
  return new Promise((resolve) => server.close(resolve));
}

function browserArgs(extraArgs) {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", ...extraArgs];
  // Chromium refuses to start its sandbox as root; only then is it left off.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

export async function launch(extraArgs = []) {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: browserArgs(extraArgs) });
}

// A browser with a profile in `folder` (not a private window, which cannot install a page), as
// one context with `options` (e.g. PHONE).
export async function launchWithProfile(folder, options = {}) {
  return chromium.launchPersistentContext(folder, { executablePath: findChromium(), headless: true, args: browserArgs([]), ...options });
}

// Serves the game and launches the browser before a file's tests, and stops both after them;
// `take` gets { url, browser } once they are up.
export function serveAndLaunch(take, extraArgs = []) {
  let server, browser;
  before(async () => {
    let url;
    ({ server, url } = await startServer());
    browser = await launch(extraArgs);
    take({ url, browser });
  });
  after(async () => {
    await browser?.close();
    if (server) await stopServer(server);
  });
}

export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// A page that records its console and page errors.
export async function openPage(context) {
  const page = await context.newPage();
  const messages = [];
  page.on("console", (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on("pageerror", (e) => messages.push({ type: "pageerror", text: String(e) }));
  return { page, messages };
}

// Waits until the game has drawn `frames` frames (the first one sets lootlineFirstFrameMs).
export async function waitForFrames(page, timeout = 30000) {
  await page.waitForFunction(() => globalThis.lootlineFirstFrameMs !== undefined, null, { timeout });
}

export function traceLines(page) {
  return page.evaluate(() => (globalThis.lootlineTrace || []).map((l) => JSON.parse(l)));
}

export async function waitForTrace(page, predicate, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const lines = await traceLines(page);
    const hit = lines.find(predicate);
    if (hit) return hit;
    if (Date.now() > end) throw new Error("trace line not seen; trace: " + JSON.stringify(lines.slice(-20)));
    await page.waitForTimeout(50);
  }
}

// RGBA of a screenshot at CSS-pixel points, decoded by the browser itself.
export async function pixels(page, points) {
  const png = await page.screenshot({ scale: "css" });
  return page.evaluate(async ({ data, points: at }) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.drawImage(image, 0, 0);
    return at.map(([x, y]) => Array.from(g.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3)));
  }, { data: png.toString("base64"), points });
}

export function near(rgb, want, tolerance = 24) {
  return rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);
}

// Level 1's free lanes between its obstacle rows, the hand's x by how far down the corridor it is:
// of the flow scene (flow/level1.json) and of the game (game/levels/level01.json: rows at z 4.6
// right, 13 and 25.6 middle, 34 left).
export const FLOW_LEVEL1_LANES = (z) => (z < 2.3 ? 1.9 : z < 10.8 ? 0 : z < 27.6 ? 1.9 : 0);
export const GAME_LEVEL1_LANES = (z) => (z < 27 ? -2 : -0.5);

// A finger on a PHONE page steers down level 1's lanes until the round ends; the page must be
// opened with trace-every=1 (the hand's position each frame). Answers the round's end event
// ("EndRound" for a win, "GameOver" for a catch), null if none came within 40 s.
export async function playLevel1ByTouch(context, page, lanes) {
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  // The finger follows the hand: each step moves it by what puts the hand on its lane, a little
  // ahead of where the hand is (a drag across the screen shifts the hand by 15 widths' worth).
  const unitsPerCssPixel = (2 / 780) * 15;
  let finger = 195;
  await touch("touchStart", finger, 600);
  let outcome = null;
  for (const end = Date.now() + 40000; !outcome && Date.now() < end; ) {
    const state = await page.evaluate(() => {
      const t = globalThis.lootlineTrace || [];
      let hand = null, ended = null;
      for (let i = t.length - 1; i >= 0 && i > t.length - 400; --i) {
        const l = JSON.parse(t[i]);
        if (!hand && l.event === "handPosition") hand = l;
        if (l.event === "EndRound" || l.event === "GameOver") ended = l.event;
      }
      return { hand, ended };
    });
    outcome = state.ended;
    if (!outcome && state.hand) {
      const step = (lanes(state.hand.z + 1.2) - state.hand.x) / unitsPerCssPixel;
      finger = Math.max(5, Math.min(385, finger + Math.max(-8, Math.min(8, step))));
      await touch("touchMove", finger, 600);
    }
    await page.waitForTimeout(15);
  }
  await touch("touchEnd");
  return outcome;
}
