// The page around the editor: the canvas (sized by layout.js), pointer and
// key input, the text screen, and the folder kept in the browser
// (folder.js). The browser host (src/platform/web_host.cpp) calls
// Module.brixoPage.
'use strict';

(function () {
  const FOLDER = '/brixo';
  // The recovery files of unsaved work, one per tab's editor, kept in a
  // database of their own and never listed (see web_main.cpp).
  const RECOVERY_FOLDER = '/brixo-recovery';
  const RECOVERY_DATABASE = 'brixo-recovery';
  const FILE_LIMIT = 1 << 20;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const main = document.querySelector('main');
  const consoleBox = document.getElementById('console');
  const fileList = document.getElementById('file-list');
  const pageMessage = document.getElementById('page-message');
  const storageNote = document.getElementById('storage-note');
  const freeSpace = document.getElementById('free-space');

  // Input: the events delivered and not yet taken by the editor, whose
  // input rule decides what each of its polls sees.
  let pointer = { x: 0, y: 0, buttons: 0 };  // as last delivered
  let events = [];
  let eventsTaken = 0;       // events[0 .. eventsTaken - 1] are taken
  let wake = null;           // ends the editor's current wait for input
  let inputSince = null;     // time stamp of the first input not yet shown
  let handledSince = null;   // when the page's handler took that input
  let firstPicture = true;
  let folder = null;         // the folder (folder.js), once open
  let recovery = null;       // the recovery folder, once open
  const locks = new Map();   // name -> releases the Web Lock this tab holds
  let freeBytes = -1;

  function setState(state) { document.body.dataset.editor = state; }

  // Canvas ------------------------------------------------------------------

  const fitScale = BrixoLayout.keep(canvas, main);

  // Draws a box of RGBA pixels at (x, y) of a screen_width x screen_height
  // screen; a screen of no size is the text mode, shown beside the canvas.
  function present(rgba, x, y, width, height, screenWidth, screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      return;
    }
    if (canvas.width !== screenWidth || canvas.height !== screenHeight) {
      canvas.width = screenWidth;
      canvas.height = screenHeight;
      fitScale();
    }
    context.putImageData(new ImageData(rgba, width, height), x, y);
    const now = performance.now();
    if (firstPicture) {
      firstPicture = false;
      performance.mark('brixo-first-picture');
    }
    if (inputSince !== null) {
      performance.measure('brixo-input-to-picture', { start: inputSince, end: now });
      performance.measure('brixo-handler-to-picture', { start: handledSince, end: now });
      inputSince = null;
    }
  }

  // Input -------------------------------------------------------------------

  function wakeEditor() {
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  // Hands one event to the editor: a pointer sample { x, y, buttons } or a
  // key { key }. Once the editor has ended nobody takes them.
  function deliver(event) {
    if (document.body.dataset.editor === 'ended') return;
    events.push(event);
    wakeEditor();
  }

  function takeEvent() {
    if (eventsTaken === events.length) return null;
    const event = events[eventsTaken++];
    if (eventsTaken === events.length) {
      events = [];
      eventsTaken = 0;
    }
    return event;
  }

  // Resolves after one turn of the page's event loop (a message task, which
  // the browser does not delay as it does nested timers).
  const turns = new MessageChannel();
  const turnsWaiting = [];
  turns.port1.onmessage = () => turnsWaiting.shift()();
  function yieldToPage() {
    return new Promise((resolve) => {
      turnsWaiting.push(resolve);
      turns.port2.postMessage(0);
    });
  }

  // Notes when the first input not yet on the screen came, for the
  // input-to-picture figures (User Timing entries).
  function noteInput(event) {
    if (inputSince !== null) return;
    inputSince = event.timeStamp;
    handledSince = performance.now();
  }

  // The screen pixel under a pointer event, in the current mode.
  function screenPoint(event, rect, buttons) {
    return {
      x: Math.floor((event.clientX - rect.left) * canvas.width / rect.width),
      y: Math.floor((event.clientY - rect.top) * canvas.height / rect.height),
      buttons,
    };
  }

  // Delivers every motion sample of a pointer event. Of several fingers on
  // a touch screen only the first is the pointer.
  function onPointer(event) {
    if (!event.isPrimary) {
      event.preventDefault();
      return;
    }
    if (event.type === 'pointerdown') {
      canvas.setPointerCapture(event.pointerId);
      canvas.focus();
    }
    event.preventDefault();
    const rect = canvas.getBoundingClientRect();
    const buttons = event.type === 'pointercancel' ? 0 : event.buttons & 7;
    const coalesced = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    noteInput(event);
    for (const e of coalesced.length ? coalesced : [event]) {
      pointer = screenPoint(e, rect, buttons);
      deliver(pointer);
    }
  }
  // A page that loses the focus with a button down sees no release: the
  // buttons count as released.
  window.addEventListener('blur', () => {
    if (!pointer.buttons) return;
    pointer = { ...pointer, buttons: 0 };
    deliver(pointer);
  });
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel']) {
    canvas.addEventListener(type, onPointer);
  }
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Keys as the keyboard read gives them: a character, or 256 + scan code.
  const NAMED_KEYS = {
    Escape: 27, Enter: 13, Backspace: 8,
    ArrowLeft: 256 + 0x4b, ArrowRight: 256 + 0x4d, ArrowUp: 256 + 0x48, ArrowDown: 256 + 0x50,
    Home: 256 + 0x47, End: 256 + 0x4f, PageUp: 256 + 0x49, PageDown: 256 + 0x51,
    Insert: 256 + 0x52, Delete: 256 + 0x53,
  };
  // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo: the control codes 26 and 25.
  const UNDO_KEY = 26;
  const REDO_KEY = 25;
  function keyCode(event) {
    if (event.ctrlKey && !event.altKey && !event.metaKey) {
      const letter = event.key.toLowerCase();
      if (letter === 'z') return event.shiftKey ? REDO_KEY : UNDO_KEY;
      if (letter === 'y') return REDO_KEY;
      return -1;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return -1;
    if (event.key in NAMED_KEYS) return NAMED_KEYS[event.key];
    const f = /^F([1-9]|10)$/.exec(event.key);
    if (f) return 256 + 58 + Number(f[1]);
    if (event.key.length === 1) {
      const c = event.key.charCodeAt(0);
      if (c >= 32 && c <= 126) return c;
    }
    return -1;
  }
  // Keys go to the editor only while the canvas has the focus; Tab is left
  // to the browser, so the focus moves on to the page's controls.
  canvas.addEventListener('keydown', (event) => {
    const code = keyCode(event);
    if (code < 0) return;
    event.preventDefault();
    noteInput(event);
    deliver({ key: code });
  });

  // Text screen -------------------------------------------------------------

  // The text screen's colours in ANSI order (black, red, green, yellow,
  // blue, magenta, cyan, white), normal and bright.
  const ANSI_COLOURS = ['#000', '#a00', '#0a0', '#a50', '#00a', '#a0a', '#0aa', '#aaa'];
  const ANSI_BRIGHT = ['#555', '#f55', '#5f5', '#ff5', '#55f', '#f5f', '#5ff', '#fff'];
  let textColour = '#aaa';
  // Prints one console line, taking the escapes for clear and colour.
  function print(line) {
    const parts = String(line).split(/(\x1b\[[0-9;]*[A-Za-z])/);
    for (const part of parts) {
      const esc = /^\x1b\[([0-9;]*)([A-Za-z])$/.exec(part);
      if (!esc) {
        if (part) {
          const span = document.createElement('span');
          span.style.color = textColour;
          span.textContent = part;
          consoleBox.appendChild(span);
        }
      } else if (esc[2] === 'J') {
        consoleBox.textContent = '';
      } else if (esc[2] === 'm') {
        const n = Number(esc[1] || 0);
        if (n >= 30 && n <= 37) textColour = ANSI_COLOURS[n - 30];
        else if (n >= 90 && n <= 97) textColour = ANSI_BRIGHT[n - 90];
        else if (n === 0 || n === 39) textColour = '#aaa';
      }
    }
    consoleBox.appendChild(document.createTextNode('\n'));
  }

  // Folder ------------------------------------------------------------------

  function say(text) { pageMessage.textContent = text; }

  function listFolder() {
    fileList.textContent = '';
    for (const { name, size } of folder ? folder.list() : []) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#';
      a.textContent = name;
      a.download = name;
      a.setAttribute('aria-label', `Download ${name}, ${size} bytes`);
      a.addEventListener('click', (event) => {
        event.preventDefault();
        const bytes = folder.bytes(name);
        if (bytes === null) return;
        const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
      });
      li.appendChild(a);
      li.appendChild(document.createTextNode(' (' + size + ' bytes)'));
      fileList.appendChild(li);
    }
    freeSpace.textContent = freeBytes >= 0 ? 'Free space: ' + Math.floor(freeBytes) + ' bytes' : '';
  }

  const folderChanged = () => (folder !== null && folder.changed()) ||
    (recovery !== null && recovery.changed());

  // Writes what changed in the folder and the recovery folder to the
  // browser's storage.
  async function flushFolder() {
    if (recovery && recovery.changed()) {
      const error = await recovery.flush();
      if (error) say('Unsaved work could not be kept in the browser: ' + error);
    }
    if (!folder || !folder.changed()) return;
    const error = await folder.flush();
    if (error) say('The folder could not be saved in the browser: ' + error);
    await estimateFreeSpace();
    listFolder();
  }

  // The browser's storage estimate: what the page may still store.
  async function estimateFreeSpace() {
    try {
      if (navigator.storage && navigator.storage.estimate) {
        const estimate = await navigator.storage.estimate();
        if (estimate.quota !== undefined) freeBytes = Math.max(0, estimate.quota - (estimate.usage || 0));
      }
    } catch (e) { /* no estimate: the editor uses its own figure */ }
  }

  // Why the editor could never open a file of this name and size, or ''
  // when it can: a pack is N.PAC (N from 1 to 200); frames and palettes are
  // typed in an entry of 8 characters, from the blank to '}', with no blank
  // at the end; no pack, frame or palette comes near FILE_LIMIT bytes.
  function refusal(name, size) {
    if (size > FILE_LIMIT) return 'over 1 MB: no pack, frame or palette is that large';
    const dot = name.lastIndexOf('.');
    const base = dot < 0 ? name : name.slice(0, dot);
    const extension = dot < 0 ? '' : name.slice(dot + 1).toUpperCase();
    if (extension === 'PAC') {
      return /^[1-9][0-9]{0,2}$/.test(base) && Number(base) <= 200 ? ''
        : 'a pack is named N.PAC, with N from 1 to 200';
    }
    if (extension !== 'FME' && extension !== 'PAL') return 'only .PAC, .FME and .PAL files';
    if (base.length < 1 || base.length > 8) return 'an FME or PAL name has 1 to 8 characters before the dot';
    if (!/^[ -|}]*[!-|}]$/.test(base) || base.includes('/') || base.includes('\\')) {
      return "an FME or PAL name is typed in the editor: letters, digits and the signs from the blank to '}', " +
        "but no '/', '\\' and no blank at the end";
    }
    return '';
  }

  // Adds files from the user's disk to the folder (replacing a file of the
  // same name in any case), refusing names the editor cannot open.
  async function addFiles(files) {
    if (!folder) {
      say('The folder is not open yet: add the files again in a moment.');
      return;
    }
    const added = [];
    const refused = new Map();  // reason -> names
    for (const file of files) {
      let reason = refusal(file.name, file.size);
      if (!reason) {
        try {
          folder.add(file.name, new Uint8Array(await file.arrayBuffer()));
          added.push(file.name);
          continue;
        } catch (e) {
          reason = 'it could not be read (a folder, or a file that went away)';
        }
      }
      refused.set(reason, [...(refused.get(reason) || []), file.name]);
    }
    await flushFolder();
    canvas.focus();
    const parts = [];
    if (added.length) parts.push('Added ' + added.join(', ') + '.');
    for (const [reason, names] of refused) parts.push(`Not added (${reason}): ${names.join(', ')}.`);
    say(parts.join(' '));
  }

  document.getElementById('open-button').addEventListener('click', () => document.getElementById('open').click());
  document.getElementById('open').addEventListener('change', (event) => {
    addFiles(Array.from(event.target.files));
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer) addFiles(Array.from(event.dataTransfer.files));
  });
  document.getElementById('restart').addEventListener('click', () => location.reload());

  // Says where the folder lives and whether the browser keeps it.
  function noteStorage(kept) {
    if (!folder.kept) {
      storageNote.textContent = 'This browser does not let the page keep a folder, so files live ' +
        'in memory until the page is closed: download the ones you want to keep.';
      return;
    }
    const keeping = kept === true
      ? 'The browser has agreed to keep it until you clear this site\'s data.'
      : 'The browser has not agreed to keep it: it may clear the folder when its storage runs low.';
    storageNote.textContent = 'This folder lives in this browser alone, shared by its tabs of this page. ' +
      keeping + ' A private window drops the folder when it closes: download the files you want to keep.';
  }

  // Opens the folder and makes it current; a browser that will not keep it
  // (storage refused) gets a folder in memory.
  async function openFolder() {
    folder = await BrixoFolder.open(FS, FOLDER, { tell: say, changed: listFolder });
    // The in-memory file system's root lets anyone write by default; the
    // editor keeps recovery files only below folders no one else may change.
    FS.chmod('/', 0o755);
    recovery = await BrixoFolder.open(FS, RECOVERY_FOLDER, { tell: say, changed: () => {}, own: RECOVERY_DATABASE });
    FS.chdir(FOLDER);
    noteStorage(null);
    await estimateFreeSpace();
    listFolder();
    if (folder.kept) BrixoFolder.askToKeep().then(noteStorage);
  }

  // The offline copy of the page's files (sw.js); the page works without it.
  // A newer build taking over a page that an older one started runs from
  // the next reload on.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    const olderBuild = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (olderBuild) say('A newer build of the page is in place: it starts at the next reload.');
    });
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {});
    });
  }

  window.Module = {
    print,
    printErr: (line) => console.warn(line),
    // A fault inside the module ends the editor; the page says so and offers a restart.
    onAbort: (what) => {
      say('The editor stopped on an internal error: ' + what);
      Module.brixoPage.ended();
    },
    canvas,
    preRun: [() => {
      addRunDependency('brixo-folder');
      openFolder().then(() => removeRunDependency('brixo-folder'));
    }],
    onRuntimeInitialized: () => {
      setState('running');
      fitScale();
      // The editor starts with the keys, as a program in a window of its own
      // (the focus ring shows once the keyboard moves the focus).
      canvas.focus({ focusVisible: false });
      Module.callMain([]);
    },
    brixoPage: {
      takeEvent,
      present,
      setPointerVisible: (visible) => { document.body.dataset.pointer = visible ? 'shown' : 'hidden'; },
      setBusy: (busy) => setState(busy ? 'running' : 'waiting'),
      // Resolves at the next event delivered, or after timeoutMs (none when
      // negative); events delivered but not taken end it after one turn of
      // the event loop, so the page always gets its thread back.
      waitForInput: (timeoutMs) => new Promise((resolve) => {
        // The editor has shown what the input before this wait changed.
        inputSince = null;
        if (eventsTaken < events.length) {
          yieldToPage().then(resolve);
          return;
        }
        let timer = null;
        wake = () => {
          if (timer !== null) clearTimeout(timer);
          setState('running');
          resolve();
        };
        if (timeoutMs >= 0) timer = setTimeout(wakeEditor, timeoutMs);
        setState('waiting');
      }),
      yieldToPage,
      folderChanged,
      // Resolves to 1 once this tab holds the Web Lock `name` (until the tab
      // goes or releaseLock), 0 when another live tab holds it, -1 without
      // Web Locks.
      takeLock: (name) => new Promise((resolve) => {
        if (!navigator.locks || !navigator.locks.request) {
          resolve(-1);
          return;
        }
        navigator.locks.request(name, { ifAvailable: true }, (lock) => {
          if (!lock) {
            resolve(0);
            return undefined;
          }
          resolve(1);
          return new Promise((release) => locks.set(name, release));
        }).catch(() => resolve(-1));
      }),
      releaseLock: (name) => {
        const release = locks.get(name);
        locks.delete(name);
        if (release) release();
      },
      flushFolder,
      freeBytes: () => freeBytes,
      ended: () => {
        setState('ended');
        events = [];
        eventsTaken = 0;
        document.getElementById('ended').hidden = false;
      },
    },
  };
})();
