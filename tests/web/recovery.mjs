// The unsaved work of a tab outlives it (reloaded or closed): the
// editor keeps it in a recovery file the page stores in the browser, and
// the next start offers it with "UNSAVED WORK / Restore?". Yes gives the
// canvas the native editor shows after restoring the same work; No starts
// on an empty work. A tab opened while another runs neither offers nor
// writes over that tab's work, which a tab opened after it closed is
// offered. A damaged or hostile record is never offered, and the page runs
// on; the same work packed by zlib itself, as the native editor packs it, is.
// recoveryChecks(tools) gives the checks; run.mjs runs them beside its own.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { EditorPage } from './browser.mjs';
import { readIndexedPng } from './png.mjs';
import { parseScript } from './script.mjs';

const PAINT_A = 'click 490 20\npress 41 41 left\nrelease\n';
const PAINT_B = 'click 490 20\npress 81 81 left\nrelease\n';
const YES = 'click 560 100\n';
const NO = 'click 610 100\n';
const LOOK = 'move 300 300\nshot end.png\n';

// The recovery file's layout (src/history/recovery_file.h) and the work
// image's last fields (src/history/work_image.h).
const HEADER = 26;
const FOLDER_LENGTH_AT = 10;
const IMAGE_LENGTH_AT = 14;
const PACKED_LENGTH_AT = 18;
const CRC_AT = 22;
const IMAGE_BYTES = 969222;
const CURRENT_FRAME_AT = IMAGE_BYTES - 8;
const FILE_NUMBER_AT = IMAGE_BYTES - 4;

// The file with its CRC made right.
function withCrc(file) {
  const out = Buffer.from(file);
  out.writeUInt32LE(zlib.crc32(Buffer.concat([out.subarray(0, CRC_AT), out.subarray(HEADER)])), CRC_AT);
  return out;
}

// A sound file's image, changed by `change(image)`, packed again under a right CRC.
function withImage(file, change) {
  const folderLength = file.readUInt32LE(FOLDER_LENGTH_AT);
  const image = zlib.inflateSync(file.subarray(HEADER + folderLength));
  change(image);
  return repacked(file, zlib.deflateSync(image));
}

// The file's header and folder name over `packed`, under a right CRC.
function repacked(file, packed) {
  const head = Buffer.from(file.subarray(0, HEADER + file.readUInt32LE(FOLDER_LENGTH_AT)));
  head.writeUInt32LE(packed.length, PACKED_LENGTH_AT);
  return withCrc(Buffer.concat([head, packed]));
}

// Records that must never be offered, made from the page's own sound one.
const hostileRecords = [
  { name: 'a wrong CRC', make: (f) => { const b = Buffer.from(f); b[b.length - 9] ^= 0x40; return b; } },
  { name: 'cut short', make: (f) => f.subarray(0, f.length - 100) },
  { name: 'CurrentFrame 40', make: (f) => withImage(f, (i) => i.writeInt16LE(40, CURRENT_FRAME_AT)) },
  { name: 'FileNumber 0', make: (f) => withImage(f, (i) => i.writeInt16LE(0, FILE_NUMBER_AT)) },
  { name: 'a header claiming a 4 GB image',
    make: (f) => { const b = Buffer.from(f); b.writeUInt32LE(0xFFFFFFF0, IMAGE_LENGTH_AT); return withCrc(b); } },
  { name: 'a stream unpacking to 64 MB', make: (f) => repacked(f, zlib.deflateSync(Buffer.alloc(64 << 20))) },
  { name: 'a record of 8 MB', make: (f) => Buffer.concat([f, Buffer.alloc(8 << 20)]) },
  { name: 'not bytes at all', make: () => 'BRIXOREC' },
];
// The same image packed by zlib itself (as the native editor does) is sound.
const soundRecord = { name: 'its image packed by zlib', make: (f) => withImage(f, () => {}), sound: true };

// The page's recovery records: [[name, bytes as base64 or the value]].
const readRecords = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const opening = indexedDB.open('brixo-recovery', 1);
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const store = opening.result.transaction('files', 'readonly').objectStore('files');
    const keys = store.getAllKeys();
    const values = store.getAll();
    values.onsuccess = () => {
      resolve(keys.result.map((k, i) => {
        const bytes = values.result[i].bytes;
        let binary = '';
        for (let at = 0; at < bytes.length; at += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
        return [k, btoa(binary)];
      }));
      opening.result.close();
    };
  };
}));

