// How the game feels on a phone's page: Web Audio waits for the player's first tap (the browser's
// default autoplay policy: no flags) and runs after it; a refused move (or a jewel) buzzes through
// navigator.vibrate unless the vibration setting is off; the settings screen's buttons answer
// touches and keep what they set in localStorage.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import * as b from "./browser.mjs";

let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

// Every AudioContext the page makes, and every navigator.vibrate call, recorded by the page.
async function recordingContext() {
  const context = await browser.newContext(b.PHONE);
  await context.addInitScript(() => {
    globalThis.audioContexts = [];
    globalThis.vibrations = [];
    const Base = window.AudioContext;
    if (Base)
      window.AudioContext = class extends Base {
        constructor(...args) {
          super(...args);
          globalThis.audioContexts.push(this);
        }
      };
    navigator.vibrate = (pattern) => {
      globalThis.vibrations.push(pattern);
      return true;
    };
  });
  return context;
}

async function startShown(page, query = "") {
  await page.goto(url + query);
  await b.waitForFrames(page);
  await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 20000);
}

const problems = (messages) => messages.filter((m) => ["error", "pageerror"].includes(m.type));

// Playwright's page.evaluate runs as a user gesture, which would let audio start: this test reads
// the page only through its console (the trace's lines and the recorder's) until the tap.
test("the game's audio context is suspended until the first tap and runs after it", async () => {
  const context = await recordingContext();
  await context.addInitScript(() => {
    const Base = window.AudioContext;
    window.AudioContext = class extends Base {
      constructor(...args) {
        super(...args);
        console.log("audio context " + this.state);
        this.addEventListener("statechange", () => console.log("audio context " + this.state));
      }
    };
  });
  try {
    const page = await context.newPage();
    const seen = [];
    const errors = [];
    page.on("console", (m) => seen.push(m.text()));
    page.on("pageerror", (e) => errors.push(String(e)));
    const waitFor = async (text, timeout) => {
      for (const end = Date.now() + timeout; !seen.some((s) => s.includes(text)); ) {
        if (Date.now() > end) throw new Error(text + " not seen; console: " + JSON.stringify(seen.slice(-10)));
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    await page.goto(url);
    await waitFor('"invoked":"StartShowEvent"', 60000);
    const states = () => seen.filter((s) => s.startsWith("audio context "));
    assert.deepEqual(states(), ["audio context suspended"]);
    await page.touchscreen.tap(195, 600);
    await waitFor("audio context running", 5000);
    assert.deepEqual(states(), ["audio context suspended", "audio context running"]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// Holds a finger down from the start: the hand runs into level 1's first obstacle row (a refused
// move) or, on a page so slow that it steps past the row, on to a jewel or the safe's. Answers
// the trace line felt first.
const FELT = ["handBump", "jewelCollected", "handArrested"];
async function holdUntilFelt(page, context) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 195, y: 600, id: 1 }] });
  const felt = await b.waitForTrace(page, (l) => FELT.includes(l.event), 120000);
  await page.waitForTimeout(300);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  return felt;
}

// Each in a fresh page: with vibration on, and with it stored off before the page loads.
for (const vibration of [null, "0"]) {
  test(`what the hand feels ${vibration ? "does not buzz with vibration off" : "buzzes the phone"}`, async () => {
    const context = await recordingContext();
    if (vibration) await context.addInitScript((v) => localStorage.setItem("Vibration", v), vibration);
    try {
      const { page, messages } = await b.openPage(context);
      await startShown(page);
      const felt = await holdUntilFelt(page, context);
      const buzzed = await page.evaluate(() => globalThis.vibrations);
      const told = (await b.traceLines(page)).filter((l) => l.event === "vibrate");
      if (vibration) {
        assert.deepEqual(buzzed, []);
        assert.deepEqual(told, []);
      } else {
        assert.ok(told.some((l) => l.cause === felt.event), JSON.stringify(told));
        assert.deepEqual(buzzed, told.map((l) => l.milliseconds));
      }
      assert.deepEqual(problems(messages), []);
    } finally {
      await context.close();
    }
  });
}

test("the settings screen's buttons answer touches and what they set is kept in localStorage", async () => {
  const context = await recordingContext();
  try {
    const { page, messages } = await b.openPage(context);
    await startShown(page);
    const tap = async (name) => {
      const at = await page.evaluate((n) => globalThis.lootline.elementCenter(n), name);
      assert.ok(at, name + " is not on the screen");
      await page.touchscreen.tap(at.x, at.y);
      await page.waitForTimeout(150);
    };
    await tap("SettingsButton");
    await tap("VibrationButton");
    await tap("StandartButton");
    if (process.env.LOOTLINE_SHOTS) fs.writeFileSync(process.env.LOOTLINE_SHOTS + "/settings-phone.png", await page.screenshot());
    await tap("DoneButton");
    await b.waitForTrace(page, (l) => l.event === "roundReplaced");
    assert.equal(await page.evaluate(() => localStorage.getItem("Vibration")), "0");
    assert.equal(await page.evaluate(() => localStorage.getItem("SteeringStyle")), "0");
    const style = await b.waitForTrace(page, (l) => l.event === "steeringStyle");
    assert.equal(style.style, "Standart");
    assert.deepEqual(problems(messages), []);
  } finally {
    await context.close();
  }
});
