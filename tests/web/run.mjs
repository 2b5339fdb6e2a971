// The web edition in a real headless Chromium, against the native editor:
// scripts sent as pointer and key events give the native headless shots
// pixel for pixel and the native files byte for byte; the folder survives a
// reload; input the editor does not read leaves the page answering; an idle
// tab costs no CPU; a damaged pack gives the editor's message and the page
// runs on; Quit ends the editor and the page offers a restart. The page's
// own checks are in page.mjs, a hand in each of the editor's waits in
// hands.mjs and the server's in serve.mjs.
// Usage: node run.mjs [NATIVE_BRIXO] [WEB_DIST_DIR]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { EditorPage, comparePictures, launchBrowser, startServer } from './browser.mjs';
import { freezeCases, playFreezeCase } from './freeze.mjs';
import { handChecks } from './hands.mjs';
import { readIndexedPng } from './png.mjs';
import { recoveryChecks } from './recovery.mjs';
import { pageChecks } from './page.mjs';
import { parseScript } from './script.mjs';
import { serveChecks } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const nativeBrixo = path.resolve(process.argv[2] || path.join(root, 'build/brixo'));
const webDir = path.resolve(process.argv[3] || path.join(root, 'build-web/dist'));

const demoPack = fs.readFileSync(path.join(root, 'demo/1.PAC'));
// A palette file: a ramp of levels that differs from every built-in one.
const colours = Buffer.from(Array.from({ length: 768 }, (_, i) => (i * 7) % 64));
const readScript = (relative) => fs.readFileSync(path.join(root, relative), 'utf8');

