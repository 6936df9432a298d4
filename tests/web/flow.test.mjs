// The game-flow scene in headless Chromium: it starts at the stored level, a finger's press hides
// the start screen and its drags steer the hand inside the borders, the level index lives in
// localStorage under "LevelIndex" across reloads, and a bad stored value starts at level 1 with one
// warning on the console.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

// The flow scene by name: the page's default is the game.
const FLOW = "?scene=flow/main.json";
let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

// Loads (or reloads) the game and waits for its first round to show the start screen.
async function startGame(page, reload = false) {
  if (reload) await page.reload();
  else await page.goto(url + FLOW);
  await b.waitForFrames(page);
  await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 15000);
  const lines = await b.traceLines(page);
  return {
    level: lines.find((l) => l.event === "level"),
    text: lines.find((l) => l.event === "levelText"),
    start: lines.find((l) => l.event === "start"),
  };
}

const problems = (messages) => messages.filter((m) => ["error", "pageerror", "warning"].includes(m.type));

test("the game-flow scene starts its first round at level 1 without console problems", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    const round = await startGame(page);
    assert.equal(round.start.scene, "flow/main.json");
    assert.equal(round.level.levelIndex, 0);
    assert.equal(round.text.text, "Level: 1");
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("a press hides the start screen and drags steer the hand inside the borders", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    // The hand's position every 5 frames.
    await page.goto(url + FLOW + "&trace-every=5");
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 15000);
    assert.equal((await b.traceLines(page)).some((l) => l.event === "StartHide"), false);
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
    await touch("touchStart", 195, 600);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartHideEvent");
    // Far to the right, hold, then far to the left: the hand follows and stops at each border.
    for (let i = 1; i <= 30; ++i) {
      await touch("touchMove", 195 + i * 6, 600);
      await page.waitForTimeout(30);
    }
    await page.waitForTimeout(600);
    const right = await b.traceLines(page);
    for (let i = 1; i <= 60; ++i) {
      await touch("touchMove", 375 - i * 6, 600);
      await page.waitForTimeout(30);
    }
    await page.waitForTimeout(600);
    await touch("touchEnd");
    const lines = await b.traceLines(page);
    const borders = lines.filter((l) => l.event === "handBorders").pop();
    const xs = (ls) => ls.filter((l) => l.event === "handPosition").map((l) => l.x);
    const eps = 1e-3;
    assert.ok(Math.max(...xs(right)) >= borders.right - 0.05, `rightmost ${Math.max(...xs(right))}, border ${borders.right}`);
    assert.ok(Math.min(...xs(lines)) <= borders.left + 0.05, `leftmost ${Math.min(...xs(lines))}, border ${borders.left}`);
    for (const x of xs(lines)) assert.ok(x >= borders.left - eps && x <= borders.right + eps, `hand at x ${x}`);
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("a finger steering down level 1's lanes wins it; the game stores the next level and a reload starts there", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url + FLOW + "&trace-every=1");
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 15000);
    assert.equal(await page.evaluate(() => localStorage.getItem("LevelIndex")), null);
    const outcome = await b.playLevel1ByTouch(context, page, b.FLOW_LEVEL1_LANES);
    assert.equal(outcome, "EndRound");
    const stored = (await b.traceLines(page)).find((l) => l.event === "store");
    assert.deepEqual([stored.key, stored.value], ["LevelIndex", 1]);
    assert.equal(await page.evaluate(() => localStorage.getItem("LevelIndex")), "1");
    assert.deepEqual(problems(messages), []);
    const next = await startGame(page, true);
    assert.equal(next.level.levelIndex, 1);
    assert.equal(next.text.text, "Level: 2");
  } finally {
    await context.close();
  }
});

test("the level index in localStorage is read at start and kept across reloads", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await startGame(page);
    await page.evaluate(() => localStorage.setItem("LevelIndex", "1"));
    for (let i = 0; i < 2; ++i) {
      const round = await startGame(page, true);
      assert.equal(round.level.levelIndex, 1);
      assert.equal(round.text.text, "Level: 2");
      assert.equal(await page.evaluate(() => localStorage.getItem("LevelIndex")), "1");
    }
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});

test("a bad stored level index starts at level 1 with one warning", async () => {
  for (const bad of ["garbage", "1.5", "99999999999", ""]) {
    const context = await browser.newContext(b.PHONE);
    try {
      const { page, messages } = await b.openPage(context);
      await startGame(page);
      await page.evaluate((v) => localStorage.setItem("LevelIndex", v), bad);
      messages.length = 0;
      const round = await startGame(page, true);
      assert.equal(round.level.levelIndex, 0, `stored ${JSON.stringify(bad)}`);
      const warnings = messages.filter((m) => m.type === "warning");
      assert.equal(warnings.length, 1, `stored ${JSON.stringify(bad)}: ${JSON.stringify(messages)}`);
      assert.match(warnings[0].text, /LevelIndex.*localStorage.*default/);
      assert.deepEqual(messages.filter((m) => m.type === "error" || m.type === "pageerror"), []);
    } finally {
      await context.close();
    }
  }
});
