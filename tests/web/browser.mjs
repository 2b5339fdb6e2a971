// The test rig: the page's own server (web/serve.py) over build-web/dist, a
// headless Chromium from Debian driven by playwright-core, and the page's
// editor driven by real pointer and key events.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const serveScript = fileURLToPath(new URL('../../web/serve.py', import.meta.url));

// Starts the page's own server (web/serve.py) over `directory` on a free
// port, run through the command `prefix` (such as setpriv) when given;
// resolves to { url, port, stop }.
export function startServer(directory, port = 0, prefix = []) {
  return new Promise((resolve, reject) => {
    // Another user may not reach the checkout (a private folder): that server
    // runs a copy of the script in a folder anyone may enter.
    let script = serveScript;
    if (prefix.length > 0) {
      const open = fs.mkdtempSync(path.join(os.tmpdir(), 'brixo-serve-'));
      fs.chmodSync(open, 0o755);
      script = path.join(open, 'serve.py');
      fs.copyFileSync(serveScript, script);
      fs.chmodSync(script, 0o644);
    }
    const command = [...prefix, 'python3', script, '--quiet', '--port', String(port), directory];
    const server = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const onData = (data) => {
      seen += data;
      const address = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(seen);
      if (address) {
        server.stdout.off('data', onData);
        server.stdout.resume();
        server.stderr.resume();
        const stopped = new Promise((done) => server.once('exit', done));
        resolve({
          url: address[0], port: Number(address[1]),
          stop: () => { server.kill(); return stopped; },
        });
      }
    };
    server.stdout.on('data', onData);
    server.stderr.on('data', (data) => { seen += data; });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${seen}`)));
  });
}

// Debian's chromium, headless, with a fresh profile and home of its own.
export async function launchBrowser() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'brixo-web-home-'));
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    // Chromium's sandbox cannot start as root; playwright-core then passes --no-sandbox.
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home },
  });
  return { browser, close: async () => { await browser.close(); fs.rmSync(home, { recursive: true, force: true }); } };
}

// One page of the web edition in its own browser context (its own folder).
export class EditorPage {
  constructor(page, url) {
    this.page = page;
    this.url = url;
    this.errors = [];
    this.held = [];  // buttons down, in the order pressed
    page.on('pageerror', (error) => this.errors.push(error.message));
  }

  // A page in a browser context of its own; `options` are the context's
  // (viewport, deviceScaleFactor, hasTouch, ...).
  static async open(browser, url, options = {}) {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 720 }, ...options });
    const editor = await EditorPage.openIn(context, url);
    editor.ownsContext = true;
    return editor;
  }

  // Another tab of `context`: one browser profile, one folder.
  static async openIn(context, url) {
    const editor = new EditorPage(await context.newPage(), url);
    editor.context = context;
    editor.ownsContext = false;
    await editor.page.goto(url);
    await editor.idle();
    return editor;
  }

  // Waits until the editor waits for input with nothing left to read.
  async idle(state = 'waiting') {
    await this.page.waitForFunction((s) => document.body.dataset.editor === s, state,
      { polling: 5, timeout: 30000 });
  }

  async reload() {
    await this.page.reload();
    await this.idle();
  }

  // Adds files to the folder through the page's file picker.
  async addFiles(files) {
    await this.page.setInputFiles('#open', Object.entries(files).map(([name, buffer]) =>
      ({ name, mimeType: 'application/octet-stream', buffer })));
    await this.waitForMessage('Added');
  }

  // Drops files on the page as the user's drag and drop does.
  async dropFiles(files) {
    const transfer = await this.page.evaluateHandle((entries) => {
      const dt = new DataTransfer();
      for (const [name, base64] of entries) {
        dt.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      }
      return dt;
    }, Object.entries(files).map(([name, buffer]) => [name, buffer.toString('base64')]));
    await this.page.dispatchEvent('#screen', 'drop', { dataTransfer: transfer });
    await this.waitForMessage('Added');
  }

  async waitForMessage(start) {
    await this.page.waitForFunction((s) =>
      document.getElementById('page-message').textContent.startsWith(s), start, { timeout: 10000 });
  }

  async fileNames() {
    return this.page.$$eval('#file-list a', (links) => links.map((a) => a.textContent));
  }

  // Downloads a file of the folder by its link in the list.
  async download(name) {
    const [download] = await Promise.all([
      this.page.waitForEvent('download'),
      this.page.click(`#file-list a:text-is("${name}")`),
    ]);
    return fs.readFileSync(await download.path());
  }

  // Client point of screen pixel (x, y) at the canvas's whole-number scale.
  async clientPoint(x, y) {
    const box = await this.page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, scale: r.width / c.width };
    });
    const half = Math.floor(box.scale / 2);
    return { x: box.left + x * box.scale + half, y: box.top + y * box.scale + half };
  }

  // Plays script events; `shot` events capture the canvas into shots[path].
  async play(events, shots = {}) {
    for (const event of events) {
      try {
        await this.send(event, shots);
      } catch (error) {
        throw new Error(`script line ${event.line} (${event.kind}): ${error.message}`);
      }
    }
    return shots;
  }

  // Sends one event and waits until the editor has read it.
  async send(event, shots) {
    const mouse = this.page.mouse;
    const held = this.held;
    {
      if (event.kind === 'move' || event.kind === 'press') {
        const p = await this.clientPoint(event.x, event.y);
        await mouse.move(p.x, p.y);
        if (event.kind === 'press') {
          await this.idle();
          for (const button of event.buttons) {
            await mouse.down({ button });
            held.push(button);
          }
          if (event.click) while (held.length) await mouse.up({ button: held.pop() });
          if (event.noWait) return;
        }
      } else if (event.kind === 'release') {
        while (held.length) await mouse.up({ button: held.pop() });
      } else if (event.kind === 'key') {
        await this.page.keyboard.press(event.key === ' ' ? 'Space' : event.key);
      } else if (event.kind === 'shot') {
        await this.idle();
        shots[event.path] = await this.canvas();
        return;
      }
      await this.idle();
    }
  }

  // The canvas as { width, height, rgba }.
  async canvas() {
    const image = await this.page.$eval('#screen', (c) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let binary = '';
      for (let i = 0; i < data.length; i += 8192) {
        binary += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      }
      return { width: c.width, height: c.height, data: btoa(binary) };
    });
    return { width: image.width, height: image.height, rgba: Buffer.from(image.data, 'base64') };
  }

  async close() {
    if (this.ownsContext === false) await this.page.close();
    else await this.context.close();
  }
}

// "" when two pictures are equal pixel for pixel, else what differs.
export function comparePictures(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `size ${actual.width} x ${actual.height}, expected ${expected.width} x ${expected.height}`;
  }
  let count = 0;
  let first = '';
  for (let i = 0; i < expected.rgba.length; i += 4) {
    if (actual.rgba.readUInt32LE(i) !== expected.rgba.readUInt32LE(i)) {
      if (!count) {
        const p = i / 4;
        first = ` first at (${p % expected.width}, ${Math.floor(p / expected.width)}):` +
          ` ${actual.rgba.subarray(i, i + 3).join(',')} against ${expected.rgba.subarray(i, i + 3).join(',')}`;
      }
      ++count;
    }
  }
  return count ? `${count} pixels differ;${first}` : '';
}
