// A phone on its side (844 x 390): the page asks to be turned upright instead of showing a narrow
// column, takes the touches meanwhile, and plays on once the phone is upright again. Upright
// (390 x 844), the start screen's hint lies between the gesture's finger and the thief, whose
// beanie shows whole under it.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

test("on its side the page asks to turn the phone, upright it plays", async () => {
  const context = await browser.newContext({ ...b.PHONE, viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 });
  try {
    const { page } = await b.openPage(context);
    await page.goto(url);
    await b.waitForFrames(page);
    const turn = page.locator("#turn");
    await turn.waitFor({ state: "visible" });
    assert.match(await turn.innerText(), /Turn your phone upright/);
    const box = await turn.boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height], [0, 0, 844, 390]);
    // Its own colour across the screen, with the text in the middle: no column of the game.
    for (const rgb of await b.pixels(page, [[40, 195], [804, 195], [422, 30], [300, 360]]))
      assert.ok(b.near(rgb, [0x2b, 0x30, 0x40], 6), `pixel ${rgb}`);
    const under = await b.pixels(page, Array.from({ length: 240 }, (_, i) => [300 + (i % 60) * 4, 205 + Math.floor(i / 60) * 6]));
    assert.ok(under.some((rgb) => rgb.every((v) => v > 180)), "the message is drawn");
    // A touch meanwhile does not reach the game.
    await page.touchscreen.tap(422, 195);
    await page.waitForTimeout(300);
    assert.ok(!(await b.traceLines(page)).some((l) => l.event === "StartHide"));

    await page.setViewportSize({ width: 390, height: 844 });
    await turn.waitFor({ state: "hidden" });
    const canvas = await page.locator("#canvas").boundingBox();
    assert.deepEqual([canvas.width, canvas.height], [390, 844]);
  } finally {
    await context.close();
  }
});

test("upright, the start hint leaves the thief's beanie in sight", async () => {
  const context = await browser.newContext({ ...b.PHONE, deviceScaleFactor: 3 });
  try {
    const { page } = await b.openPage(context);
    await page.goto(url + "?ratio=1");
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 20000);
    await page.waitForTimeout(300);
    const grid = (x0, y0, x1, y1, step) => {
      const at = [];
      for (let y = y0; y <= y1; y += step) for (let x = x0; x <= x1; x += step) at.push([x, y]);
      return at;
    };
    const red = (c) => c[0] > 140 && c[0] > 2 * c[1] && c[0] > 2 * c[2];
    const white = (c) => c.every((v) => v > 215);
    // The beanie, just under the band (CSS pixels 140-180 across, 638-660 down).
    const beanie = (await b.pixels(page, grid(140, 638, 180, 660, 2))).filter(red).length;
    assert.ok(beanie > 80, `beanie pixels ${beanie}`);
    // The hint's white text on its band, above the beanie.
    const text = (await b.pixels(page, grid(60, 588, 330, 610, 2))).filter(white).length;
    assert.ok(text > 40, `text pixels ${text}`);
  } finally {
    await context.close();
  }
});
