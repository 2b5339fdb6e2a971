// The longest time the web edition holds the browser's main thread without
// yielding, over the cases of input that the editor's current wait does not
// read (tests/web/freeze.mjs) and over a hand in each of its waits
// (tests/web/hands.mjs, but for the rows that need a frame file of the
// native editor): each case on a fresh page, its renderer's main-thread
// tasks taken from a Chromium trace. A measurement, not a test.
// Usage: node bench/web_holds.mjs [WEB_DIST_DIR] (tools/bench_web.sh runs it).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { EditorPage, launchBrowser, startServer } from '../tests/web/browser.mjs';
import { freezeCases, playFreezeCase } from '../tests/web/freeze.mjs';
import { handRowFiles, handRows } from '../tests/web/hands.mjs';
import { parseScript } from '../tests/web/script.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build-web/dist'));
const BUDGET_MS = 50;

// The longest task, in ms, on a renderer's main thread in a trace.
function longestTask(trace) {
  const mainThreads = new Set(trace.traceEvents
    .filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  let longest = 0;
  for (const e of trace.traceEvents) {
    if (e.name === 'RunTask' && e.dur && mainThreads.has(`${e.pid}:${e.tid}`)) {
      longest = Math.max(longest, e.dur / 1000);
    }
  }
  return longest;
}

const demoPack = fs.readFileSync(path.join(root, 'demo/1.PAC'));
const colours = Buffer.from(Array.from({ length: 768 }, (_, i) => (i * 17) % 64));

// Plays each case on a fresh page holding its files, after its setup;
// prints each hold and the longest.
async function table(title, cases) {
  let worst = 0;
  for (const c of cases) {
    const editor = await EditorPage.open(browser, server.url);
    if (c.files) {
      await editor.addFiles(c.files);
      await editor.reload();
    }
    if (c.setup) await editor.play(parseScript(c.setup));
    await browser.startTracing(editor.page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline'] });
    await playFreezeCase(editor, c.web, { pictures: false });
    const held = longestTask(JSON.parse((await browser.stopTracing()).toString()));
    await editor.close();
    worst = Math.max(worst, held);
    console.log(`  ${c.name.slice(0, 60).padEnd(60)} ${held.toFixed(2).padStart(7)} ms`);
  }
  console.log(`${`longest main-thread hold, ${title}`.padEnd(62)}` +
    `${worst.toFixed(2).padStart(7)} ms   budget <= ${BUDGET_MS} ms   (${cases.length} cases)`);
}

const server = await startServer(webDir);
const { browser, close } = await launchBrowser();
try {
  await table('input the editor does not read', freezeCases);
  await table('a hand in each wait', handRows.filter((row) => !row.frame)
    .map((row) => ({ ...row, files: handRowFiles(row, { demoPack, colours }) })));
} finally {
  await close();
  server.stop();
}
