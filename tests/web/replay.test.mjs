// One round file, two platforms, one trace: a round the desktop's bot played replays in the page to
// the same trace, line for line as text; a round a finger plays on the page, saved as a round file,
// replays on the desktop to the trace the page wrote. The desktop program is LOOTLINE_DESKTOP, else
// the play or debug preset's build; without one these tests are skipped.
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

let url, browser, dir;
b.serveAndLaunch((s) => ({ url, browser } = s));
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "lootline-replay-"));
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

function runDesktop(args) {
  execFileSync(desktop, ["--headless", "--assets", path.join(root, "assets"), ...args], { stdio: "ignore" });
}
const fileLines = (p) => fs.readFileSync(p, "utf8").split("\n").filter((l) => l);

// The first line where two traces part, said with its neighbour before, or null.
function firstDifference(want, got) {
  const n = Math.max(want.length, got.length);
  for (let i = 0; i < n; ++i)
    if (want[i] !== got[i])
      return `line ${i + 1}:\n  desktop ${want[i]}\n  web     ${got[i]}\n  (before: ${want[i - 1]})`;
  return null;
}

// The desktop's replay of a round file, traced every frame, against the page's replay of the same
// file: the same lines, and the bot's round won.
async function replaysAsOnTheDesktop(round, traceName) {
  const desktopTrace = path.join(dir, traceName);
  runDesktop(["--replay", round, "--trace", desktopTrace, "--trace-every", "1"]);
  const want = fileLines(desktopTrace);

  const context = await browser.newContext({ ...b.PHONE, serviceWorkers: "block" });
  try {
    const { page } = await b.openPage(context);
    const text = fs.readFileSync(round, "utf8");
    const served = path.basename(round);
    // Served by the test (the page's service worker, which would fetch past the route, is off).
    await page.route("**/" + served, (r) => r.fulfill({ status: 200, contentType: "application/json", body: text }));
    await page.goto(url + "?round=" + served + "&fast=1&trace-every=1");
    await page.waitForFunction(() => globalThis.lootlineReplayDone === true, null, { timeout: 120000 });
    const got = await page.evaluate(() => globalThis.lootlineTrace);
    assert.ok(want.some((l) => l.includes('"event":"EndRound"')), "the bot's round is won");
    assert.equal(firstDifference(want, got), null);
  } finally {
    await context.close();
  }
}

test("a round file from the desktop replays in the page to the same trace", { skip: !desktop && "no desktop build" }, async () => {
  const round = path.join(dir, "bot.json");
  runDesktop(["--bot", "win", "--style", "Runner", "--level", "1", "--store", path.join(dir, "s.json"), "--record", round]);
  await replaysAsOnTheDesktop(round, "desktop.jsonl");
});


test("a generated round from the desktop, named by its level code, replays in the page to the same trace", { skip: !desktop && "no desktop build" }, async () => {
  const round = path.join(dir, "code.json");
  fs.writeFileSync(path.join(dir, "e.json"), JSON.stringify({ EndlessIndex: 9 }));
  runDesktop(["--bot", "win", "--style", "Standart", "--mode", "endless", "--store", path.join(dir, "e.json"), "--record", round]);
  assert.match(JSON.parse(fs.readFileSync(round, "utf8")).code, /^[2-9A-HJ-NP-Z]{11}$/);
  await replaysAsOnTheDesktop(round, "code-desktop.jsonl");
});

test("a round played on the page, saved, replays on the desktop to the page's trace", { skip: !desktop && "no desktop build" }, async () => {
  const context = await browser.newContext({ ...b.PHONE, serviceWorkers: "block" });
  try {
    const { page } = await b.openPage(context);
    // At a pinned drawing ratio: a ratio that follows the frame times would change the screen's
    // pixels, and with them the camera's aspect, as the machine's load goes.
    await page.goto(url + "?style=Runner&trace-every=1&ratio=2");
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 60000);
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
    await touch("touchStart", 195, 600);
    for (let i = 1; i <= 20; ++i) {
      await touch("touchMove", 195 + (i % 10) * 8, 600);
      await page.waitForTimeout(40);
    }
    await touch("touchEnd");
    await page.waitForTimeout(300);
    // The round file and the trace so far, at one moment of the page.
    const { text, got } = await page.evaluate(() => ({ text: globalThis.lootline.saveRound(), got: [...globalThis.lootlineTrace] }));
    const saved = JSON.parse(text);
    assert.equal(saved.style, "Runner");
    assert.ok(saved.input.events.length > 10, text.slice(0, 400));
    const round = path.join(dir, "page.json");
    fs.writeFileSync(round, text);
    const desktopTrace = path.join(dir, "page-desktop.jsonl");
    runDesktop(["--replay", round, "--trace", desktopTrace, "--trace-every", "1"]);
    const want = fileLines(desktopTrace);
    // The desktop's replay ends there: what follows is its end of the run (the quit, the scene's
    // end), on the last frame.
    assert.equal(firstDifference(want.slice(0, got.length), got), null);
    const rest = want.slice(got.length).map((l) => JSON.parse(l));
    assert.ok(rest.some((l) => l.event === "quit"));
    for (const l of rest) assert.equal(l.frame, saved.frames, JSON.stringify(l));
  } finally {
    await context.close();
  }
});
