// The page around the editor, in the browser: one folder for every tab of a
// browser profile, the note on where it lives, names refused at the drop,
// the canvas on small screens and at fractional device pixel ratios, touch,
// the keyboard and the accessibility tree, and the offline copy.
// pageChecks(tools) gives the checks; run.mjs runs them beside its own.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { EditorPage, startServer } from './browser.mjs';
import { parseScript } from './script.mjs';

// A swatch pick, then a stroke along a row, a cell at a time.
const PAINT = 'click 490 20\npress 41 41 left\nmove 46 41\nmove 51 41\nmove 56 41\nmove 61 41\nrelease\n';

// Waits until `editor` lists exactly `names`.
async function expectListing(editor, names, what) {
  try {
    await editor.page.waitForFunction((wanted) => {
      const listed = Array.from(document.querySelectorAll('#file-list a'), (a) => a.textContent);
      return listed.join(' ') === wanted.join(' ');
    }, [...names].sort(), { timeout: 5000 });
  } catch (error) {
    throw new Error(`${what}: lists ${(await editor.fileNames()).join(', ') || 'nothing'}, not ${names.join(', ')}`);
  }
}

const messageOf = (editor) => editor.page.$eval('#page-message', (e) => e.textContent);

// The canvas as the screen shows it, in device pixels: { width, height, rgba }.
async function screenDevicePixels(editor) {
  const box = await editor.page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const png = await editor.page.screenshot({ clip: box, scale: 'device' });
  // Decoded in the page: the browser reads its own PNG.
  const image = await editor.page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const pixels = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let binary = '';
    for (let i = 0; i < pixels.length; i += 8192) binary += String.fromCharCode.apply(null, pixels.subarray(i, i + 8192));
    return { width: bitmap.width, height: bitmap.height, data: btoa(binary) };
  }, png.toString('base64'));
  return { width: image.width, height: image.height, rgba: Buffer.from(image.data, 'base64') };
}

