// Ordinary input that the editor's current wait does not read: a click
// whose release comes during a text entry, keys typed in a question box or
// a preview screen, a held button moved over an entry. Each case is sent to
// the page with a person's rhythm (a press, a pause, a release; a key down,
// a pause, a key up) and ends with the page answering and its canvas equal
// to the native editor's shots. `native` is the headless script of the same
// events in the order the editor reads them: a key typed in a box waits for
// the main loop's next key read, and a click made during an entry is not
// carried out.

// The points the cases use, in screen pixels (hands.mjs takes them too).
export const PAL = '515 157';
export const EXTRACT = '560 291';
export const LOAD_FME = '560 321';
export const SAVE = '615 37';
export const ERAS = '515 81';
export const PREV = '515 126';
export const YES = '560 100';
export const NO = '600 100';

export const freezeCases = [
  {
    name: 'click PAL, then type a letter',
    web: `click ${PAL}\nkey a\nshot typed.png\nkey Esc\nshot after.png\n`,
    native: `press ${PAL} left\nkey x\nkey a\nshot typed.png\nkey Esc\nrelease\nshot after.png\n`,
  },
  {
    name: 'click Extract to .FME',
    web: `click ${EXTRACT}\nshot entry.png\ntype ab\nkey Esc\nshot after.png\n`,
    native: `press ${EXTRACT} left\nkey x\nshot entry.png\ntype ab\nkey Esc\nrelease\nshot after.png\n`,
  },
  {
    name: 'click Load FME to Frame, name a frame that is not there',
    web: `click ${LOAD_FME}\nshot entry.png\ntype ab\nkey Enter\nshot message.png\nclick ${YES}\nshot after.png\n`,
    native: `press ${LOAD_FME} left\nkey x\nshot entry.png\ntype ab\nkey Enter\nrelease\n` +
      `shot message.png\nclick ${YES}\nshot after.png\n`,
  },
  {
    name: 'click Save, then Y with 120 ms between press and release',
    web: `click ${SAVE}\nclick ${YES} 120\nshot title.png\nkey Esc\nshot after.png\n`,
    native: `click ${SAVE}\npress ${YES} left\nshot title.png\nkey Esc\nrelease\nshot after.png\n`,
  },
  {
    name: 'Esc, then y in the Quit box',
    web: `move 300 300\nkey Esc\nkey y\nshot question.png\nclick ${NO}\nshot after.png\n`,
    native: `move 300 300\nkey Esc\nshot question.png\nmove ${NO}\nclick ${NO}\nkey y\nshot after.png\n`,
  },
  {
    name: 'Eras, then Enter in the Y/N box',
    web: `click ${ERAS}\nkey Enter\nshot question.png\nclick ${NO}\nshot after.png\n`,
    native: `click ${ERAS}\nshot question.png\nmove ${NO}\nclick ${NO}\nkey Enter\nshot after.png\n`,
  },
  {
    name: 'Prev, then any key',
    web: `click ${PREV}\nkey q\nshot preview.png\nclick 10 10\nshot after.png\n`,
    native: `click ${PREV}\nshot preview.png\nmove 10 10\nclick 10 10\nkey q\nshot after.png\n`,
  },
  {
    name: 'a held button on Extract to .FME, then a 1 px move',
    web: `move ${EXTRACT}\npress ${EXTRACT}\nmove 561 291\nshot entry.png\nrelease\nkey Esc\nshot after.png\n`,
    native: `press ${EXTRACT} left\nkey x\nshot entry.png\nkey Esc\nrelease\nmove 561 291\nshot after.png\n`,
  },
];

// A person's pauses: between two actions, and within a click and a key stroke.
const BETWEEN_MS = 150;
const CLICK_MS = 90;
const KEY_MS = 60;
// How long the page has to answer before it counts as frozen.
const ANSWER_MS = 5000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `promise`, or a failure saying what did not answer within ANSWER_MS.
function answered(promise, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`the page does not answer (${what})`)), ANSWER_MS);
    }),
  ]);
}

// Plays a case's web events on `editor` (an EditorPage): move X Y, click
// X Y [MS], rclick X Y [MS], press X Y, release, key NAME (Playwright's
// names, and Esc), type TEXT, shot FILE. Returns the
// canvas at each shot (none when `pictures` is false: the reading of the
// canvas is a long task of its own). Nothing waits for the editor between
// two events but the shots, which wait until it waits for input.
export async function playFreezeCase(editor, events, { pictures = true } = {}) {
  const { page } = editor;
  const shots = {};
  for (const line of events.trim().split('\n')) {
    const [word, ...args] = line.split(' ');
    const point = async () => {
      const p = await editor.clientPoint(Number(args[0]), Number(args[1]));
      await answered(page.mouse.move(p.x, p.y), line);
    };
    if (word === 'move') {
      await point();
    } else if (word === 'click' || word === 'rclick') {
      const button = word === 'click' ? 'left' : 'right';
      await point();
      await answered(page.mouse.down({ button }), line);
      await sleep(args[2] ? Number(args[2]) : CLICK_MS);
      await answered(page.mouse.up({ button }), line);
    } else if (word === 'press') {
      await point();
      await answered(page.mouse.down(), line);
    } else if (word === 'release') {
      await answered(page.mouse.up(), line);
    } else if (word === 'key' || word === 'type') {
      const keys = word === 'key' ? [args[0] === 'Esc' ? 'Escape' : args[0]] : [...args.join(' ')];
      for (const key of keys) {
        await answered(page.keyboard.down(key), line);
        await sleep(KEY_MS);
        await answered(page.keyboard.up(key), line);
        await sleep(BETWEEN_MS / 2);
      }
    } else if (word === 'shot') {
      await answered(editor.idle(), line);
      if (pictures) shots[args[0]] = await answered(editor.canvas(), line);
    } else {
      throw new Error(`unknown event ${line}`);
    }
    await sleep(BETWEEN_MS);
  }
  await answered(page.evaluate(() => document.body.dataset.editor), 'at the end');
  return shots;
}
