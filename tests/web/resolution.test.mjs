// A phone with a device pixel ratio of 3 (390 x 844 CSS pixels): the canvas starts at 2 pixels per
// CSS pixel, lowers the 3D picture's ratio while frames run long (down to 0.5; the canvas, where the
// screens' text and buttons are drawn, at most twice that), and a round plays at a frame
// rate of at least LOOTLINE_WEB_FPS_FLOOR (30 unless set) once the ratio has settled; the frame
// rate, the ratio and the first-frame time are printed. Steering and the UI do not change with the
// ratio, also when it changes in the middle of a drag.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

const FPS_FLOOR = Number(process.env.LOOTLINE_WEB_FPS_FLOOR || 30);
const PHONE3 = { ...b.PHONE, deviceScaleFactor: 3 };

let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

// Frames the page runs in `ms` milliseconds, counted on the page's own animation frames (the game
// runs one on each).
function frameRate(page, ms) {
  return page.evaluate(
    (span) =>
      new Promise((done) => {
        let frames = 0;
        const began = performance.now();
        const tick = (now) => {
          frames += 1;
          if (now - began < span) requestAnimationFrame(tick);
          else done((frames * 1000) / (now - began));
        };
        requestAnimationFrame(tick);
      }),
    ms,
  );
}

const nextFrames = (page, n) =>
  page.evaluate((count) => new Promise((done) => {
    let left = count;
    const tick = () => (--left <= 0 ? done() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), n);

const ratioOf = (page) =>
  page.evaluate(() => {
    const c = document.querySelector("#canvas");
    return c.width / c.getBoundingClientRect().width;
  });

async function startRound(context, query = "") {
  const { page, messages } = await b.openPage(context);
  await page.goto(url + query);
  await b.waitForFrames(page, 60000);
  await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 60000);
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  return { page, messages, touch };
}

test("at a pixel ratio of 3 the canvas starts at 2, lowers its ratio while frames run long, and the round keeps the frame rate", async () => {
  const context = await browser.newContext(PHONE3);
  try {
    const { page, messages, touch } = await startRound(context);
    const first = await page.evaluate(() => ({ ms: globalThis.lootlineFirstFrameMs, ratio: globalThis.lootlineFirstFrameRatio }));
    assert.ok(Math.abs(first.ratio - 2) < 0.01, `the first frame drew at ${first.ratio} pixels per CSS pixel`);
    // A real round: the press starts it, then the finger sways the hand from side to side.
    await touch("touchStart", 195, 600);
    let playing = true;
    const sway = (async () => {
      for (let i = 0; playing; ++i) {
        await touch("touchMove", 195 + 50 * Math.sin(i / 8), 600);
        await page.waitForTimeout(40);
      }
    })();
    let fps, ratio, canvasRatio, stats;
    try {
      await frameRate(page, 4000);  // the ratio settles
      fps = await frameRate(page, 5000);
      ratio = await page.evaluate(() => lootline.sceneRatio());
      canvasRatio = await ratioOf(page);
      stats = await page.evaluate(() => lootline.stats());
    } finally {
      playing = false;
      await sway;
      await touch("touchEnd");
    }
    console.log(`at 390 x 844 CSS pixels and a device pixel ratio of 3: first frame drawn after ${first.ms.toFixed(0)} ms ` +
                `at ${first.ratio.toFixed(2)}; after settling the 3D picture drawn at ${ratio.toFixed(2)}, the text at ` +
                `${canvasRatio.toFixed(2)}, ${fps.toFixed(1)} frames a second`);
    for (const line of stats) console.log(`  ${line}`);
    assert.ok(ratio >= 0.5 - 0.01 && ratio <= 2 + 0.01, `ratio ${ratio}`);
    const lowered = /lowered (\d+) times/.exec(stats.join("\n"));
    assert.ok(lowered, stats.join("\n"));
    // Frames that ran long at 2 pixels per CSS pixel must have lowered it.
    if (fps < 45 && ratio > 0.51) assert.ok(Number(lowered[1]) > 0 || ratio < 2, `never lowered at ${fps} frames a second`);
    assert.ok(fps >= FPS_FLOOR, `${fps.toFixed(1)} frames a second at ratio ${ratio.toFixed(2)}; the floor is ${FPS_FLOOR}`);
    assert.deepEqual(messages.filter((m) => m.type === "error" || m.type === "pageerror"), []);
  } finally {
    await context.close();
  }
});

test("a drag steers as far, and the UI sits in the same place, while the ratio changes in the middle of it", async () => {
  const context = await browser.newContext(PHONE3);
  try {
    const { page, messages, touch } = await startRound(context, "?trace-every=1");
    // The start screen's hint at two ratios: the same place on the page.
    const centres = [];
    for (const r of [2, 0.5]) {
      await page.evaluate((x) => lootline.pinRatio(x), r);
      await nextFrames(page, 3);
      assert.ok(Math.abs((await page.evaluate(() => lootline.sceneRatio())) - r) < 0.01);
      centres.push(await page.evaluate(() => lootline.elementCenter("Hint")));
    }
    assert.ok(centres[0] && centres[1], "the hint is shown");
    assert.ok(Math.abs(centres[0].x - centres[1].x) < 1 && Math.abs(centres[0].y - centres[1].y) < 1, JSON.stringify(centres));
    await touch("touchStart", 100, 600);
    await b.waitForTrace(page, (l) => l.event === "handPosition", 30000);
    const handX = async () => (await b.traceLines(page)).filter((l) => l.event === "handPosition").pop().x;
    await nextFrames(page, 3);
    const x0 = await handX();
    // 40 CSS pixels to the right in steps of 4, the ratio changing between and with the moves.
    const ratios = [2, 0.5, 1.3, 0.7, 2, 1, 0.5, 1.7, 0.8, 2];
    for (let i = 0; i < ratios.length; ++i) {
      await page.evaluate((x) => lootline.pinRatio(x), ratios[i]);
      if (i % 2) await nextFrames(page, 1);
      await touch("touchMove", 100 + 4 * (i + 1), 600);
      await nextFrames(page, 2);
    }
    await nextFrames(page, 3);
    const moved = (await handX()) - x0;
    await touch("touchEnd");
    // A drag across the whole 390-pixel screen shifts the hand by 15 units.
    const want = (40 / 390) * 15;
    console.log(`a 40 CSS pixel drag through ten ratios shifted the hand by ${moved.toFixed(3)} (at one ratio: ${want.toFixed(3)})`);
    assert.ok(Math.abs(moved - want) < 0.02, `moved ${moved}, want ${want}`);
    assert.deepEqual(messages.filter((m) => m.type === "error" || m.type === "pageerror"), []);
  } finally {
    await context.close();
  }
});

// How many device pixels a glyph's edge takes in the page's own picture, from a strip across the
// start hint's text: per row, the pixels between 20% and 80% of the way from the band's dark to
// the text's light, per crossing of the half-way level (a hard edge: 1 or less; text drawn at 2
// pixels per CSS pixel on this ratio-3 screen: about 2.3, at 1: 4.8, at 0.5: 8.6).
async function edgeWidth(page, centre) {
  const png = await page.screenshot({ clip: { x: centre.x - 110, y: centre.y - 3, width: 220, height: 6 } });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.drawImage(image, 0, 0);
    const px = g.getImageData(0, 0, image.width, image.height).data;
    let between = 0, crossings = 0;
    for (let y = 0; y < image.height; ++y) {
      const row = [];
      for (let x = 0; x < image.width; ++x) {
        const i = 4 * (y * image.width + x);
        row.push(0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2]);
      }
      const lo = Math.min(...row), hi = Math.max(...row);
      if (hi - lo < 100) continue;  // a row between the letters' lines
      const at = (f) => lo + f * (hi - lo);
      for (let x = 0; x < row.length; ++x) {
        if (row[x] > at(0.2) && row[x] < at(0.8)) ++between;
        if (x > 0 && (row[x - 1] < at(0.5)) !== (row[x] < at(0.5))) ++crossings;
      }
    }
    return crossings > 0 ? between / crossings : Infinity;
  }, png.toString("base64"));
}

