// Figures of the web edition in headless Chromium on localhost: page load
// to the first picture (cold, and from the offline copy with the server
// gone), pointer event to changed canvas (measured in the
// page), and the gzip-compressed size of what the page downloads. A
// measurement, not a test. Usage: node bench/web.mjs [WEB_DIST_DIR] [RUNS]
// (tools/bench_web.sh builds and runs it).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { EditorPage, launchBrowser, startServer } from '../tests/web/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build-web/dist'));
const runs = Number(process.argv[3] || 8);

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const row = (name, values, unit, budget) => {
  const median = quantile(values, 0.5);
  const worst = Math.max(...values);
  console.log(`${name.padEnd(42)} median ${median.toFixed(2).padStart(8)} ${unit}` +
    `   max ${worst.toFixed(2).padStart(8)} ${unit}   budget < ${budget} ${unit}   (${values.length} samples)`);
};

const server = await startServer(webDir);
const { browser, close } = await launchBrowser();
try {
  // Load to first picture: each run in a fresh context, so nothing is cached.
  const loads = [];
  for (let i = 0; i < runs; ++i) {
    const editor = await EditorPage.open(browser, server.url);
    loads.push(await editor.page.evaluate(() =>
      performance.getEntriesByName('brixo-first-picture')[0].startTime));
    await editor.close();
  }
  row('page load to first picture, cold', loads, 'ms', 500);

  // The same from the offline copy: one visit, then reloads with the
  // server gone, answered by the service worker.
  {
    const offline = await startServer(webDir);
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const editor = await EditorPage.openIn(context, offline.url);
    await editor.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    await offline.stop();
    const cached = [];
    for (let i = 0; i < runs; ++i) {
      await editor.reload();
      cached.push(await editor.page.evaluate(() =>
        performance.getEntriesByName('brixo-first-picture')[0].startTime));
    }
    await context.close();
    row('page load to first picture, offline copy', cached, 'ms', 500);
  }

  // Pointer event to changed canvas: swatch picks (the panel redraws) and
  // painted cells, each a press and a release.
  const editor = await EditorPage.open(browser, server.url);
  // The module's optimised code is compiled in the background after start-up.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const targets = [];
  for (let i = 0; i < 40; ++i) {
    targets.push([475 + 7 * (i % 4), 18 + 7 * (i % 60)], [5 + 8 * (i % 40), 5 + 8 * (i % 45)]);
  }
  for (const [x, y] of targets) {
    const p = await editor.clientPoint(x, y);
    await editor.page.mouse.move(p.x, p.y);
    await editor.idle();
    await editor.page.mouse.down();
    await editor.idle();
    await editor.page.mouse.up();
    await editor.idle();
  }
  const figures = await editor.page.evaluate(() => ['brixo-input-to-picture', 'brixo-handler-to-picture']
    .map((name) => performance.getEntriesByName(name).map((e) => e.duration)));
  await editor.close();
  row('pointer event to changed canvas', figures[0], 'ms', 4);
  // The part after the browser has delivered the event to the page.
  row('  of which from the page\'s handler on', figures[1], 'ms', 4);
} finally {
  await close();
  server.stop();
}

let total = 0;
for (const name of ['brixo.wasm', 'brixo.js']) {
  const bytes = fs.readFileSync(path.join(webDir, name));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${name.padEnd(42)} ${String(bytes.length).padStart(8)} bytes, gzip -9 ${String(gz).padStart(7)} bytes`);
}
const pageGz = ['index.html', 'page.js', 'page.css', 'folder.js', 'layout.js', 'sw.js'].reduce((sum, name) =>
  sum + zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), { level: 9 }).length, 0);
console.log(`${'.wasm + .js gzipped'.padEnd(42)} ${(total / 1024).toFixed(1)} kB   budget < 400 kB` +
  `   (with the page's own html, js and css: ${((total + pageGz) / 1024).toFixed(1)} kB)`);
