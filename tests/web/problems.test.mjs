// What a page that cannot play shows: a start-up fault (a round that cannot be read or played, a
// scene the game does not have) says so on the page in a player's words, with a button that plays
// the game without it, instead of "Loading…" for good; a round file over 64 MB is refused before
// the game parses it; and lootline.replay answers a round that cannot start while the running
// game goes on.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import * as b from "./browser.mjs";

let url, browser;
b.serveAndLaunch((s) => ({ url, browser } = s));

const BIG = 150 * 1024 * 1024;
// Rounds larger than the page takes, from a server of the test's own: one that says its length
// first, one that only streams (no Content-Length). Either stops when the page hangs up.
let bigServer, bigUrl;
before(async () => {
  const piece = Buffer.alloc(1 << 20, 0x20);
  bigServer = http.createServer((request, response) => {
    const headers = { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" };
    if (request.url === "/said.json") headers["Content-Length"] = BIG;
    response.writeHead(200, headers);
    let sent = 0;
    const more = () => {
      while (sent < BIG && !response.destroyed) {
        sent += piece.length;
        if (!response.write(piece)) return response.once("drain", more);
      }
      response.end();
    };
    response.on("error", () => {});
    more();
  });
  await new Promise((resolve) => bigServer.listen(0, "127.0.0.1", resolve));
  bigUrl = `http://127.0.0.1:${bigServer.address().port}/`;
});
after(async () => {
  bigServer?.closeAllConnections();
  await new Promise((resolve) => (bigServer ? bigServer.close(resolve) : resolve()));
});

const round = (fields) =>
  JSON.stringify({ level: 1, style: "Runner", seed: 1, frameTime: 1 / 120, frames: 600,
                   input: { screen: [390, 844], events: [] }, ...fields });
const withScene = (scene) => {
  const r = JSON.parse(round({}));
  delete r.style;
  return JSON.stringify({ ...r, scene });
};

const ROUND = "This round can't be played";
const START = "The game could not start";
// query: the page's address after "?"; body: what round.json holds (served by the test); then the
// heading, the player's sentence and the exact fault the page must show.
const CASES = [
  { name: "a round not on the server", query: "round=missing.json", heading: ROUND, text: /no round file at that address/, detail: /404/ },
  { name: "malformed JSON", query: "round=round.json", body: '{"level": 1,', heading: ROUND, text: /damaged/, detail: /round file/ },
  { name: "level 0", query: "round=round.json", body: round({ level: 0 }), heading: ROUND, text: /damaged/, detail: /\/level: expected the level number/ },
  { name: "an empty ?round=", query: "round=", heading: ROUND, text: /names no round file/, detail: /\?round= is empty/ },
  { name: "a round's scene that is not there", query: "round=round.json", body: withScene("nope.json"), heading: ROUND, text: /damaged/, detail: /the round's scene: nope\.json/ },
  { name: "a round's scene out of the assets", query: "round=round.json", body: withScene("../../etc/passwd"), heading: ROUND, text: /damaged/, detail: /leaves it/ },
  { name: "150 MB that says its length", query: () => "round=" + bigUrl + "said.json", heading: ROUND, text: /too large/, detail: /at most 64 MB \(it is 150 MB\)/ },
  { name: "150 MB streamed without a length", query: () => "round=" + bigUrl + "streamed.json", heading: ROUND, text: /too large/, detail: /at most 64 MB/ },
  // As the game's memory running out mid-frame would stop it.
  { name: "the game stopping inside", query: "", stop: "out of memory", heading: "The game stopped", text: /went wrong inside the game/, detail: /out of memory/ },
  { name: "a scene the game does not have", query: "scene=nope.json", heading: START, text: /names a scene the game does not have/, detail: /nope\.json/ },
];

test("a page that cannot play says why on the page, and its button plays the game without the round", async () => {
  // Without the service worker, so that the test's routes answer.
  const context = await browser.newContext({ ...b.PHONE, serviceWorkers: "block" });
  try {
    for (const c of CASES) {
      const { page, messages } = await b.openPage(context);
      if (c.body !== undefined)
        await page.route("**/round.json", (r) => r.fulfill({ status: 200, contentType: "application/json", body: c.body }));
      const query = typeof c.query === "function" ? c.query() : c.query;
      await page.goto(url + "?" + query);
      if (c.stop) {
        await b.waitForFrames(page);
        await page.evaluate((what) => { try { abort(what); } catch {} }, c.stop);
      }
      const screen = page.locator("#problem");
      await screen.waitFor({ state: "visible", timeout: 60000 });
      const said = {
        heading: await page.locator("#problemheading").innerText(),
        text: await page.locator("#problemtext").innerText(),
        detail: await page.locator("#problemdetail").innerText(),
        loading: await page.locator("#status").innerText(),
      };
      const where = `${c.name}: ${JSON.stringify(said)}`;
      assert.equal(said.heading, c.heading, where);
      assert.match(said.text, c.text, where);
      assert.match(said.detail, c.detail, where);
      assert.equal(said.loading, "", where);
      // The game was never handed the file: it did not stop, and no round ran.
      if (!c.stop) assert.ok(!messages.some((m) => m.type === "error" && /abort/.test(m.text)), where);
      assert.equal(await page.evaluate(() => globalThis.lootlineReplayDone), undefined, where);

      // A round's problem leaves the game loaded and plays it in place; any other opens the page
      // afresh; either way the address no longer names the round (or the scene).
      const reload = c.heading !== ROUND && page.waitForEvent("load");
      await page.locator("#problemplay").tap();
      await reload;
      const address = new URL(page.url());
      assert.ok(!address.searchParams.has("round") && !address.searchParams.has("scene"), `${c.name}: ${page.url()}`);
      await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 60000);
      assert.equal(await screen.isVisible(), false, where);
      const start = (await b.traceLines(page)).find((l) => l.event === "start");
      assert.equal(start.scene, "game/runner.json", where);
      await page.close();
    }
  } finally {
    await context.close();
  }
});

test("lootline.replay answers a round that cannot start, and the running game goes on", async () => {
  const context = await browser.newContext(b.PHONE);
  try {
    const { page } = await b.openPage(context);
    await page.goto(url + "?ratio=1");
    await b.waitForFrames(page);
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartShowEvent", 60000);
    const cases = [
      { name: "a scene that is not there", text: withScene("nope.json"), answer: /^the round's scene: nope\.json: expected/ },
      { name: "a scene out of the assets", text: withScene("../x.json"), answer: /leaves it/ },
      { name: "level 0", text: round({ level: 0 }), answer: /\/level/ },
      { name: "over 64 MB", text: null, answer: /^the round file: expected at most 64 MB \(it is 65 MB\)/ },
    ];
    for (const c of cases) {
      const answer = await page.evaluate((text) => globalThis.lootline.replay(text ?? " ".repeat(65 * 1024 * 1024)), c.text);
      assert.match(answer, c.answer, c.name);
    }
    // The game still runs and takes the finger (an ended one would have written its quit line).
    const cdp = await context.newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 195, y: 600, id: 1 }] });
    await b.waitForTrace(page, (l) => l.event === "MainUI" && l.invoked === "StartHideEvent", 30000);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const lines = await b.traceLines(page);
    assert.equal(lines.some((l) => l.event === "quit"), false);
    assert.equal(lines.filter((l) => l.event === "start").length, 1);
    // A good round still replays after them.
    assert.equal(await page.evaluate((text) => globalThis.lootline.replay(text, { fast: true }), round({ frames: 30 })), "");
    await page.waitForFunction(() => globalThis.lootlineReplayDone === true, null, { timeout: 60000 });
  } finally {
    await context.close();
  }
});
