// What a hand does in each of the editor's waits, in the page: the Y/N
// boxes, the message box, the name and title entries, the two 320 x 200
// previews and the playback, each met with clicks (a press, a pause, a
// release), right clicks, keys, Esc and Enter at a person's pace
// (freeze.mjs), each row ending with the page answering and its canvas equal
// to the native headless editor's shots, and its folder equal to the native
// run's. Then the tab closed (reloaded) in each wait: what was written
// stays, nothing half-answered is written, and the editor starts again as
// the native one does on that folder. Then one wait with a second tab
// adding to the folder. Cells the freeze table and run.mjs hold already are
// not repeated here. A page has no close request of its own to send (the
// window's close button): closing or reloading the tab is its only close.
// handChecks(tools) gives the checks; run.mjs runs them beside its own.
import { EditorPage } from './browser.mjs';
import { ERAS, EXTRACT, LOAD_FME, NO, PAL, PREV, SAVE, YES, playFreezeCase } from './freeze.mjs';
import { parseScript } from './script.mjs';

// The points the rows use beside the freeze cases', in screen pixels.
const ANPR = '519 142';
const ANIMATE = '575 232';
// File Num pauses a quarter of a second after its press (and steps on
// while held), so the next click waits for the editor, as a person's does.
const FILE_NUM = '510 76';
const LOAD = '567 37';
// Between the yes and the no zones of a box: neither.
const BETWEEN = '588 100';
const GRID = '300 300';
// On the 320 x 200 screen, and off the previewed square.
const OFF_PREVIEW = '10 10';
const ON_PREVIEW = '160 100';

// The frame file the rows load: the demo pack's first slot with a cell
// painted, extracted under the entry's own starting name.
const FRAME_NAME = 'Filename.FME';
const extractFrame = `click 490 20\npress 41 41 left\nmove 61 41\nrelease\npress ${EXTRACT} left\nkey x\n` +
  `key Enter\nrelease\nmove ${YES}\nclick ${YES}\n`;

// AnimEnd down to 4 and Loop down to 1: a playback of four slots, once
// (played without pauses: it only sets the counters up).
const SHORT_ANIMATION = [...Array(28).fill('rclick 619 246'), 'rclick 547 276', 'rclick 547 276', ''].join('\n');

// A palette the folder holds under an 8-letter name, typed over "Filename".
const PALETTE_NAME = 'PALETTE8.PAL';

