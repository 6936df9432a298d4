// A picture of the web game in a phone-sized headless Chromium:
//   node app/web/screenshot.mjs OUT.png [SCENE] [SECONDS]
// SCENE is relative to the assets (default: the game's own); the picture is taken SECONDS after
// the first frame (default 2).
import { launch, PHONE, startServer, stopServer, waitForFrames } from "../../tests/web/browser.mjs";

const [out, scene, seconds = "2"] = process.argv.slice(2);
if (!out) {
  console.error("usage: node app/web/screenshot.mjs OUT.png [SCENE] [SECONDS]");
  process.exit(2);
}
const { server, url } = await startServer();
const browser = await launch();
try {
  const page = await (await browser.newContext(PHONE)).newPage();
  await page.goto(url + (scene ? "?scene=" + encodeURIComponent(scene) : ""));
  await waitForFrames(page);
  await page.waitForTimeout(Number(seconds) * 1000);
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  await stopServer(server);
}
