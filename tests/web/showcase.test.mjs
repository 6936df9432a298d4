// The web game in headless Chromium, on the engine's test scene: it loads cleanly, WebGL 2 draws,
// a finger's tap reaches the UI layer (a second finger does not), and the page starts offline
// from its service worker.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

const SCENE = "?scene=showcase/showcase.json";
// The tests of the buffer's size hold the drawing ratio at 2: a loaded machine would lower it.
const SIZED = SCENE + "&ratio=2";
const BACKGROUND = [43, 48, 64];   // the camera's background colour, above the floor
const FLOOR = [160, 181, 234];
const BUTTON = [242, 140, 51];
// A point of the button beside its label (CSS pixels on the page).
const onButton = (page) => page.evaluate(() => {
  const c = globalThis.lootline.elementCenter("PressMe");
  return [c.x - 70, c.y];
});

function problems(messages) {
  return messages.filter((m) => m.type === "error" || m.type === "pageerror" || m.type === "warning");
}

test("the page loads without console errors and WebGL 2 draws the scene", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + SIZED);
    await b.waitForFrames(page);
    const firstFrame = await page.evaluate(() => globalThis.lootlineFirstFrameMs);
    console.log(`first load to first drawn frame: ${firstFrame.toFixed(0)} ms (goal 1500 ms)`);
    assert.ok(messages.some((m) => m.type === "log" && m.text.startsWith("canvas: OpenGL ES 3.0 (WebGL 2.0")),
              JSON.stringify(messages));
    // The canvas fills the phone's screen, at the device's pixel ratio.
    const size = await page.evaluate(() => {
      const c = document.querySelector("#canvas");
      return [c.clientWidth, c.clientHeight, c.width, c.height];
    });
    assert.deepEqual(size, [390, 844, 780, 1688]);
    const [sky, floor, button] = await b.pixels(page, [[20, 100], [20, 600], await onButton(page)]);
    assert.ok(b.near(sky, BACKGROUND), `background ${sky}`);
    assert.ok(b.near(floor, FLOOR), `floor ${floor}`);
    assert.ok(b.near(button, BUTTON), `button ${button}`);
    assert.deepEqual(problems(messages), []);
    // The frame statistics that --stats prints, for the frames drawn so far.
    await page.waitForTimeout(1000);
    const stats = await page.evaluate(() => globalThis.lootline.stats());
    console.log(stats.join("\n"));
    assert.match(stats[0], /^stats: \d+ frames, frame time median [\d.]+ ms, 99th percentile [\d.]+ ms, worst [\d.]+ ms$/);
    assert.match(stats[1], /^stats: \d+ frames over the budget of 8\.33 ms$/);
    assert.match(stats[2], /^stats: [\d.]+ draws per frame \(\d+ frames drawn\)$/);
    assert.match(stats[3], /^stats: peak memory [\d.]+ MB$/);
  } finally {
    await context.close();
  }
});

test("the canvas follows a resize of the page", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page } = await b.openPage(context);
    await page.goto(url + SIZED);
    await b.waitForFrames(page);
    await page.setViewportSize({ width: 360, height: 640 });
    await page.waitForFunction(() => document.querySelector("#canvas").height === 1280, null, { timeout: 5000 });
    const screen = await page.evaluate(() => [document.querySelector("#canvas").width, document.querySelector("#canvas").height]);
    assert.deepEqual(screen, [720, 1280]);
    // Still drawn after the change: the button is where the UI layer now places it.
    await page.waitForTimeout(200);
    const [button] = await b.pixels(page, [await onButton(page)]);
    assert.ok(b.near(button, BUTTON), `button ${button}`);
  } finally {
    await context.close();
  }
});