// Rows: `web` is played with a person's rhythm (freeze.mjs), after `setup`
// (a headless script, played without pauses); `native` is the headless
// script of the same events in the order the editor reads them, after the
// same setup: keys typed in a box that reads only the mouse wait for the
// next key read; clicks made during an entry are not carried out; a command
// that opens an entry from the main loop takes a spare key with its press.
const rows = [
  {
    name: 'the Quit box: a click on the grid, a right click on Y and a click between Y and N leave it; Enter and Esc typed in it are read after No, and Esc asks again',
    web: `move ${GRID}\nkey Esc\nshot open.png\nclick ${GRID}\nrclick ${YES}\nclick ${BETWEEN}\nkey Enter\nkey Esc\n` +
      `shot kept.png\nclick ${NO}\nshot again.png\nclick ${NO}\nshot after.png\n`,
    native: `move ${GRID}\nkey Esc\nshot open.png\nclick ${GRID}\nmove ${YES}\nrclick ${YES}\nmove ${BETWEEN}\n` +
      `click ${BETWEEN}\nshot kept.png\nmove ${NO}\nclick ${NO}\nkey Enter\nkey Esc\nshot again.png\nmove ${NO}\n` +
      `click ${NO}\nshot after.png\n`,
  },
  {
    name: 'the Erase box: Y erases the frame, and the Esc typed in it then opens the Quit box',
    web: `click ${ERAS}\nkey Esc\nshot open.png\nclick ${YES}\nshot erased.png\nclick ${NO}\nshot after.png\n`,
    native: `move ${ERAS}\nclick ${ERAS}\nshot open.png\nmove ${YES}\nclick ${YES}\nkey Esc\nshot erased.png\n` +
      `move ${NO}\nclick ${NO}\nshot after.png\n`,
  },
  {
    name: 'the SameNum? box: a key typed in it goes to the title entry after No; Esc there, then No to "  Save  ", writes nothing',
    files: true,
    web: `click ${SAVE}\ntype q\nrclick ${YES}\nshot open.png\nclick ${NO}\nshot title.png\nkey Esc\nshot question.png\n` +
      `click ${NO}\nshot after.png\n`,
    native: `move ${SAVE}\nclick ${SAVE}\nshot open.png\nmove ${YES}\nrclick ${YES}\nmove ${NO}\npress ${NO} left\n` +
      `key q\nshot title.png\nkey Esc\nshot question.png\nrelease\nmove ${NO}\nclick ${NO}\nshot after.png\n`,
  },
  {
    name: 'the SameNum? box: Esc typed in it, then Y: the Esc ends the title entry at once, and No to OvrWrite keeps the pack',
    files: true,
    web: `click ${SAVE}\nkey Esc\nclick ${YES}\nshot question.png\nclick ${NO}\nshot after.png\n`,
    native: `move ${SAVE}\nclick ${SAVE}\nmove ${YES}\npress ${YES} left\nkey Esc\nshot question.png\nrelease\n` +
      `move ${NO}\nclick ${NO}\nshot after.png\n`,
  },
  {
    name: 'the Save title entry: a click on Eras in it is not carried out; Backspace, the arrows and letters edit it; Enter asks OvrWrite and Y writes the pack',
    files: true,
    web: `click ${SAVE}\nclick ${YES}\nclick ${ERAS}\ntype AB\nkey Backspace\nkey ArrowLeft\nkey ArrowRight\n` +
      `key ArrowRight\ntype C\nshot title.png\nkey Enter\nshot question.png\nclick ${YES}\nshot after.png\n`,
    native: `move ${SAVE}\nclick ${SAVE}\nmove ${YES}\npress ${YES} left\ntype AB\nkey Backspace\nkey Left\n` +
      `key Right\nkey Right\ntype C\nshot title.png\nkey Enter\nshot question.png\nrelease\nmove ${YES}\n` +
      `click ${YES}\nshot after.png\n`,
  },
  {
    name: 'the Extract to .FME entry: a click on Eras in it is not carried out; Enter asks "Save FME" and Y writes the frame',
    files: true,
    web: `click ${EXTRACT}\nclick ${ERAS}\nkey ArrowRight\ntype X\nshot entry.png\nkey Enter\nshot question.png\n` +
      `click ${YES}\nshot after.png\n`,
    native: `press ${EXTRACT} left\nkey x\nkey Right\ntype X\nshot entry.png\nkey Enter\nshot question.png\n` +
      `release\nmove ${YES}\nclick ${YES}\nshot after.png\n`,
  },
  {
    name: 'the "Load FME" box: a right click on Y leaves it, Y loads the frame, and the Esc typed in it then opens the Quit box',
    frame: true,
    web: `click ${LOAD_FME}\nkey Enter\nshot question.png\nkey Esc\nrclick ${YES}\nclick ${YES}\nshot loaded.png\n` +
      `click ${NO}\nshot after.png\n`,
    native: `press ${LOAD_FME} left\nkey x\nkey Enter\nshot question.png\nrelease\nmove ${YES}\nrclick ${YES}\n` +
      `click ${YES}\nkey Esc\nshot loaded.png\nmove ${NO}\nclick ${NO}\nshot after.png\n`,
  },
  {
    name: 'the PAL entry: a palette of the folder typed over the name, Enter, a click on the grid leaves "Load PAL", Y loads it',
    palette: true,
    web: `click ${PAL}\ntype PALETTE8\nkey Enter\nshot question.png\nclick ${GRID}\nclick ${YES}\nshot loaded.png\n`,
    native: `press ${PAL} left\nkey x\ntype PALETTE8\nkey Enter\nshot question.png\nrelease\nmove ${GRID}\n` +
      `click ${GRID}\nmove ${YES}\nclick ${YES}\nshot loaded.png\n`,
  },
  {
    name: 'the "Doesnt Exist" message: a right click in it and a click on the grid leave it; Enter typed in it is read after; a click in it closes it',
    web: `move ${GRID}\nclick ${FILE_NUM}\nshot number.png\nclick ${LOAD}\nshot message.png\nrclick ${YES}\nclick ${GRID}\n` +
      `key Enter\nshot kept.png\nclick ${YES}\nshot after.png\n`,
    native: `move ${GRID}\nclick ${FILE_NUM}\nshot number.png\nclick ${LOAD}\nshot message.png\nmove ${YES}\nrclick ${YES}\n` +
      `move ${GRID}\nclick ${GRID}\nshot kept.png\nmove ${YES}\nclick ${YES}\nkey Enter\nshot after.png\n`,
  },
  {
    name: 'Prev: a right click leaves the preview; Esc typed in it opens the Quit box once a left click has ended it',
    web: `click ${PREV}\nrclick ${ON_PREVIEW}\nkey Esc\nshot preview.png\nclick ${OFF_PREVIEW}\nshot quit.png\n` +
      `click ${NO}\nshot after.png\n`,
    native: `click ${PREV}\nshot preview.png\nmove ${ON_PREVIEW}\nrclick ${ON_PREVIEW}\nmove ${OFF_PREVIEW}\n` +
      `click ${OFF_PREVIEW}\nkey Esc\nshot quit.png\nmove ${NO}\nclick ${NO}\nshot after.png\n`,
  },
  {
    name: 'AnPr after its playback: a right click leaves the preview; Esc typed in it opens the Quit box once a left click has ended it',
    setup: SHORT_ANIMATION,
    web: `click ${ANPR}\nshot preview.png\nrclick ${ON_PREVIEW}\nkey Esc\nshot kept.png\nclick ${OFF_PREVIEW}\n` +
      `shot quit.png\nclick ${NO}\nshot after.png\n`,
    native: `click ${ANPR}\nshot preview.png\nmove ${ON_PREVIEW}\nrclick ${ON_PREVIEW}\nshot kept.png\n` +
      `move ${OFF_PREVIEW}\nclick ${OFF_PREVIEW}\nkey Esc\nshot quit.png\nmove ${NO}\nclick ${NO}\nshot after.png\n`,
  },
];

