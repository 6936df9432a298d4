// Prints the gzipped size of every file of the web game's folder and the total, against the
// goal of 1.5 MB for the whole page (every level, model, sound and the music): `node size.mjs FOLDER`. Exits 1 when over the goal.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const GOAL = 1.5 * 1024 * 1024;
const folder = process.argv[2];
if (!folder) {
  console.error("usage: node size.mjs FOLDER");
  process.exit(2);
}
function filesBelow(dir) {
  const out = [];
  for (const name of fs.readdirSync(dir).sort()) {
    const file = path.join(dir, name);
    if (fs.statSync(file).isDirectory()) out.push(...filesBelow(file));
    else out.push(file);
  }
  return out;
}

let total = 0;
for (const file of filesBelow(folder)) {
  const name = path.relative(folder, file);
  const raw = fs.readFileSync(file);
  const packed = zlib.gzipSync(raw, { level: 9 }).length;
  total += packed;
  console.log(`${name.padEnd(34)} ${String(raw.length).padStart(9)} bytes  ${String(packed).padStart(9)} gzipped`);
}
const kb = (n) => (n / 1024).toFixed(0) + " KB";
console.log(`total gzipped: ${kb(total)} (goal ${kb(GOAL)}): ${total <= GOAL ? "within the goal" : "OVER the goal"}`);
process.exit(total <= GOAL ? 0 : 1);