test("a page larger than the GL context draws gets a drawing buffer fitted to it, its shape kept", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + SIZED);
    await b.waitForFrames(page);
    const [maxWidth, maxHeight] = await page.evaluate(() => {
      const gl = document.createElement("canvas").getContext("webgl2");
      const most = gl.getParameter(gl.MAX_RENDERBUFFER_SIZE), dims = gl.getParameter(gl.MAX_VIEWPORT_DIMS);
      return [Math.min(most, dims[0]), Math.min(most, dims[1])];
    });
    // At a pixel ratio of 2 this page asks for a buffer twice as tall as the context allows.
    const css = { width: Math.round(maxHeight * 0.5625), height: maxHeight };
    await page.setViewportSize(css);
    await page.waitForFunction(() => document.querySelector("#canvas").height !== 1688, null, { timeout: 20000 });
    const [cw, ch, width, height] = await page.evaluate(() => {
      const c = document.querySelector("#canvas");
      return [c.clientWidth, c.clientHeight, c.width, c.height];
    });
    assert.ok(width <= maxWidth && height <= maxHeight, `${width} x ${height} within ${maxWidth} x ${maxHeight}`);
    assert.ok(height >= maxHeight - 1, `${height} uses the height the context allows`);
    assert.ok(Math.abs(width / height - cw / ch) < 0.01, `${width} x ${height} keeps the shape of ${cw} x ${ch}`);
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("the first finger steers: its tap on a UI button reaches the game, a second finger's does not", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + SCENE);
    await b.waitForFrames(page);
    const button = await page.evaluate(() => globalThis.lootline.elementCenter("PressMe"));
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    const clicks = async () => (await b.traceLines(page)).filter((l) => l.event === "click");
    const off = { x: 40, y: 300 }, on = { x: button.x, y: button.y };
    // The first finger lands beside the button, a second one on it: the second does not steer.
    await touch("touchStart", [{ ...off, id: 1 }]);
    await touch("touchStart", [{ ...off, id: 1 }, { ...on, id: 2 }]);
    await touch("touchEnd", []);
    await page.waitForTimeout(300);
    assert.deepEqual(await clicks(), []);
    // The first finger on the button, a second one touching and moving elsewhere: the first
    // finger's lift is the click.
    await touch("touchStart", [{ ...on, id: 3 }]);
    await touch("touchStart", [{ ...on, id: 3 }, { ...off, id: 4 }]);
    await touch("touchMove", [{ ...on, id: 3 }, { x: 60, y: 200, id: 4 }]);
    await touch("touchEnd", []);
    const click = await b.waitForTrace(page, (l) => l.event === "click");
    assert.equal(click.object, "PressMe");
    assert.ok(click.frame >= 1 && typeof click.t === "number");
    assert.equal((await clicks()).length, 1);
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("on a desktop browser the left mouse button is the finger, in a portrait column", async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + SCENE);
    await b.waitForFrames(page);
    // A wide window shows a portrait column in the middle.
    const box = await page.evaluate(() => document.querySelector("#canvas").getBoundingClientRect().toJSON());
    assert.ok(Math.abs(box.width - 700 * 9 / 16) < 1 && Math.abs(box.x - (1000 - box.width) / 2) < 1, JSON.stringify(box));
    const button = await page.evaluate(() => globalThis.lootline.elementCenter("PressMe"));
    // The right button does nothing; a left press dragged off the button and released elsewhere
    // is no click; a left click is.
    await page.mouse.click(button.x, button.y, { button: "right" });
    await page.mouse.move(button.x, button.y);
    await page.mouse.down();
    await page.mouse.move(5, 5);
    await page.mouse.up();
    await page.waitForTimeout(300);
    assert.equal((await b.traceLines(page)).filter((l) => l.event === "click").length, 0);
    await page.mouse.click(button.x, button.y);
    const click = await b.waitForTrace(page, (l) => l.event === "click");
    assert.equal(click.object, "PressMe");
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("Escape quits: the loop ends with a quit line in the trace", async () => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + SCENE);
    await b.waitForFrames(page);
    await page.keyboard.press("Escape");
    const quit = await b.waitForTrace(page, (l) => l.event === "quit");
    assert.equal(quit.requested, true);
    // No frame runs after it: the trace ends there (the spinning crate would log each second).
    await page.waitForTimeout(1200);
    const lines = await b.traceLines(page);
    assert.equal(lines[lines.length - 1].event, "quit");
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("after one visit the service worker starts the game offline", async () => {
  const context = await browser.newContext(b.PHONE);
  const { server: own, url: ownUrl } = await b.startServer();
  let stopped = false;
  try {
    const { page } = await b.openPage(context);
    await page.goto(ownUrl + SCENE);
    await b.waitForFrames(page);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      // The copy is complete once every file of the game is cached.
      for (let i = 0; i < 100; ++i) {
        const name = (await caches.keys()).find((k) => k.startsWith("lootline-"));
        if (name && (await (await caches.open(name)).keys()).length >= 10) return;
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error("the game's files were not cached");
    });
    await b.stopServer(own);
    stopped = true;
    await page.reload();
    await b.waitForFrames(page);
    const [button] = await b.pixels(page, [await onButton(page)]);
    assert.ok(b.near(button, BUTTON), `button ${button}`);
  } finally {
    await context.close();
    if (!stopped) await b.stopServer(own);
  }
});