// Runs the native editor on `script` in a folder holding `files`; returns the
// folder's files after the run and the shots it wrote.
function runNative(files, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brixo-web-native-'));
  try {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
    fs.writeFileSync(path.join(dir, 'run.script'), script);
    execFileSync(nativeBrixo, ['--headless', '--script', 'run.script', '--machine', 'disk=10000000000'],
      { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, HOME: dir } });
    const shotNames = parseScript(script).filter((e) => e.kind === 'shot').map((e) => e.path);
    const shots = {};
    const out = {};
    for (const name of fs.readdirSync(dir)) {
      const bytes = fs.readFileSync(path.join(dir, name));
      if (shotNames.includes(name)) shots[name] = readIndexedPng(bytes);
      else if (name !== 'run.script') out[name] = bytes;
    }
    return { files: out, shots };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A page whose folder holds `files` at start-up: picked, then the page reloaded.
async function pageWithFiles(browser, url, files) {
  const editor = await EditorPage.open(browser, url);
  if (Object.keys(files).length) {
    await editor.addFiles(files);
    await editor.reload();
  }
  return editor;
}

function expectPictures(webShots, nativeShots) {
  for (const [name, expected] of Object.entries(nativeShots)) {
    if (!webShots[name]) throw new Error(`${name}: no canvas captured`);
    const difference = comparePictures(webShots[name], expected);
    if (difference) throw new Error(`${name}: ${difference}`);
  }
}

// Every file the native run left is in the page's folder, byte for byte.
async function expectFiles(editor, nativeFiles) {
  const names = await editor.fileNames();
  for (const [name, bytes] of Object.entries(nativeFiles)) {
    if (!names.includes(name)) throw new Error(`${name} is not in the page's folder (${names.join(', ')})`);
    const downloaded = await editor.download(name);
    if (!downloaded.equals(bytes)) {
      throw new Error(`${name}: the download (${downloaded.length} bytes) differs from the native file (${bytes.length} bytes)`);
    }
  }
}

// Animate plays slots 1 to 4 once: AnimEnd from 32 down to 4, Loop from 3 to 1.
const shortAnimation = [...Array(28).fill('rclick 619 246'), 'rclick 547 276', 'rclick 547 276'].join('\n');

// Scripts of the test suite, each ending with a shot of the screen.
const scriptCases = [
  { name: 'paint a cell', files: {}, script: 'click 490 20\npress 41 41 left\nrelease\n' },
  { name: 'save over the pack opened from disk', files: { '1.PAC': demoPack },
    script: readScript('tests/reliability/save.script'), reload: true },
  { name: 'editing session', files: { '1.PAC': demoPack, 'COLOURS.PAL': colours },
    script: readScript('tests/reliability/session.script') },
  { name: 'undo and redo from the keyboard', files: { '1.PAC': demoPack },
    script: 'click 490 20\npress 41 41 left\nmove 61 41\nrelease\nkey Ctrl+Z\nclick 555 336\n' +
      'key Ctrl+Z\nkey Ctrl+Shift+Z\nkey Ctrl+Z\nkey Ctrl+Y\n' },
  { name: 'animation preview on the 320 x 200 screen', files: { '1.PAC': demoPack },
    script: `${shortAnimation}\npress 519 142 left\nrelease\nshot preview.png\nclick 10 10\nmove 300 300\n` },
];

const checks = [];
const check = (name, body) => checks.push({ name, body });

for (const c of scriptCases) {
  check(`script: ${c.name}`, async ({ browser, url }) => {
    const script = c.script + '\nshot end.png\n';
    const native = runNative(c.files, script);
    const editor = await pageWithFiles(browser, url, c.files);
    try {
      expectPictures(await editor.play(parseScript(script)), native.shots);
      await expectFiles(editor, native.files);
      if (c.reload) {
        // The folder survives a reload, and the editor starts on the saved pack.
        await editor.reload();
        await expectFiles(editor, native.files);
        const restart = runNative(native.files, 'move 300 300\nshot start.png\n');
        expectPictures(await editor.play(parseScript('move 300 300\nshot start.png\n')), restart.shots);
      }
      if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
    } finally {
      await editor.close();
    }
  });
}

for (const c of freezeCases) {
  check(`input the editor does not read leaves the page answering: ${c.name}`, async ({ browser, url }) => {
    const native = runNative({}, c.native);
    const editor = await EditorPage.open(browser, url);
    try {
      expectPictures(await playFreezeCase(editor, c.web), native.shots);
      if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
    } finally {
      // A frozen page may not close either.
      await Promise.race([editor.close(), new Promise((resolve) => setTimeout(resolve, 5000))]);
    }
  });
}

check('a damaged pack dropped on the page gives the message, and the page runs on', async ({ browser, url }) => {
  const damaged = demoPack.subarray(0, 40);
  const script = [
    'move 300 300', 'click 510 76', 'click 567 37', 'move 580 120', 'click 560 100', 'shot message.png',
    'move 580 120', 'click 560 100', 'click 490 20', 'press 41 41 left', 'release', 'shot after.png', '',
  ].join('\n');
  const native = runNative({ '1.PAC': demoPack, '2.PAC': damaged }, script);
  const editor = await pageWithFiles(browser, url, { '1.PAC': demoPack });
  try {
    await editor.dropFiles({ '2.pac': damaged });
    expectPictures(await editor.play(parseScript(script)), native.shots);
    if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
  } finally {
    await editor.close();
  }
});

check('clicks and keys made while the editor plays are not carried out afterwards', async ({ browser, url }) => {
  const script = `move 300 300\nclick 490 20\n${shortAnimation}\nclick 575 232\nshot end.png\n`;
  const native = runNative({ '1.PAC': demoPack }, script);
  const editor = await pageWithFiles(browser, url, { '1.PAC': demoPack });
  try {
    const events = parseScript(script);
    const animate = events.findIndex((e) => e.kind === 'press' && e.x === 575 && e.y === 232);
    await editor.play(events.slice(0, animate + 1).map((e, i) => (i === animate ? { ...e, noWait: true } : e)));
    // During the playback: two cells, the Grid button and Esc.
    for (const [x, y] of [[41, 41], [81, 81], [547, 126]]) {
      const p = await editor.clientPoint(x, y);
      await editor.page.mouse.click(p.x, p.y);
    }
    await editor.page.keyboard.press('Escape');
    const state = await editor.page.evaluate(() => document.body.dataset.editor);
    if (state !== 'running') throw new Error('the playback ended before the clicks were made');
    expectPictures(await editor.play(events.slice(animate + 1)), native.shots);
  } finally {
    await editor.close();
  }
});

check('a fast freehand stroke paints every motion between two polls', async ({ browser, url }) => {
  // Twenty motions of 4 pixels, one cell each, sent without waiting for the editor.
  const moves = Array.from({ length: 20 }, (_, i) => `move ${45 + 4 * i} ${43 + 2 * i}`).join('\n');
  const script = `click 490 20\npress 41 41 left\n${moves}\nrelease\nshot end.png\n`;
  const native = runNative({}, script);
  const editor = await pageWithFiles(browser, url, {});
  try {
    const events = parseScript(script);
    await editor.play(events.slice(0, 2));
    // The motions are sent at once while the page's thread is kept busy, so
    // they reach the page together, as one coalesced pointer event.
    const cdp = await editor.context.newCDPSession(editor.page);
    const points = [];
    for (let i = 0; i < 20; ++i) points.push(await editor.clientPoint(45 + 4 * i, 43 + 2 * i));
    const busy = editor.page.evaluate(() => {
      for (const start = performance.now(); performance.now() - start < 300;);
    });
    const sent = points.map((p) => cdp.send('Input.dispatchMouseEvent',
      { type: 'mouseMoved', x: p.x, y: p.y, button: 'left', buttons: 1 }));
    await Promise.all([busy, ...sent]);
    await cdp.detach();
    // The page's mouse is where the motions left it, for the release.
    const end = await editor.clientPoint(121, 81);
    await editor.page.mouse.move(end.x, end.y);
    expectPictures(await editor.play(events.slice(-2)), native.shots);
  } finally {
    await editor.close();
  }
});

check('a page that cannot keep a folder says so and runs in memory', async ({ browser, url }) => {
  const context = await browser.newContext();
  await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  const editor = new EditorPage(await context.newPage(), url);
  editor.context = context;
  try {
    await editor.page.goto(url);
    await editor.idle();
    const note = await editor.page.$eval('#storage-note', (e) => e.textContent);
    if (!note.includes('does not let the page keep a folder')) throw new Error(`storage note: ${JSON.stringify(note)}`);
    await editor.addFiles({ '1.PAC': demoPack });
    if (!(await editor.fileNames()).includes('1.PAC')) throw new Error('the picked file is not listed');
    // In memory only: a reload starts the editor on an empty folder again.
    await editor.reload();
    if ((await editor.fileNames()).length) throw new Error('files outlived the page in memory');
    const native = runNative({}, 'move 300 300\nshot start.png\n');
    expectPictures(await editor.play(parseScript('move 300 300\nshot start.png\n')), native.shots);
  } finally {
    await editor.close();
  }
});

check('an idle tab costs no CPU over 10 s', async ({ browser, url }) => {
  const editor = await pageWithFiles(browser, url, {});
  const cdp = await browser.newBrowserCDPSession();
  try {
    const rendererSeconds = async () => {
      const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
      return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
    };
    // Compiling the module's optimised code goes on in the background for a
    // few seconds after start-up; the idle figure is taken after it.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const before = await rendererSeconds();
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const used = (await rendererSeconds()) - before;
    console.log(`# renderer CPU over 10 s idle: ${(used * 1000).toFixed(1)} ms`);
    if (used > 0.1) throw new Error(`the idle tab used ${used.toFixed(3)} s of CPU in 10 s`);
  } finally {
    await cdp.detach();
    await editor.close();
  }
});

check('the console lines show beside the canvas; Quit ends the editor and the page starts it again', async ({ browser, url }) => {
  const editor = await pageWithFiles(browser, url, {});
  try {
    const startup = await editor.page.$eval('#console', (e) => e.textContent);
    for (const line of ['80586 CPU detected', 'Running in 640 x 480 mode', 'Allocating XMS']) {
      if (!startup.includes(line)) throw new Error(`start-up text: ${JSON.stringify(startup)}`);
    }
    await editor.play(parseScript('move 300 300\nkey Esc\nmove 580 120\n'));
    const yes = await editor.clientPoint(560, 100);
    await editor.page.mouse.move(yes.x, yes.y);
    await editor.page.mouse.down();
    await editor.idle('ended');
    await editor.page.mouse.up();
    const text = await editor.page.$eval('#console', (e) => e.textContent);
    const lines = text.trim().split('\n');
    if (lines[lines.length - 1] !== 'VELDRAKE Brixo 95') throw new Error(`text screen: ${JSON.stringify(text)}`);
    if (await editor.page.$eval('#ended', (e) => e.hidden)) throw new Error('no end notice');
    await editor.page.click('#restart');
    await editor.idle();
  } finally {
    await editor.close();
  }
});

checks.push(...handChecks({ runNative, pageWithFiles, expectPictures, expectFiles, demoPack, colours }));
checks.push(...recoveryChecks({ nativeBrixo, expectPictures }));
checks.push(...pageChecks({ runNative, pageWithFiles, expectPictures, demoPack }), ...serveChecks({ root }));

// Only the checks whose names hold ONLY, when it is set.
const only = process.env.ONLY;
const chosen = only ? checks.filter((c) => c.name.includes(only)) : checks;

const server = await startServer(webDir);
process.on('exit', () => server.stop());
const { browser, close } = await launchBrowser();
let failed = 0;
try {
  for (const { name, body } of chosen) {
    const started = Date.now();
    try {
      await body({ browser, url: server.url, webDir });
      console.log(`ok - ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      ++failed;
      console.log(`not ok - ${name}: ${error.message}`);
    }
  }
} finally {
  await close();
  server.stop();
}
console.log(failed ? `# ${failed} of ${chosen.length} failed` : `# all ${chosen.length} passed`);
process.exit(failed ? 1 : 0);
