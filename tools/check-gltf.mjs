#!/usr/bin/env node
// Runs the glTF validator over every mesh file the game ships (assets/**/*.glb, *.gltf) and fails
// when any file has an error. Warnings are listed but pass; named files are listed in full.
//   node tools/check-gltf.mjs [FILE ...]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import validator from 'gltf-validator';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

function meshFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...meshFiles(path));
    else if (/\.(glb|gltf)$/i.test(name)) out.push(path);
  }
  return out;
}

const files = process.argv.length > 2 ? process.argv.slice(2).map((f) => resolve(f))
                                      : meshFiles(join(root, 'assets'));
let failed = 0;
let bytes = 0;
for (const file of files) {
  const data = new Uint8Array(readFileSync(file));
  bytes += data.length;
  const report = await validator.validateBytes(data, {
    uri: file,
    maxIssues: 0,
    // A .gltf names its buffers relative to itself; nothing outside its folder is read.
    externalResourceFunction: (uri) => {
      const target = resolve(dirname(file), decodeURIComponent(uri));
      if (relative(dirname(file), target).startsWith('..')) return Promise.reject(new Error(`${uri} leaves the folder`));
      return Promise.resolve(new Uint8Array(readFileSync(target)));
    },
  });
  const { numErrors, numWarnings, numInfos, messages } = report.issues;
  const name = relative(root, file);
  if (numErrors + numWarnings > 0 || process.argv.length > 2) {
    console.log(`${name}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos`);
  }
  for (const m of messages) {
    if (m.severity <= 1) console.log(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code} at ${m.pointer}: ${m.message}`);
  }
  if (numErrors > 0) failed += 1;
}
console.log(`${files.length} mesh files, ${bytes} bytes; ${failed} with errors`);
process.exit(failed > 0 ? 1 : 0);
