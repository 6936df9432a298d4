// Sound on the web page: the game opens emscripten's OpenAL (Web Audio) at start, and a round's
// sounds are told in the trace as on the desktop.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as b from "./browser.mjs";

let url, browser;
// Whether Web Audio may start before the first touch depends on the browser's own record of the
// page (its autoplay policy), not on the game: the test lets it start, so that what it checks is
// the game's output and clips, the same on every run.
b.serveAndLaunch((s) => ({ url, browser } = s), ["--autoplay-policy=no-user-gesture-required"]);

test("the game opens its sound output and loads every clip it plays without a problem", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page, messages } = await b.openPage(context);
    await page.goto(url);
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 15000);
    // What the device says of itself goes to the console only (a round's trace is the same on
    // every device).
    const audio = messages.filter((m) => m.type === "log" && m.text.startsWith("audio: "));
    assert.equal(audio.length, 1, JSON.stringify(audio));
    assert.notEqual(audio[0].text, "audio: no output device, so the game runs silent");
    assert.deepEqual(messages.filter((m) => ["error", "pageerror", "warning"].includes(m.type)), []);
  } finally {
    await context.close();
  }
});