export function pageChecks({ runNative, pageWithFiles, expectPictures, demoPack }) {
  const checks = [];
  const check = (name, body) => checks.push({ name, body });

  // Folder --------------------------------------------------------------------

  check('two tabs of one browser add files: every tab lists both, a new tab too', async ({ browser, url }) => {
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const a = await EditorPage.openIn(context, url);
      const b = await EditorPage.openIn(context, url);
      await a.addFiles({ '7.PAC': demoPack });
      await b.addFiles({ '8.PAC': demoPack });
      await expectListing(a, ['7.PAC', '8.PAC'], 'tab A');
      await expectListing(b, ['7.PAC', '8.PAC'], 'tab B');
      const c = await EditorPage.openIn(context, url);
      await expectListing(c, ['7.PAC', '8.PAC'], 'a new tab');
    } finally {
      await context.close();
    }
  });

  check("an editor's save in one tab keeps the files another tab added", async ({ browser, url }) => {
    const script = fs.readFileSync(new URL('../reliability/save.script', import.meta.url), 'utf8');
    const native = runNative({ '1.PAC': demoPack }, script);
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const a = await EditorPage.openIn(context, url);
      await a.addFiles({ '1.PAC': demoPack });
      await a.reload();
      const b = await EditorPage.openIn(context, url);
      await b.addFiles({ '8.PAC': demoPack });
      await a.play(parseScript(script));
      const c = await EditorPage.openIn(context, url);
      await expectListing(c, ['1.PAC', '8.PAC'], 'a new tab');
      if (!(await c.download('1.PAC')).equals(native.files['1.PAC'])) throw new Error('1.PAC differs from the native save');
      if (!(await c.download('8.PAC')).equals(demoPack)) throw new Error('8.PAC changed');
      if (!(await b.download('1.PAC')).equals(native.files['1.PAC'])) throw new Error("tab B does not have tab A's save");
    } finally {
      await context.close();
    }
  });

  check("a pack another tab added opens in this tab's editor", async ({ browser, url }) => {
    // File Num up to 2, Load, Yes.
    const load = 'move 300 300\nclick 510 76\nclick 567 37\nmove 580 120\nclick 560 100\nmove 300 300\nshot loaded.png\n';
    const native = runNative({ '2.PAC': demoPack }, load);
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const a = await EditorPage.openIn(context, url);
      const b = await EditorPage.openIn(context, url);
      await b.addFiles({ '2.PAC': demoPack });
      await expectListing(a, ['2.PAC'], 'tab A');
      expectPictures(await a.play(parseScript(load)), native.shots);
    } finally {
      await context.close();
    }
  });

  check('two tabs write one name: the later write is kept, and the other editor is told when it reads the file',
    async ({ browser, url }) => {
      // Tab B's copy of 5.PAC: the demo pack after a save with a new title.
      const saved = runNative({ '1.PAC': demoPack }, fs.readFileSync(new URL('../reliability/save.script', import.meta.url), 'utf8'));
      const later = saved.files['1.PAC'];
      // Tab A loads pack 5: File Num up four times, Load, Yes.
      const load = 'move 300 300\nclick 510 76\nclick 510 76\nclick 510 76\nclick 510 76\nclick 567 37\n' +
        'move 580 120\nclick 560 100\nmove 300 300\nshot loaded.png\n';
      const native = runNative({ '5.PAC': later }, load);
      const context = await browser.newContext({ acceptDownloads: true });
      try {
        const a = await EditorPage.openIn(context, url);
        const b = await EditorPage.openIn(context, url);
        await a.addFiles({ '5.PAC': demoPack });
        await b.addFiles({ '5.PAC': later });
        const c = await EditorPage.openIn(context, url);
        if (!(await c.download('5.PAC')).equals(later)) throw new Error('a new tab has the earlier 5.PAC');
        await a.page.evaluate(() => { document.getElementById('page-message').textContent = ''; });
        expectPictures(await a.play(parseScript(load)), native.shots);
        const told = await messageOf(a);
        if (!told.includes('5.PAC') || !told.includes('another tab')) throw new Error(`tab A was not told: ${JSON.stringify(told)}`);
      } finally {
        await context.close();
      }
    });

  check("the folder of the page's earlier builds is taken in once, and stays where it was", async ({ browser, url }) => {
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      // The earlier builds kept the folder with Emscripten's IDBFS: a
      // database "/brixo" whose records are keyed by full path.
      const origin = await context.newPage();
      await origin.goto(`${url}no-such-page`);
      await origin.evaluate((bytes) => new Promise((resolve, reject) => {
        const opening = indexedDB.open('/brixo', 21);
        opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const transaction = opening.result.transaction('FILE_DATA', 'readwrite');
          const store = transaction.objectStore('FILE_DATA');
          store.put({ timestamp: new Date(), mode: 0o40777 }, '/brixo');
          store.put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, '/brixo/1.PAC');
          transaction.oncomplete = () => { opening.result.close(); resolve(); };
          transaction.onerror = () => reject(transaction.error);
        };
      }), Array.from(demoPack));
      await origin.close();
      const editor = await EditorPage.openIn(context, url);
      await expectListing(editor, ['1.PAC'], 'after the first start');
      if (!(await editor.download('1.PAC')).equals(demoPack)) throw new Error('1.PAC differs from the old folder\'s');
      const oldKept = await editor.page.evaluate(async () => (await indexedDB.databases()).some((d) => d.name === '/brixo'));
      if (!oldKept) throw new Error('the old folder was removed');
      // Taken in once: a file the editor's folder no longer has is not brought back.
      await editor.page.evaluate(() => new Promise((resolve) => {
        const opening = indexedDB.open('brixo-folder');
        opening.onsuccess = () => {
          const transaction = opening.result.transaction('files', 'readwrite');
          transaction.objectStore('files').delete('1.PAC');
          transaction.oncomplete = () => { opening.result.close(); resolve(); };
        };
      }));
      await editor.reload();
      await expectListing(editor, [], 'after a second start');
    } finally {
      await context.close();
    }
  });

  // Where the folder lives ------------------------------------------------------

  for (const granted of [true, false, 'ask']) {
    check(`the note beside the folder says where it lives and that the browser ${granted === true ? 'keeps it' : granted === false ? 'may clear it' : 'answered'}`,
      async ({ browser, url }) => {
        const context = await browser.newContext();
        if (granted !== 'ask') {
          await context.addInitScript((answer) => {
            navigator.storage.persist = async () => answer;
            navigator.storage.persisted = async () => answer;
          }, granted);
        }
        try {
          const editor = await EditorPage.openIn(context, url);
          const answer = granted === 'ask' ? await editor.page.evaluate(() => navigator.storage.persisted()) : granted;
          const wanted = answer ? 'has agreed to keep it' : 'has not agreed';
          await editor.page.waitForFunction((w) => document.getElementById('storage-note').textContent.includes(w), wanted,
            { timeout: 5000 }).catch(() => {});
          const note = await editor.page.$eval('#storage-note', (e) => e.textContent);
          for (const part of [wanted, 'lives in this browser alone', 'private window drops the folder']) {
            if (!note.includes(part)) throw new Error(`storage note lacks "${part}": ${JSON.stringify(note)}`);
          }
        } finally {
          await context.close();
        }
      });
  }

  // Names ---------------------------------------------------------------------

  check('names the editor can never open are refused at the drop, each with its rule', async ({ browser, url }) => {
    const long = `${'a'.repeat(61)}.FME`;
    const cases = [
      ['1.pac', ''], ['200.PAC', ''], ['LONGNAME.FME', ''], ['a b.fme', ''], ['GREY.PAL', ''],
      ['0.PAC', 'N from 1 to 200'], ['201.PAC', 'N from 1 to 200'], ['007.PAC', 'N from 1 to 200'],
      ['my pack.PAC', 'N from 1 to 200'], ['sprite.pac', 'N from 1 to 200'],
      ['greyscale.pal', '1 to 8 characters'], [long, '1 to 8 characters'], ['.FME', '1 to 8 characters'],
      ['tilde~.PAL', 'typed in the editor'], ['blank .FME', 'typed in the editor'], ['café.FME', 'typed in the editor'],
      ['notes.txt', 'only .PAC, .FME and .PAL'], ['1.PAC.bak', 'only .PAC, .FME and .PAL'],
    ];
    const editor = await pageWithFiles(browser, url, {});
    try {
      const files = Object.fromEntries(cases.map(([name]) => [name, demoPack]));
      // A fitting name, but larger than any pack.
      files['9.PAC'] = Buffer.concat([demoPack, Buffer.alloc(1 << 20)]);
      cases.push(['9.PAC', 'over 1 MB']);
      await editor.dropFiles(files);
      const message = await messageOf(editor);
      const accepted = cases.filter(([, reason]) => !reason).map(([name]) => name);
      await expectListing(editor, accepted, 'after the drop');
      // "Not added (reason): names." for each reason.
      const groups = message.split('Not added (').slice(1).map((part) => {
        const [reason, names] = part.split('): ');
        return { reason, names: names.trim().replace(/\.$/, '').split(', ') };
      });
      for (const [name, reason] of cases.filter(([, r]) => r)) {
        const group = groups.find((g) => g.names.includes(name));
        if (!group || !group.reason.includes(reason)) {
          throw new Error(`${JSON.stringify(name)} is not refused for "${reason}": ${JSON.stringify(message)}`);
        }
      }
    } finally {
      await editor.close();
    }
  });

  // Small screens, device pixels, touch ---------------------------------------

  const screens = [
    { name: 'desktop 1280 x 720', viewport: { width: 1280, height: 720 }, ratio: 1, layout: 'beside', devicePixels: 1 },
    { name: 'desktop 1920 x 1080', viewport: { width: 1920, height: 1080 }, ratio: 1, layout: 'beside', devicePixels: 2 },
    { name: '800 x 600', viewport: { width: 800, height: 600 }, ratio: 1, layout: 'stacked', devicePixels: 1 },
    { name: 'ratio 1.25', viewport: { width: 1280, height: 720 }, ratio: 1.25, layout: 'beside', devicePixels: 1 },
    { name: 'ratio 1.5', viewport: { width: 1920, height: 1080 }, ratio: 1.5, layout: 'beside', devicePixels: 3 },
    { name: 'phone 390 x 844', viewport: { width: 390, height: 844 }, ratio: 3, layout: 'stacked', touch: true },
  ];
  for (const screen of screens) {
    check(`the page fits ${screen.name}: no sideways scrolling, the file list ${screen.layout === 'stacked' ? 'below' : 'beside'} the canvas`,
      async ({ browser, url }) => {
        const editor = await EditorPage.open(browser, url, {
          viewport: screen.viewport, deviceScaleFactor: screen.ratio, hasTouch: !!screen.touch, isMobile: !!screen.touch,
        });
        try {
          const shape = await editor.page.evaluate(() => {
            const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
            return {
              scrollWidth: document.documentElement.scrollWidth, clientWidth: document.documentElement.clientWidth,
              layout: document.querySelector('main').dataset.layout,
              canvas: box('#screen'), list: box('#folder'), open: box('#open-button'),
              rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
            };
          });
          if (shape.scrollWidth > shape.clientWidth) throw new Error(`the page is ${shape.scrollWidth} px wide in ${shape.clientWidth}`);
          if (shape.layout !== screen.layout) throw new Error(`layout ${shape.layout}`);
          for (const part of ['canvas', 'list', 'open']) {
            if (shape[part].right > shape.clientWidth + 0.5 || shape[part].left < 0) throw new Error(`the ${part} is off screen`);
          }
          if (screen.layout === 'stacked' && shape.list.top < shape.canvas.bottom) throw new Error('the folder is not below the canvas');
          if (screen.layout === 'beside' && shape.list.left < shape.canvas.right) throw new Error('the folder is not beside the canvas');
          if (shape.rendering !== 'pixelated') throw new Error(`image-rendering ${shape.rendering}`);
          const deviceWidth = shape.canvas.width * screen.ratio;
          if (screen.devicePixels) {
            if (Math.abs(deviceWidth - 640 * screen.devicePixels) > 0.01) {
              throw new Error(`the canvas is ${deviceWidth} device pixels wide, not 640 x ${screen.devicePixels}`);
            }
            // Every device pixel shows its screen pixel: each screen pixel
            // covers the same square of device pixels.
            const canvas = await editor.canvas();
            const shown = await screenDevicePixels(editor);
            const k = screen.devicePixels;
            if (shown.width !== 640 * k || shown.height !== 480 * k) throw new Error(`screenshot ${shown.width} x ${shown.height}`);
            let differing = 0;
            for (let y = 0; y < shown.height; ++y) {
              for (let x = 0; x < shown.width; ++x) {
                const i = (y * shown.width + x) * 4;
                const j = (Math.floor(y / k) * 640 + Math.floor(x / k)) * 4;
                if (shown.rgba.readUInt32LE(i) !== canvas.rgba.readUInt32LE(j)) ++differing;
              }
            }
            if (differing) throw new Error(`${differing} device pixels differ from their screen pixel`);
          } else if (shape.canvas.width > 640 || shape.canvas.width < 0.9 * (screen.viewport.width - 32)) {
            throw new Error(`the canvas is ${shape.canvas.width} px wide in a ${screen.viewport.width} px screen`);
          }
        } finally {
          await editor.close();
        }
      });
  }

  check('on a phone a tap clicks and a drag paints, as the native editor does; a second finger does nothing', async ({ browser, url }) => {
    const native = runNative({}, `${PAINT}shot end.png\n`);
    const editor = await EditorPage.open(browser, url,
      { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    const cdp = await editor.context.newCDPSession(editor.page);
    try {
      const box = await editor.page.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
      const at = (x, y) => ({ x: box.left + (x + 0.5) * box.width / 640, y: box.top + (y + 0.5) * box.height / 480 });
      const touch = async (type, points) => {
        await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
        await editor.idle();
      };
      await touch('touchStart', [at(490, 20)]);
      await touch('touchEnd', []);
      await touch('touchStart', [at(41, 41)]);
      for (const x of [46, 51, 56, 61]) await touch('touchMove', [at(x, 41)]);
      await touch('touchEnd', []);
      // A second finger paints nothing: the first one is the pointer.
      await touch('touchStart', [{ ...at(61, 41), id: 1 }]);
      await touch('touchStart', [{ ...at(61, 41), id: 1 }, { ...at(81, 81), id: 2 }]);
      await touch('touchMove', [{ ...at(61, 41), id: 1 }, { ...at(85, 85), id: 2 }]);
      await touch('touchEnd', [{ ...at(61, 41), id: 1 }]);
      await touch('touchEnd', []);
      expectPictures(await editor.play(parseScript('shot end.png\n')), native.shots);
    } finally {
      await cdp.detach();
      await editor.close();
    }
  });

  // Keyboard and accessibility -----------------------------------------------

  check('keys reach the editor only while the canvas has the focus; Tab leaves it, F5 is the browser\'s outside it',
    async ({ browser, url }) => {
      const native = runNative({}, 'move 300 300\nshot end.png\n');
      const editor = await pageWithFiles(browser, url, {});
      try {
        await editor.page.evaluate(() => {
          window.keysSeen = [];
          window.addEventListener('keydown', (e) => window.keysSeen.push([e.key, e.defaultPrevented, document.activeElement.id]));
        });
        await editor.play(parseScript('move 300 300\n'));
        const focused = () => editor.page.evaluate(() => document.activeElement.id);
        if (await focused() !== 'screen') throw new Error('the canvas does not start with the focus');
        await editor.page.keyboard.press('F5');
        await editor.page.keyboard.press('Tab');
        if (await focused() === 'screen') throw new Error('Tab left the focus on the canvas');
        // Esc, F1 and Backspace outside the canvas: not the editor's (no Quit box).
        for (const key of ['Escape', 'F1', 'Backspace', 'F5']) await editor.page.keyboard.press(key);
        await editor.idle();
        expectPictures({ 'end.png': await editor.canvas() }, native.shots);
        const seen = await editor.page.evaluate(() => window.keysSeen);
        const expected = [['F5', true, 'screen'], ['Tab', false, 'screen'], ['Escape', false], ['F1', false], ['Backspace', false], ['F5', false]];
        expected.forEach(([key, prevented], i) => {
          if (!seen[i] || seen[i][0] !== key || seen[i][1] !== prevented) {
            throw new Error(`key ${i + 1}: ${JSON.stringify(seen[i])}, expected ${key} ${prevented ? '' : 'not '}cancelled`);
          }
        });
      } finally {
        await editor.close();
      }
    });

  check('every control is reached by Tab and has a name; the canvas has a name and a description; Enter works them',
    async ({ browser, url }) => {
      const editor = await pageWithFiles(browser, url, { '1.PAC': demoPack });
      const cdp = await editor.context.newCDPSession(editor.page);
      try {
        const { nodes } = await cdp.send('Accessibility.getFullAXTree');
        await cdp.detach();
        const named = (n) => n.name && n.name.value && n.name.value.trim();
        const screen = nodes.find((n) => n.role && n.role.value === 'application');
        if (!screen || !named(screen)) throw new Error('the canvas has no accessible name');
        if (!screen.description || !screen.description.value.includes('grid')) throw new Error('the canvas has no description');
        const openButton = nodes.find((n) => n.role && n.role.value === 'button' && named(n) === 'Open files…');
        if (!openButton) throw new Error('no "Open files…" button in the accessibility tree');
        // Tab from the canvas round the page: the focus reaches each control.
        const reached = [];
        for (let i = 0; i < 8; ++i) {
          await editor.page.keyboard.press('Tab');
          reached.push(await editor.page.evaluate(() => {
            const e = document.activeElement;
            return { id: e.id, tag: e.tagName, text: e.textContent, label: e.getAttribute('aria-label') || '' };
          }));
        }
        const ids = reached.map((r) => r.id || r.text);
        if (!ids.includes('open-button')) throw new Error(`Tab never reaches Open files: ${ids.join(', ')}`);
        if (!ids.includes('1.PAC')) throw new Error(`Tab never reaches the file link: ${ids.join(', ')}`);
        if (!ids.includes('screen')) throw new Error(`Tab never comes back to the canvas: ${ids.join(', ')}`);
        for (const r of reached) if (!(r.label || r.text).trim()) throw new Error(`a ${r.tag} without a name`);
        // Enter on Open files opens the file picker; Enter on a file link downloads it.
        await editor.page.focus('#open-button');
        // The driver takes the picker over once it listens: a round trip
        // to the page makes sure it does before the key.
        const choosing = editor.page.waitForEvent('filechooser', { timeout: 5000 });
        await editor.page.evaluate(() => 0);
        await editor.page.keyboard.press('Enter');
        const chooser = await choosing;
        if (!chooser.isMultiple()) throw new Error('the picker takes one file');
        await editor.page.focus('#file-list a');
        const [download] = await Promise.all([editor.page.waitForEvent('download', { timeout: 5000 }),
          editor.page.keyboard.press('Enter')]);
        if (!fs.readFileSync(await download.path()).equals(demoPack)) throw new Error('Enter downloaded other bytes');
      } finally {
        await editor.close();
      }
    });

  // Offline ---------------------------------------------------------------------

  check('after one visit the page starts with the server gone, and a new build replaces the offline copy',
    async ({ browser, webDir }) => {
      const native = runNative({}, 'move 300 300\nshot start.png\n');
      // A copy of dist/ of its own, so that its server can go and its build change.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brixo-web-offline-'));
      for (const name of fs.readdirSync(webDir)) fs.copyFileSync(path.join(webDir, name), path.join(dir, name));
      let server = await startServer(dir);
      const context = await browser.newContext();
      try {
        const editor = await EditorPage.openIn(context, server.url);
        const { port } = server;
        await editor.page.evaluate(() => navigator.serviceWorker.ready);
        await editor.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
        const manifest = await editor.page.evaluate(async () => {
          const link = document.querySelector('link[rel="manifest"]');
          return (await fetch(link.href)).json();
        });
        if (manifest.display !== 'standalone' || manifest.name !== 'Brixo' || !manifest.icons.some((i) => i.src === 'icon-512.png')) {
          throw new Error(`manifest ${JSON.stringify(manifest)}`);
        }
        const icon = await editor.page.evaluate(() => document.querySelector('link[rel="icon"]').getAttribute('href'));
        if (icon !== 'icon.svg') throw new Error(`favicon ${icon}`);
        // Chromium's own verdict: the page could be installed, but for the
        // test's profile, which is a private one.
        const cdp = await context.newCDPSession(editor.page);
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        const { errors } = await cdp.send('Page.getAppManifest');
        await cdp.detach();
        const blocking = installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
        if (blocking.length || errors.length) throw new Error(`not installable: ${JSON.stringify([blocking, errors])}`);
        await server.stop();
        await editor.reload();
        expectPictures(await editor.play(parseScript('move 300 300\nshot start.png\n')), native.shots);
        // Quit, then "Start it again", still offline.
        await editor.play(parseScript('key Esc\nmove 580 120\n'));
        const yes = await editor.clientPoint(560, 100);
        await editor.page.mouse.move(yes.x, yes.y);
        await editor.page.mouse.down();
        await editor.idle('ended');
        await editor.page.mouse.up();
        await editor.page.click('#restart');
        await editor.idle();
        // A new build: another stamp in sw.js and a changed page.css.
        const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-next'");
        fs.writeFileSync(path.join(dir, 'sw.js'), sw);
        fs.appendFileSync(path.join(dir, 'page.css'), '\n/* next build */\n');
        server = await startServer(dir, port);
        await editor.page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
        const cacheNames = () => editor.page.evaluate(() => caches.keys());
        for (const start = Date.now(); ; await new Promise((resolve) => setTimeout(resolve, 100))) {
          const names = await cacheNames();
          if (names.length === 1 && names[0].endsWith('-next')) break;
          if (Date.now() - start > 10000) throw new Error(`the caches after the update: ${names.join(', ')}`);
        }
        await editor.waitForMessage('A newer build of the page is in place');
        await server.stop();
        await editor.reload();
        const css = await editor.page.evaluate(async () => (await fetch('page.css')).text());
        if (!css.includes('next build')) throw new Error('the offline copy is still the old build');
      } finally {
        await context.close();
        await server.stop();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

  return checks;
}