// Replaces the record `name` with `value` (a Buffer, or any other value).
const writeRecord = (page, name, value) => page.evaluate(([n, v, isBytes]) => new Promise((resolve, reject) => {
  const opening = indexedDB.open('brixo-recovery', 1);
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const transaction = opening.result.transaction('files', 'readwrite');
    const bytes = isBytes ? Uint8Array.from(atob(v), (c) => c.charCodeAt(0)) : v;
    transaction.objectStore('files').put({ bytes, id: 'test' }, n);
    transaction.oncomplete = () => { opening.result.close(); resolve(); };
    transaction.onerror = () => reject(transaction.error);
  };
}), [name, Buffer.isBuffer(value) ? value.toString('base64') : value, Buffer.isBuffer(value)]);

export function recoveryChecks({ nativeBrixo, expectPictures }) {
  const checks = [];
  const check = (name, body) => checks.push({ name, body });
  const shots = {};
  const run = (dir, script) => {
    fs.writeFileSync(path.join(dir, 'run.script'), script);
    return spawn(nativeBrixo, ['--headless', '--script', 'run.script', '--recover', 'state',
      '--machine', 'disk=10000000000'], { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
  };
  const ended = (child) => new Promise((resolve) => child.once('exit', resolve));
  // The native headless shot of LOOK after `paint`: on no work, or on the
  // work restored from the recovery file of a native run killed after it.
  const native = async (key, paint, killed) => {
    if (shots[key]) return shots[key];
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brixo-web-recovery-'));
    try {
      if (killed) {
        const child = run(dir, `${paint}hold 3\nshot marker.png\nhold 2000000000\n`);
        const exit = ended(child);
        while (!fs.existsSync(path.join(dir, 'marker.png')) && child.exitCode === null) {
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        child.kill('SIGKILL');
        await exit;
        paint = '';
      }
      await ended(run(dir, paint + LOOK));
      shots[key] = { 'end.png': readIndexedPng(fs.readFileSync(path.join(dir, 'end.png'))) };
      return shots[key];
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };
  const fresh = () => native('fresh', '', false);
  const painted = () => native('painted', PAINT_A, false);
  const restored = (paint) => native(`restored ${paint}`, paint, true);
  const look = async (editor, lines = '') => editor.play(parseScript(lines + LOOK));
  const differs = (actual, expected) => actual.rgba.compare(expected.rgba) !== 0;
  const offered = async (editor) => {
    const start = await editor.canvas();
    if (!differs(start, (await fresh())['end.png'])) throw new Error('no restore question at the start');
  };

  for (const { answer, lines, expected } of [
    { answer: 'Y', lines: YES, expected: () => restored(PAINT_A) },
    { answer: 'N', lines: NO, expected: fresh },
  ]) {
    check(`recovery: paint, reload, ${answer} to "Restore?"`, async ({ browser, url }) => {
      const editor = await EditorPage.open(browser, url);
      try {
        await editor.play(parseScript(PAINT_A));
        await editor.reload();
        await offered(editor);
        expectPictures(await look(editor, lines), await expected());
        if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
      } finally {
        await editor.close();
      }
    });
  }

  check('recovery: a tab opened beside a live one neither offers nor writes over its work', async ({ browser, url }) => {
    const a = await EditorPage.open(browser, url);
    let b = null;
    let c = null;
    try {
      await a.play(parseScript(PAINT_A));
      b = await EditorPage.openIn(a.context, url);
      // No question: B starts as the native editor does on no work.
      expectPictures(await look(b), await fresh());
      await b.play(parseScript(PAINT_B));
      await a.page.close();
      c = await EditorPage.openIn(b.context, url);
      await offered(c);
      expectPictures(await look(c, YES), await restored(PAINT_A));
    } finally {
      for (const tab of [c, b]) if (tab) await tab.page.close();
      await a.context.close();
    }
  });

  for (const record of [...hostileRecords, soundRecord]) {
    const outcome = record.sound ? 'is offered' : 'is not offered and the page runs on';
    check(`recovery: a record with ${record.name} ${outcome}`, async ({ browser, url }) => {
      const editor = await EditorPage.open(browser, url);
      try {
        await editor.play(parseScript(PAINT_A));
        const records = await readRecords(editor.page);
        if (records.length !== 1) throw new Error(`${records.length} recovery records after a paint`);
        const [name, sound] = records[0];
        await writeRecord(editor.page, name, record.make(Buffer.from(sound, 'base64')));
        await editor.reload();
        if (record.sound) {
          await offered(editor);
          expectPictures(await look(editor, YES), await restored(PAINT_A));
        } else {
          expectPictures(await look(editor), await fresh());
          expectPictures(await look(editor, PAINT_A), await painted());
        }
        if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
      } finally {
        await editor.close();
      }
    });
  }
  return checks;
}