test("with the 3D picture's ratio lowered, the text's edges stay sharp over the 3D picture, which is still drawn", async () => {
  const context = await browser.newContext(PHONE3);
  try {
    const { page, messages } = await startRound(context);
    const widths = {};
    for (const r of [2, 0.5]) {
      await page.evaluate((x) => lootline.pinRatio(x), r);
      await nextFrames(page, 3);
      const scene = await page.evaluate(() => lootline.sceneRatio());
      assert.ok(Math.abs(scene - r) < 0.01, `the 3D picture drew at ${scene}, pinned at ${r}`);
      widths[r] = await edgeWidth(page, await page.evaluate(() => lootline.elementCenter("Hint")));
    }
    const canvas = await ratioOf(page);
    console.log(`a glyph's edge over ${widths[2].toFixed(2)} device pixels with the 3D picture at 2, ` +
                `${widths[0.5].toFixed(2)} at 0.5 (the text then at ${canvas.toFixed(2)})`);
    // The text at twice the 3D picture's ratio: stretched 3 times, not 6 (drawn at the 3D
    // picture's ratio, its edges took 8.6 device pixels).
    assert.ok(Math.abs(canvas - 1) < 0.01, `the canvas at ${canvas} with the 3D picture at 0.5`);
    assert.ok(widths[2] <= 3, `at 2: ${widths[2]}`);
    assert.ok(widths[0.5] <= 6, `at 0.5: ${widths[0.5]}`);
    // The 3D picture under it: the lit corridor floor against the dark hall beyond it.
    const [floor, hall] = await b.pixels(page, [[195, 450], [195, 120]]);
    const lum = ([r, g, bl]) => 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    assert.ok(lum(floor) > lum(hall) + 60, `floor ${floor}, hall ${hall}`);
    assert.deepEqual(messages.filter((m) => m.type === "error" || m.type === "pageerror"), []);
  } finally {
    await context.close();
  }
});
