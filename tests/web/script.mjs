// The headless editor's event scripts, read into events that a browser
// driver sends as real pointer and key events.

// Named keys of the scripts, as Playwright names them.
const KEY_NAMES = {
  Esc: 'Escape', Enter: 'Enter', Backspace: 'Backspace',
  Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
  'Ctrl+Z': 'Control+z', 'Ctrl+Y': 'Control+y', 'Ctrl+Shift+Z': 'Control+Shift+Z',
};
const BUTTONS = { left: ['left'], right: ['right'], middle: ['middle'], both: ['left', 'right'] };

// Events of a script: { kind: 'move' | 'press' | 'release' | 'key' | 'wait' | 'shot', ... }.
export function parseScript(text) {
  const events = [];
  text.split('\n').forEach((raw, index) => {
    const line = raw.replace(/\r$/, '');
    const content = line.trimStart();
    if (!content || content.startsWith('#')) return;
    const words = content.split(/[ \t]+/).filter(Boolean);
    const name = words[0];
    const rest = content.slice(name.length + 1);
    const at = { line: index + 1 };
    const position = () => ({ x: Number(words[1]), y: Number(words[2]) });
    if (name === 'move') {
      events.push({ ...at, kind: 'move', ...position() });
    } else if (name === 'press') {
      events.push({ ...at, kind: 'press', ...position(), buttons: BUTTONS[words[3]] });
    } else if (name === 'click' || name === 'rclick') {
      const buttons = name === 'click' ? ['left'] : ['right'];
      // One click: the release follows the press at once, as a user's does,
      // whatever the press set going (a playback ends at the release).
      events.push({ ...at, kind: 'press', ...position(), buttons, click: true });
    } else if (name === 'release') {
      events.push({ ...at, kind: 'release' });
    } else if (name === 'hold') {
      events.push({ ...at, kind: 'wait' });
    } else if (name === 'key') {
      const key = rest.length === 1 ? rest : rest.trim();
      events.push({ ...at, kind: 'key', key: KEY_NAMES[key] || key, keyLine: true });
    } else if (name === 'type') {
      for (const c of rest) events.push({ ...at, kind: 'key', key: c });
    } else if (name === 'shot') {
      events.push({ ...at, kind: 'shot', path: rest.trim() });
    } else {
      throw new Error(`line ${index + 1}: unknown event ${name}`);
    }
  });
  return reorderSpareKeys(events);
}

// A script gives a command that opens a name entry a spare key right after
// its press: the headless run reads it in the same pass as the press. In the
// page the pass after the press has already begun, so the spare key goes
// just before the press, where the main loop reads and ignores it as well.
function reorderSpareKeys(events) {
  const out = [];
  for (let i = 0; i < events.length; ++i) {
    const event = events[i];
    const next = events[i + 1];
    if (event.kind === 'press' && next && next.keyLine) {
      out.push(next, event);
      ++i;
    } else {
      out.push(event);
    }
  }
  return out;
}