// The rows, for the measurement of how long the page's thread is held
// (bench/web_holds.mjs).
export const handRows = rows;

// The folder a row starts with: the demo pack, and the frame file (`frame`,
// the native editor's) or the palette when the row reads one.
export function handRowFiles(row, { demoPack, colours, frame }) {
  return {
    '1.PAC': demoPack,
    ...(row.frame ? { [FRAME_NAME]: frame } : {}),
    ...(row.palette ? { [PALETTE_NAME]: colours } : {}),
  };
}

// Waits the tab is left in when it is closed; `playing` ones are closed
// while the editor runs, the others while it waits for input.
const closeStates = [
  { name: 'the Quit box', web: `move ${GRID}\nkey Esc\n` },
  { name: 'the Erase box', web: `click ${ERAS}\n` },
  { name: 'the SameNum? box', web: `click ${SAVE}\n` },
  { name: 'the Save title entry, typed in', web: `click ${SAVE}\nclick ${YES}\ntype AB\n` },
  { name: 'the OvrWrite box', web: `click ${SAVE}\nclick ${YES}\ntype AB\nkey Enter\n` },
  { name: 'the Extract to .FME entry, typed in', web: `click ${EXTRACT}\ntype AB\n` },
  { name: 'the "Save FME" box', web: `click ${EXTRACT}\nkey Enter\n` },
  { name: 'the "Load FME" box', web: `click ${LOAD_FME}\nkey Enter\n` },
  { name: 'the PAL entry', web: `click ${PAL}\n` },
  { name: 'the "Doesnt Exist" message', web: `move ${GRID}\nclick ${FILE_NUM}\nshot number.png\nclick ${LOAD}\n` },
  { name: 'Prev', web: `click ${PREV}\n` },
  { name: 'AnPr while it plays', web: `click ${ANPR}\n`, playing: true },
  { name: 'the Animate playback', web: `click ${ANIMATE}\n`, playing: true },
];

// The editor after the tab is opened again: its start screen, and the keys
// are its own (Esc asks Quit).
const START = `move ${GRID}\nshot start.png\nkey Esc\nshot quit.png\nmove ${NO}\nclick ${NO}\nshot after.png\n`;

