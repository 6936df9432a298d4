// The ways to play in the phone-sized page: endless, the daily level and a level code each start
// their generated level; a code that cannot be played is said on the start screen while the
// campaign plays; and the next generated level is proven in slices between frames while the
// finish of the round before plays, so that "Next level" never waits for it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as b from "./browser.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const desktop = [process.env.LOOTLINE_DESKTOP, "build/play/app/lootline", "build/debug/app/lootline"]
  .filter(Boolean).map((p) => path.resolve(root, p)).find((p) => fs.existsSync(p));
// The phone the game is made for: 390 x 844 CSS pixels at three device pixels each.
const PHONE3 = { ...b.PHONE, deviceScaleFactor: 3 };

let url, browser, dir;
b.serveAndLaunch((s) => ({ url, browser } = s));
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "lootline-modes-"));
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const problems = (messages) => messages.filter((m) => ["error", "pageerror"].includes(m.type));

// The page at `query`, until its start screen shows: the first level line and the level text.
async function start(context, query) {
  const { page, messages } = await b.openPage(context);
  await page.goto(url + query);
  await b.waitForFrames(page, 60000);
  await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 30000);
  const lines = await b.traceLines(page);
  return { page, messages, lines, level: lines.find((l) => l.event === "level"), text: lines.find((l) => l.event === "levelText") };
}

test("endless, the daily level and a level code each start their level in the page", async () => {
  const context = await browser.newContext(PHONE3);
  try {
    const endless = await start(context, "?mode=endless");
    assert.equal(endless.level.mode, "endless");
    assert.equal(endless.level.levelIndex, 0);
    assert.equal(endless.text.text, "Endless: 1");
    assert.match(endless.level.code, /^[2-9A-HJ-NP-Z]{11}$/);
    assert.deepEqual(problems(endless.messages), []);
    // ?mode= is for the visit: nothing of it is stored.
    assert.equal(await endless.page.evaluate(() => localStorage.length), 0);

    const daily = await start(context, "?mode=daily&date=2027-01-04");
    assert.equal(daily.level.mode, "daily");
    assert.equal(daily.text.text, "Daily: Jan 4");
    assert.notEqual(daily.level.code, endless.level.code);

    // The code of the endless level plays that level, seed and step.
    const coded = await start(context, "?code=" + endless.level.code.toLowerCase());
    assert.equal(coded.level.mode, "code");
    assert.equal(coded.level.template, endless.level.template);
    assert.equal(coded.level.code, endless.level.code);
    assert.equal(coded.text.text, "Shared level");
    assert.deepEqual(problems(coded.messages), []);
  } finally {
    await context.close();
  }
});

test("a code that cannot be played is said on the start screen, and the campaign plays", async () => {
  const context = await browser.newContext(PHONE3);
  try {
    for (const bad of ["ABC", "ABCDEFGH1JK"]) {
      const round = await start(context, "?code=" + bad);
      const refused = round.lines.find((l) => l.event === "levelCodeRefused");
      assert.ok(refused, "the refusal is traced");
      assert.match(refused.text, new RegExp("^level code '" + bad + "': expected "));
      assert.equal(round.level.mode, undefined, "the campaign's level, not another generated one");
      assert.equal(round.text.text, "Level: 1");
      assert.deepEqual(problems(round.messages), []);
    }
  } finally {
    await context.close();
  }
});

// A generated round the desktop's bot won, replayed in the page at its own pace: the next level's
// proof starts at the win and runs a slice a frame; the worst slice is printed.
test("the next level is proven in slices between frames while the finish plays, before Next level is pressed", { skip: !desktop && "no desktop build" }, async () => {
  const roundFile = path.join(dir, "endless.json");
  const store = path.join(dir, "store.json");
  fs.writeFileSync(store, JSON.stringify({ EndlessIndex: 30 }));
  execFileSync(desktop, ["--headless", "--assets", path.join(root, "assets"), "--bot", "win", "--mode", "endless", "--store", store,
    "--record", roundFile], { stdio: "ignore" });
  // Played until a second after the finish screen shows (the bot's run stops at its win).
  const round = JSON.parse(fs.readFileSync(roundFile, "utf8"));
  assert.equal(round.mode, "endless");
  delete round.frames;
  const text = JSON.stringify(round);
  const context = await browser.newContext({ ...PHONE3, serviceWorkers: "block" });
  try {
    const { page, messages } = await b.openPage(context);
    await page.route("**/endless.json", (r) => r.fulfill({ status: 200, contentType: "application/json", body: text }));
    await page.goto(url + "?round=endless.json");
    await page.waitForFunction(() => globalThis.lootlineReplayDone === true, null, { timeout: 180000 });
    const slices = await page.evaluate(() => globalThis.lootline.proofSlices());
    console.log(`proof of the next level: ${slices.count} slices, the worst ${slices.worstMs.toFixed(2)} ms; each: ${slices.ms.map((m) => m.toFixed(1)).join(" ")}`);
    assert.ok(slices.count > 0, "the next level's proof ran in slices");
    // Done during the finish: "Next level" would take it at once. The first level alone was
    // proven whole, before it showed.
    assert.ok(slices.nextReady, "the next level is proven by the end of the finish");
    assert.equal(slices.atNeed, 1);
    // The slices' length is a figure to read here (the goal is 4 ms), not a pass mark: timings on
    // a shared machine's software-drawn browser say little about a phone.
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});
