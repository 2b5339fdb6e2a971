// The editor's folder in the browser: one folder for the whole origin, kept
// in IndexedDB as one record per file, so that every tab of the page works on
// the same files. The editor sees the folder as a directory of Emscripten's
// in-memory file system; this module notes which of its files the editor
// changed, writes just those records at the next flush, and tells the other
// tabs through a BroadcastChannel, which read the records back. When two
// tabs write the same file, the later write is the one kept; a tab whose own
// copy of a file another tab replaced is told when its editor next reads it.
'use strict';

window.BrixoFolder = (function () {
  const DATABASE = 'brixo-folder';
  const FILES = 'files';  // name -> { bytes, id }
  const META = 'meta';    // 'imported' -> true once an older folder was copied in
  const CHANNEL = 'brixo-folder';
  // The folder of the page's earlier builds: Emscripten's IDBFS mounted at
  // /brixo, one database of that name holding records keyed by full path.
  const OLD_DATABASE = '/brixo';
  const OLD_STORE = 'FILE_DATA';
  const O_ACCMODE = 3;
  const O_RDONLY = 0;
  const PRIVATE_FOLDER = 0o700;

  // A file of the folder that every tab sees: not a hidden temporary.
  const shared = (name) => name.length > 0 && !name.startsWith('.');

  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const committed = (transaction) => new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new Error('the write was abandoned'));
  });

  async function openDatabase(name) {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    const opening = indexedDB.open(name, 1);
    opening.onupgradeneeded = () => {
      opening.result.createObjectStore(FILES);
      opening.result.createObjectStore(META);
    };
    return done(opening);
  }

  // All records: a Map of name -> { bytes, id }.
  async function readAll(db) {
    const transaction = db.transaction(FILES, 'readonly');
    const store = transaction.objectStore(FILES);
    const [names, records] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
    return new Map(names.map((name, i) => [name, records[i]]));
  }

  // Copies the files of the earlier builds' folder in, once, when there is one.
  async function importOldFolder(db) {
    const meta = db.transaction(META, 'readonly').objectStore(META);
    if (await done(meta.get('imported'))) return;
    const found = indexedDB.databases ? (await indexedDB.databases()).some((d) => d.name === OLD_DATABASE) : false;
    const files = new Map();
    if (found) {
      const old = await done(indexedDB.open(OLD_DATABASE));
      try {
        if (old.objectStoreNames.contains(OLD_STORE)) {
          const store = old.transaction(OLD_STORE, 'readonly').objectStore(OLD_STORE);
          const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
          keys.forEach((key, i) => {
            const match = /^\/brixo\/([^/]+)$/.exec(String(key));
            const value = values[i];
            if (match && shared(match[1]) && value && value.contents instanceof Uint8Array) {
              files.set(match[1], value.contents);
            }
          });
        }
      } finally {
        old.close();
      }
    }
    const transaction = db.transaction([FILES, META], 'readwrite');
    for (const [name, bytes] of files) {
      transaction.objectStore(FILES).put({ bytes, id: 'imported' }, name);
    }
    transaction.objectStore(META).put(true, 'imported');
    await committed(transaction);
  }

  // Opens the folder at `path` of Emscripten's FS. `tell(text)` shows the
  // page's messages; `changed()` is called when another tab changed a file.
  // Resolves to the folder, kept in IndexedDB when the browser allows it
  // (`kept`), else in memory for this page only. A folder of the page's own
  // (`own`: the recovery files) has a database of that name, made private
  // (0700), and its tabs share no changes while they run: each tab reads the
  // records once, at its start.
  async function open(FS, path, { tell, changed, own = null }) {
    const tab = Math.random().toString(36).slice(2) + Date.now().toString(36);
    let serial = 0;
    const dirty = new Set();      // names the editor changed since the last flush
    const known = new Map();      // name -> id of the record this tab holds
    const ownWrites = new Set();  // names this tab has written
    const replaced = new Set();   // of those, names another tab wrote since
    let failed = [];              // names whose last write failed
    let applying = false;         // the folder is being changed from the store
    let peeking = false;          // the page, not the editor, is reading a file
    let db = null;
    let channel = null;

    if (own) FS.mkdir(path, PRIVATE_FOLDER);
    else FS.mkdir(path);
    try {
      db = await openDatabase(own || DATABASE);
      try {
        if (!own) await importOldFolder(db);
      } catch (e) { /* the old folder stays where it is; the new one starts empty */ }
      for (const [name, record] of await readAll(db)) {
        if (typeof name !== 'string' || !shared(name) || name.includes('/') ||
          !record || !(record.bytes instanceof Uint8Array)) continue;
        FS.writeFile(path + '/' + name, record.bytes);
        known.set(name, record.id);
      }
    } catch (e) {
      db = null;
    }

    // The folder's file name for a path or node of the FS, or null. Hidden
    // names are the editor's temporaries while it replaces a file: they
    // stay in this tab's memory.
    function nameOf(target) {
      let full = target;
      if (target && typeof target === 'object') full = FS.getPath(target);
      if (typeof full !== 'string') return null;
      if (!full.startsWith('/')) full = FS.cwd().replace(/\/$/, '') + '/' + full;
      const slash = full.lastIndexOf('/');
      const name = full.slice(slash + 1);
      return full.slice(0, slash) === path && shared(name) ? name : null;
    }
    function note(target) {
      const name = nameOf(target);
      if (name !== null && !applying) dirty.add(name);
    }
    const wrap = (method, before) => {
      const original = FS[method];
      FS[method] = function (...args) {
        before(...args);
        return original.apply(this, args);
      };
    };
    wrap('write', (stream) => stream && note(stream.node));
    wrap('truncate', (target) => note(target));
    wrap('ftruncate', (fd) => {
      const stream = FS.getStream(fd);
      if (stream) note(stream.node);
    });
    wrap('mknod', (target) => note(target));
    wrap('unlink', (target) => note(target));
    wrap('rename', (from, to) => {
      note(from);
      note(to);
    });
    wrap('open', (target, flags) => {
      const name = nameOf(target);
      if (peeking || name === null || !replaced.has(name)) return;
      const mode = typeof flags === 'string' ? FS.modeStringToFlags(flags) : flags;
      if ((mode & O_ACCMODE) !== O_RDONLY) return;
      replaced.delete(name);
      tell(`The editor read ${name} as another tab of this page last saved it.`);
    });

    // The regular file `name` of the folder, or null.
    function bytesOf(name) {
      const full = path + '/' + name;
      peeking = true;
      try {
        return FS.isFile(FS.stat(full).mode) ? FS.readFile(full) : null;
      } catch (e) {
        return null;
      } finally {
        peeking = false;
      }
    }

    // Takes another tab's records of `names` into the folder.
    async function takeRemote(names) {
      if (!db) return;
      const transaction = db.transaction(FILES, 'readonly');
      const store = transaction.objectStore(FILES);
      const records = await Promise.all(names.map((name) => done(store.get(name))));
      let any = false;
      names.forEach((name, i) => {
        // A change of this tab not yet flushed is the later write.
        if (dirty.has(name) || failed.includes(name)) return;
        const record = records[i];
        const id = record ? record.id : undefined;
        // This tab's own write, read back before its flush has finished.
        if (known.get(name) === id || (typeof id === 'string' && id.startsWith(tab + '.'))) return;
        applying = true;
        try {
          if (record && record.bytes instanceof Uint8Array) {
            FS.writeFile(path + '/' + name, record.bytes);
            known.set(name, id);
          } else {
            if (bytesOf(name) !== null) FS.unlink(path + '/' + name);
            known.delete(name);
          }
        } finally {
          applying = false;
        }
        if (ownWrites.has(name)) replaced.add(name);
        any = true;
      });
      if (any) changed();
    }

    if (db && !own && typeof BroadcastChannel !== 'undefined') {
      channel = new BroadcastChannel(CHANNEL);
      channel.onmessage = (event) => {
        const message = event.data;
        if (!message || message.tab === tab || !Array.isArray(message.names)) return;
        takeRemote(message.names.filter((n) => typeof n === 'string' && shared(n) && !n.includes('/')))
          .catch(() => {});
      };
    }

    const folder = {
      kept: db !== null,
      path,

      // True when the editor changed a file since the last flush.
      changed: () => dirty.size > 0,

      // Writes the records of the files the editor changed (a removed file's
      // record goes) and tells the other tabs. Resolves to '' or what failed.
      async flush() {
        if (!dirty.size) return '';
        const names = [...new Set([...dirty, ...failed])];
        dirty.clear();
        failed = [];
        if (!db) return '';
        const ids = new Map();
        try {
          const transaction = db.transaction(FILES, 'readwrite');
          const store = transaction.objectStore(FILES);
          for (const name of names) {
            const bytes = bytesOf(name);
            if (bytes === null) {
              store.delete(name);
            } else {
              const id = `${tab}.${++serial}`;
              ids.set(name, id);
              store.put({ bytes, id }, name);
            }
          }
          await committed(transaction);
        } catch (error) {
          // Still to be written: the next change flushes these names again
          // (not every poll, which would only fail again).
          failed = names;
          return String(error && error.message ? error.message : error);
        }
        for (const name of names) {
          if (ids.has(name)) {
            known.set(name, ids.get(name));
            ownWrites.add(name);
          } else {
            known.delete(name);
          }
          replaced.delete(name);
        }
        if (channel) channel.postMessage({ tab, names });
        return '';
      },

      // The folder's regular files, sorted: [{ name, size }].
      list() {
        let names = [];
        try {
          names = FS.readdir(path).filter(shared);
        } catch (e) { /* no folder: nothing to list */ }
        const files = [];
        for (const name of names.sort()) {
          try {
            const info = FS.stat(path + '/' + name);
            if (FS.isFile(info.mode)) files.push({ name, size: info.size });
          } catch (e) { /* gone meanwhile */ }
        }
        return files;
      },

      bytes: bytesOf,

      // Puts a file from the user's disk in the folder as the editor's write
      // would, replacing a file whose name differs only in case.
      add(name, bytes) {
        for (const old of folder.list()) {
          if (old.name !== name && old.name.toLowerCase() === name.toLowerCase()) FS.unlink(path + '/' + old.name);
        }
        FS.writeFile(path + '/' + name, bytes);
      },
    };
    return folder;
  }

  // Asks the browser to keep the folder when space runs low. Resolves to
  // true (granted), false (refused) or null (the browser cannot be asked).
  async function askToKeep() {
    try {
      if (!navigator.storage || !navigator.storage.persist) return null;
      if (navigator.storage.persisted && await navigator.storage.persisted()) return true;
      return await navigator.storage.persist();
    } catch (e) {
      return null;
    }
  }

  return { open, askToKeep };
})();