export function handChecks({ runNative, pageWithFiles, expectPictures, expectFiles, demoPack, colours }) {
  const checks = [];
  const check = (name, body) => checks.push({ name, body });
  let frame = null;
  // The frame file, made once by the native editor.
  const frameFile = () => {
    frame ??= runNative({ '1.PAC': demoPack }, extractFrame).files[FRAME_NAME];
    if (!frame) throw new Error(`the native editor did not write ${FRAME_NAME}`);
    return frame;
  };
  const filesOf = (row) => handRowFiles(row, { demoPack, colours, frame: row.frame ? frameFile() : null });

  // The page's folder holds just `names`.
  const expectNames = async (editor, names, what) => {
    const listed = (await editor.fileNames()).sort();
    if (listed.join(' ') !== [...names].sort().join(' ')) throw new Error(`${what}: the folder holds ${listed.join(', ')}`);
  };

  for (const row of rows) {
    check(`a hand in ${row.name}`, async ({ browser, url }) => {
      const files = filesOf(row);
      const native = runNative(files, (row.setup || '') + row.native);
      const editor = await pageWithFiles(browser, url, files);
      try {
        if (row.setup) await editor.play(parseScript(row.setup));
        expectPictures(await playFreezeCase(editor, row.web), native.shots);
        if (row.files) {
          await expectNames(editor, Object.keys(native.files), 'after the row');
          await expectFiles(editor, native.files);
        }
        if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
      } finally {
        await editor.close();
      }
    });
  }

  check('a tab closed in each wait keeps the folder as written and starts again as the native editor does', async ({ browser, url }) => {
    const files = { '1.PAC': demoPack };
    const native = runNative(files, START);
    const editor = await pageWithFiles(browser, url, files);
    try {
      for (const state of closeStates) {
        try {
          await playFreezeCase(editor, state.web, { pictures: false });
          const now = await editor.page.evaluate(() => document.body.dataset.editor);
          if (now !== (state.playing ? 'running' : 'waiting')) throw new Error(`the editor is ${now} when the tab closes`);
          await editor.reload();
          expectPictures(await editor.play(parseScript(START)), native.shots);
          // Last: the download moves the focus to the file's link.
          await expectNames(editor, Object.keys(files), 'after the reload');
          if (!(await editor.download('1.PAC')).equals(demoPack)) throw new Error('1.PAC changed');
        } catch (error) {
          throw new Error(`${state.name}: ${error.message}`);
        }
      }
      if (editor.errors.length) throw new Error(`page errors: ${editor.errors.join('; ')}`);
    } finally {
      await editor.close();
    }
  });

  check('a tab closed at once after Y has written a pack or a frame keeps what was written; closed while Y is down, the file is whole, old or new',
    async ({ browser, url }) => {
      // The box's Y press writes; the tab closes as the button comes up, or
      // with the button still down, when the editor may not have read it yet.
      const writes = [
        { name: 'OvrWrite', web: `click ${SAVE}\nclick ${YES}\nkey Enter\n`,
          native: `move ${SAVE}\nclick ${SAVE}\nmove ${YES}\npress ${YES} left\nkey Enter\nrelease\nclick ${YES}\n` },
        { name: '"Save FME"', web: `click ${EXTRACT}\nkey Enter\n`,
          native: `press ${EXTRACT} left\nkey x\nkey Enter\nrelease\nclick ${YES}\n` },
      ];
      for (const write of writes) {
        for (const held of [false, true]) {
          const files = { '1.PAC': demoPack };
          const native = runNative(files, write.native);
          const editor = await pageWithFiles(browser, url, files);
          try {
            await playFreezeCase(editor, write.web, { pictures: false });
            const yes = await editor.clientPoint(...YES.split(' ').map(Number));
            await editor.page.mouse.move(yes.x, yes.y);
            await editor.page.mouse.down();
            if (!held) {
              await new Promise((resolve) => setTimeout(resolve, 90));
              await editor.page.mouse.up();
            }
            await editor.reload();
            const names = await editor.fileNames();
            const written = Object.keys(native.files).every((name) => names.includes(name)) &&
              (await editor.download('1.PAC')).equals(native.files['1.PAC']);
            if (written || !held) {
              await expectNames(editor, Object.keys(native.files), 'after the reload');
              await expectFiles(editor, native.files);
            } else {
              await expectNames(editor, Object.keys(files), 'after the reload, unwritten');
              await expectFiles(editor, files);
            }
          } catch (error) {
            throw new Error(`${write.name}${held ? ', Y held' : ''}: ${error.message}`);
          } finally {
            await editor.close();
          }
        }
      }
    });

  check('a frame another tab adds while the Load FME entry is open loads after Enter, as it does from the folder', async ({ browser, url }) => {
    const web = `click ${LOAD_FME}\nshot entry.png\n`;
    const rest = `key Enter\nshot question.png\nclick ${YES}\nshot loaded.png\n`;
    const native = runNative({ '1.PAC': demoPack, [FRAME_NAME]: frameFile() },
      `press ${LOAD_FME} left\nkey x\nshot entry.png\nkey Enter\nshot question.png\nrelease\nmove ${YES}\n` +
      `click ${YES}\nshot loaded.png\n`);
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const a = await EditorPage.openIn(context, url);
      await a.addFiles({ '1.PAC': demoPack });
      await a.reload();
      const shots = await playFreezeCase(a, web);
      const b = await EditorPage.openIn(context, url);
      await b.addFiles({ [FRAME_NAME]: frameFile() });
      await a.page.waitForFunction((name) => Array.from(document.querySelectorAll('#file-list a'),
        (link) => link.textContent).includes(name), FRAME_NAME, { timeout: 5000 });
      Object.assign(shots, await playFreezeCase(a, rest));
      expectPictures(shots, native.shots);
      if (a.errors.length || b.errors.length) throw new Error(`page errors: ${[...a.errors, ...b.errors].join('; ')}`);
    } finally {
      await context.close();
    }
  });

  return checks;
}
