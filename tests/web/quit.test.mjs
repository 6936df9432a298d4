// A quit in the browser: the tab cannot close, so the page says the game has stopped (no frozen
// last frame), and a tap there starts the game again at the level the store holds.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

// The browser's notice that the audio waits for a first gesture is not one: the page resumes it on
// the first tap (feel.test.mjs checks that).
const audioWaits = (m) => m.type === "warning" && /AudioContext was not allowed to start/.test(m.text);
const problems = (messages) => messages.filter((m) => ["error", "pageerror", "warning"].includes(m.type) && !audioWaits(m));

test("Escape shows the stopped screen and a tap there starts again at the stored level", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url);
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 15000);
    // Progress made meanwhile (as a win stores it): the next start must read it.
    await page.evaluate(() => localStorage.setItem("LevelIndex", "1"));
    await page.keyboard.press("Escape");
    await b.waitForTrace(page, (l) => l.event === "quit");
    const screen = page.locator("#stopped");
    await screen.waitFor({ state: "visible" });
    assert.match(await screen.innerText(), /stopped[\s\S]*Tap to play again/);
    // What shows is the screen's own colour across the page, not the game's last frame.
    for (const rgb of await b.pixels(page, [[195, 200], [195, 700], [30, 422]]))
      assert.ok(b.near(rgb, [0x2b, 0x30, 0x40], 6), `pixel ${rgb}`);
    // Nothing runs while it shows.
    const quitAt = (await b.traceLines(page)).length;
    await page.waitForTimeout(500);
    assert.equal((await b.traceLines(page)).length, quitAt);

    const box = await screen.boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    const again = async () => (await b.traceLines(page)).slice(quitAt);
    const end = Date.now() + 15000;
    while (!(await again()).some((l) => l.event === "MainUI" && l.invoked === "StartShowEvent")) {
      if (Date.now() > end) throw new Error("no second start screen: " + JSON.stringify((await again()).slice(-10)));
      await page.waitForTimeout(50);
    }
    const lines = await again();
    assert.equal(lines[0].event, "start");
    assert.equal(lines.find((l) => l.event === "level").levelIndex, 1);
    assert.equal(lines.find((l) => l.event === "levelText").text, "Level: 2");
    assert.equal(await screen.count(), 0);
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});
