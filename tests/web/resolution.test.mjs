// A phone with a device pixel ratio of 3: the canvas draws at most at 2 pixels per CSS pixel and
// keeps that ratio through play. The frame rate is printed (software WebGL here), not asserted.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

let server, url, browser;
before(async () => {
  ({ server, url } = await b.startServer());
  browser = await b.launch();
});
after(async () => {
  await browser?.close();
  if (server) await b.stopServer(server);
});

// Frames the page runs in `ms` milliseconds, counted on the page's own animation frames.
async function frameRate(page, ms) {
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

test("at a pixel ratio of 3 the canvas draws at 2 pixels per CSS pixel", async () => {
  const context = await browser.newContext({ ...b.PHONE, deviceScaleFactor: 3 });
  try {
    const { page } = await b.openPage(context);
    await page.goto(url);
    await b.waitForFrames(page);
    const ratio = () =>
      page.evaluate(() => {
        const c = document.querySelector("#canvas");
        return c.width / c.getBoundingClientRect().width;
      });
    const first = await ratio();
    assert.ok(Math.abs(first - 2) < 0.01, `the canvas draws at ${first} pixels per CSS pixel`);
    await frameRate(page, 3000);  // the controller settles
    const fps = await frameRate(page, 3000);
    const settled = await ratio();
    console.log(`at a device pixel ratio of 3: drawn at ${first.toFixed(2)}, after 6 s at ${settled.toFixed(2)}; ${fps.toFixed(1)} frames a second`);
    assert.ok(Math.abs(settled - 2) < 0.01, `ratio ${settled}`);
  } finally {
    await context.close();
  }
});
