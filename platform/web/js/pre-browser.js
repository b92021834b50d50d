// The page's module (web/CONTRACT.md). The content is packed at /content.
// The player's files (preferences, settings, controls, game-services data)
// live under /persist. As soon as the game's code returns to the browser,
// each changed file goes into IndexedDB in a 'strict' transaction, which is
// on disk once it completes, so a killed browser keeps it. A small file also
// goes into localStorage at once: the browser keeps that over a reload or a
// closed tab even when the transaction had no time to finish, but may lose
// it when it is killed. The localStorage copy is dropped once IndexedDB
// holds the same or a newer one. At start, before the game reads a file,
// the newest copy of each is put back.
// (No destructuring in this file: this emscripten's minifier drops it.)
var sirenStorage = {
  // localStorage: prefix + path -> "stamp:base64", "stamp:-" for a removed
  // file; builds before IndexedDB stored bare base64 (stamp 0).
  prefix: 'siren-city:',
  root: '/persist',
  database: 'siren-city',
  table: 'files',
  // Larger files (the game-services database, screenshots) go to IndexedDB only.
  smallBytes: 64 * 1024,
  dirty: {},
  scheduled: false,
  flushing: false,
  stamp: 0,
  db: null,
  // Transactions not yet on disk; the tests wait for 0.
  pending: 0,
  refused: '',
  // For the game to show (siren_host_take_notice).
  notices: [],

  // SQLite's shared-memory index is rebuilt from its log at open.
  kept(path) {
    return path.startsWith(this.root + '/') && !path.endsWith('-shm');
  },

  local() {
    try {
      return typeof localStorage !== 'undefined' ? localStorage : null;
    } catch (e) {
      return null;  // storage switched off for this site
    }
  },

  // path -> { stamp, bytes } (bytes null: removed) from localStorage.
  readLocal() {
    const found = {};
    const store = this.local();
    if (!store) return found;
    for (let i = 0; i < store.length; ++i) {
      const key = store.key(i);
      if (!key.startsWith(this.prefix)) continue;
      const path = key.slice(this.prefix.length);
      if (!this.kept(path)) continue;
      const value = store.getItem(key) || '';
      const colon = value.indexOf(':');
      const stamp = colon < 0 ? 0 : Number(value.slice(0, colon));
      const text = value.slice(colon + 1);
      try {
        found[path] = { stamp, bytes: text === '-' ? null : Uint8Array.from(atob(text), (c) => c.charCodeAt(0)) };
      } catch (e) {
        console.warn(`siren-city: the stored copy of ${path} is damaged (${e.name}); it is left out`);
      }
    }
    return found;
  },

  localStamp(path) {
    const store = this.local();
    const value = store ? store.getItem(this.prefix + path) : null;
    if (value === null) return -1;
    const colon = value.indexOf(':');
    return colon < 0 ? 0 : Number(value.slice(0, colon));
  },

  // Calls back with the database, or null when the browser gives none
  // (then localStorage is the only copy).
  open(done) {
    let answered = false;
    const answer = (db, why) => {
      if (answered) return;
      answered = true;
      if (!db) console.warn(`siren-city: no IndexedDB (${why}); saves are kept in localStorage only`);
      done(db);
    };
    // An open that never answers (a blocked upgrade) must not hold the game.
    setTimeout(() => answer(null, 'it did not open within 5 s'), 5000);
    try {
      const request = indexedDB.open(this.database, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(this.table);
      request.onsuccess = () => answer(request.result, '');
      request.onerror = () => answer(null, request.error ? request.error.name : 'refused');
      request.onblocked = () => answer(null, 'blocked by another tab');
    } catch (e) {
      answer(null, e.name || String(e));
    }
  },

  // Puts the newest copy of every file under /persist; then `done`.
  restore(done) {
    FS.mkdirTree(this.root);
    const local = this.readLocal();
    const finish = (saved) => {
      const newer = [];
      for (const path of Object.keys(local)) {
        const mine = local[path];
        if (saved[path] && saved[path].stamp >= mine.stamp) continue;
        saved[path] = mine;
        newer.push(path);
      }
      for (const path of Object.keys(saved)) {
        this.stamp = Math.max(this.stamp, saved[path].stamp);
        const bytes = saved[path].bytes;
        if (!bytes) continue;
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        FS.writeFile(path, bytes);
      }
      // What only localStorage had (the last writes before a closed tab, or
      // an older build's saves) goes into IndexedDB now.
      if (this.db) {
        for (const path of Object.keys(local)) if (newer.indexOf(path) < 0) this.dropLocal(path, local[path].stamp);
        this.put(newer.map((path) => ({ path, stamp: saved[path].stamp, bytes: saved[path].bytes })));
      }
      this.watch();
      done();
    };
    this.open((db) => {
      this.db = db;
      if (!db) {
        if (!this.local()) this.refuse('the browser gives this page no storage');
        return finish({});
      }
      const saved = {};
      try {
        const request = db.transaction(this.table, 'readonly').objectStore(this.table).openCursor();
        request.onsuccess = () => {
          const cursor = request.result;
          if (!cursor) return finish(saved);
          if (this.kept(cursor.key) && cursor.value && cursor.value.bytes)
            saved[cursor.key] = { stamp: cursor.value.stamp || 0, bytes: new Uint8Array(cursor.value.bytes) };
          cursor.continue();
        };
        request.onerror = () => {
          this.refuse(`the browser could not read the saved files (${request.error ? request.error.name : 'error'})`);
          finish({});
        };
      } catch (e) {
        this.refuse(`the browser could not read the saved files (${e.name || e})`);
        finish({});
      }
    });
  },

  mark(path) {
    // Reading a file back to store it opens and closes it: those are not changes.
    if (this.flushing || !path || !this.kept(path)) return;
    this.dirty[path] = true;
    if (this.scheduled) return;
    this.scheduled = true;
    // Runs as soon as the game's code returns to the browser, before any
    // other event (a closing tab among them) is handled.
    queueMicrotask(() => this.flush());
  },

  flush() {
    this.scheduled = false;
    this.flushing = true;
    const paths = Object.keys(this.dirty);
    this.dirty = {};
    const changes = [];
    try {
      for (const path of paths) {
        if (FS.analyzePath(path).exists && FS.isDir(FS.stat(path).mode)) continue;  // made by mkdir, nothing to keep
        let bytes = null;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          bytes = null;  // gone: renamed or deleted
        }
        changes.push({ path, stamp: ++this.stamp, bytes });
      }
    } finally {
      this.flushing = false;
    }
    for (const change of changes) this.writeLocal(change);
    this.put(changes);
  },

  writeLocal(change) {
    const store = this.local();
    if (!store) return;
    const key = this.prefix + change.path;
    const small = !change.bytes || change.bytes.length <= this.smallBytes;
    try {
      if (!small && this.db) {
        // An older small copy must not win over the database at the next start.
        store.removeItem(key);
        return;
      }
      store.setItem(key, `${change.stamp}:${change.bytes ? this.base64(change.bytes) : '-'}`);
    } catch (e) {
      // Full: the database still takes it; without one, it is lost.
      if (!this.db) this.refuse(`the browser refused to store ${this.name(change.path)} (${e.name || e})`);
      else store.removeItem(key);
    }
  },

  put(changes) {
    if (!this.db || !changes.length) return;
    try {
      const tx = this.db.transaction(this.table, 'readwrite', { durability: 'strict' });
      const table = tx.objectStore(this.table);
      for (const change of changes) {
        if (change.bytes) table.put({ stamp: change.stamp, bytes: change.bytes }, change.path);
        else table.delete(change.path);
      }
      ++this.pending;
      tx.oncomplete = () => {
        --this.pending;
        for (const change of changes) this.dropLocal(change.path, change.stamp);
      };
      tx.onabort = () => {
        --this.pending;
        const why = tx.error ? tx.error.name : 'aborted';
        this.refuse(`the browser refused to store ${this.names(changes)} (${why})`);
      };
      if (tx.commit) tx.commit();  // no need to wait for the end of this task
    } catch (e) {
      this.refuse(`the browser refused to store ${this.names(changes)} (${e.name || e})`);
    }
  },

  // The localStorage copy, once the database has it or a newer one.
  dropLocal(path, stamp) {
    const store = this.local();
    const mine = this.localStamp(path);
    if (store && mine >= 0 && mine <= stamp) store.removeItem(this.prefix + path);
  },

  base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  },

  name(path) {
    return path.slice(path.lastIndexOf('/') + 1);
  },

  names(changes) {
    const first = this.name(changes[0].path);
    return changes.length > 1 ? `${first} and ${changes.length - 1} more` : first;
  },

  // Once per visit, in the game's own notice line; what was stored before stays.
  refuse(why) {
    if (this.refused) return;
    this.refused = why;
    this.notices.push(`Progress cannot be saved: ${why}. Play goes on; what was saved before is kept.`);
  },

  // Every change to a file goes through these.
  watch() {
    const self = this;
    const wrap = (name, pathOf) => {
      const original = FS[name];
      FS[name] = function () {
        const result = original.apply(this, arguments);
        for (const p of pathOf(arguments)) self.mark(p);
        return result;
      };
    };
    wrap('write', (a) => [a[0].path]);
    wrap('close', (a) => [a[0].path]);
    wrap('truncate', (a) => [typeof a[0] === 'string' ? a[0] : FS.getPath(a[0])]);
    wrap('rename', (a) => [a[0], a[1]]);
    wrap('unlink', (a) => [a[0]]);
  },
};
Module.sirenStorage = sirenStorage;

Module.preRun = (Module.preRun || []).concat(() => {
  ENV.SIREN_CONTENT_DIR = '/content';
  ENV.HOME = sirenStorage.root;
  ENV.XDG_DATA_HOME = sirenStorage.root + '/data';
  ENV.XDG_CONFIG_HOME = sirenStorage.root + '/config';
  // The log and analytics lines are for this visit only.
  ENV.XDG_STATE_HOME = '/tmp/state';
  // The page may ask for the log lines on its console.
  if (Module.sirenLog) ENV.SIREN_LOG = '1';
  // main waits for the saved files.
  addRunDependency('siren-storage');
  sirenStorage.restore(() => removeRunDependency('siren-storage'));
});

// The trace (--trace -) is the JSON lines on standard output; they go to
// the page's sirenTrace, the rest to its console.
(() => {
  const print = Module.print || console.log.bind(console);
  Module.print = (text) => {
    if (text.startsWith('{"t":') && typeof Module.sirenTrace === 'function') Module.sirenTrace(text + '\n');
    else print(text);
  };
  const onExit = Module.onExit;
  Module.onExit = (code) => {
    if (onExit) onExit(code);
    if (typeof Module.sirenExit === 'function') Module.sirenExit(code);
  };
})();
