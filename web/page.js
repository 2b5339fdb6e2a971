// The page around the editor: the canvas and its scale, pointer and key
// input, the text screen, and the folder kept in the browser (IDBFS). The
// browser host (src/platform/web_host.cpp) calls Module.brixoPage.
'use strict';

(function () {
  const FOLDER = '/brixo';
  const FILE_NAME = /^[^/\\\0]{1,64}\.(pac|fme|pal)$/i;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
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
  let persistent = false;    // the folder is kept in IndexedDB
  let folderDirty = false;   // a file of the folder changed since the flush
  let freeBytes = -1;

  function setState(state) { document.body.dataset.editor = state; }

  // Canvas ------------------------------------------------------------------

  // Whole-number scale that fits the window beside the side panel.
  function fitScale() {
    const aside = document.querySelector('aside');
    const room = window.innerWidth - Math.max(aside.offsetWidth, 240) - 48;
    const scale = Math.floor(Math.min(room / canvas.width, (window.innerHeight - 32) / canvas.height));
    const s = Math.max(1, scale);
    canvas.style.width = canvas.width * s + 'px';
    canvas.style.height = canvas.height * s + 'px';
  }
  window.addEventListener('resize', fitScale);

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
  // key { key }.
  function deliver(event) {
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

  // Delivers every motion sample of a pointer event.
  function onPointer(event) {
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
    Escape: 27, Enter: 13, Backspace: 8, Tab: 9,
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
  window.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) return;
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

  function folderNames() {
    try {
      return FS.readdir(FOLDER).filter((n) => n !== '.' && n !== '..' &&
        FS.isFile(FS.stat(FOLDER + '/' + n).mode)).sort();
    } catch (e) {
      return [];
    }
  }

  function listFolder() {
    fileList.textContent = '';
    for (const name of folderNames()) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#';
      a.textContent = name;
      a.download = name;
      a.addEventListener('click', (event) => {
        event.preventDefault();
        const bytes = FS.readFile(FOLDER + '/' + name);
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
      li.appendChild(document.createTextNode(' (' + FS.stat(FOLDER + '/' + name).size + ' bytes)'));
      fileList.appendChild(li);
    }
    freeSpace.textContent = freeBytes >= 0 ? 'Free space: ' + Math.floor(freeBytes) + ' bytes' : '';
  }

  function syncFolder(populate) {
    return new Promise((resolve) => FS.syncfs(populate, (error) => resolve(error)));
  }

  // Writes what changed in the folder to IndexedDB.
  async function flushFolder() {
    if (!folderDirty) return;
    folderDirty = false;
    if (persistent) {
      const error = await syncFolder(false);
      if (error) say('The folder could not be saved in the browser: ' + error);
    }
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

  // Notes every change of a file in the folder, for the flush at the next poll.
  function watchFolder() {
    const inFolder = (path) => typeof path === 'string' && path.startsWith(FOLDER + '/');
    const wrap = (name, changes) => {
      const original = FS[name];
      FS[name] = function (...args) {
        if (changes(...args)) folderDirty = true;
        return original.apply(this, args);
      };
    };
    wrap('write', (stream) => stream && inFolder(stream.path));
    wrap('truncate', (path) => typeof path !== 'string' || inFolder(absolute(path)));
    wrap('ftruncate', () => true);
    wrap('mknod', (path) => inFolder(absolute(path)));
    wrap('unlink', (path) => inFolder(absolute(path)));
    wrap('rename', (from, to) => inFolder(absolute(from)) || inFolder(absolute(to)));
  }
  function absolute(path) {
    return typeof path === 'string' && !path.startsWith('/') ? FS.cwd() + '/' + path : path;
  }

  // Adds files from the user's disk to the folder (replacing a file of the
  // same name in any case).
  async function addFiles(files) {
    const added = [];
    const refused = [];
    for (const file of files) {
      if (!FILE_NAME.test(file.name)) {
        refused.push(file.name);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      for (const old of folderNames()) {
        if (old.toLowerCase() === file.name.toLowerCase()) FS.unlink(FOLDER + '/' + old);
      }
      FS.writeFile(FOLDER + '/' + file.name, bytes);
      added.push(file.name);
    }
    folderDirty = true;
    await flushFolder();
    canvas.focus();
    const parts = [];
    if (added.length) parts.push('Added ' + added.join(', ') + '.');
    if (refused.length) parts.push('Not added (only .PAC, .FME and .PAL files): ' + refused.join(', ') + '.');
    say(parts.join(' '));
  }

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

  // Mounts the folder and reads it back from IndexedDB; a browser that will
  // not keep it (private window, storage refused) gets a folder in memory.
  async function openFolder() {
    FS.mkdir(FOLDER);
    try {
      if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, FOLDER);
      const error = await syncFolder(true);
      if (error) throw error;
      persistent = true;
    } catch (e) {
      try { FS.unmount(FOLDER); } catch (ignored) { /* was not mounted */ }
      persistent = false;
      storageNote.textContent = 'This browser does not let the page keep a folder, so files live ' +
        'in memory until the page is closed: download the ones you want to keep.';
    }
    FS.chdir(FOLDER);
    watchFolder();
    await estimateFreeSpace();
    listFolder();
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
      folderChanged: () => folderDirty,
      flushFolder,
      freeBytes: () => freeBytes,
      ended: () => {
        setState('ended');
        document.getElementById('ended').hidden = false;
      },
    },
  };
})();
