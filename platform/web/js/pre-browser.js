// The page's module (web/CONTRACT.md). The content is packed at /content.
// The player's files (preferences, settings, controls, game-services data)
// live under /persist; every change to one is copied into localStorage
// before control goes back to the browser, so a tab closed right after a
// save keeps it, and they are put back at the next start.
// (No destructuring in this file: this emscripten's minifier drops it.)
var sirenStorage = {
  prefix: 'siren-city:',
  root: '/persist',
  dirty: {},
  scheduled: false,
  flushing: false,
  refused: '',

  // SQLite's shared-memory index is rebuilt from its log at open.
  kept(path) {
    return path.startsWith(this.root + '/') && !path.endsWith('-shm');
  },

  store() {
    try {
      return typeof localStorage !== 'undefined' ? localStorage : null;
    } catch (e) {
      return null;  // storage switched off for this site
    }
  },

  restore() {
    FS.mkdirTree(this.root);
    const store = this.store();
    if (!store) return this.refuse('the browser gives this page no storage');
    for (let i = 0; i < store.length; ++i) {
      const key = store.key(i);
      if (!key.startsWith(this.prefix)) continue;
      const path = key.slice(this.prefix.length);
      if (!this.kept(path)) continue;
      const bytes = Uint8Array.from(atob(store.getItem(key)), (c) => c.charCodeAt(0));
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes);
    }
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
    try {
      this.flushDirty();
    } finally {
      this.flushing = false;
    }
  },

  flushDirty() {
    const store = this.store();
    const paths = Object.keys(this.dirty);
    this.dirty = {};
    if (!store) return;
    for (const path of paths) {
      const key = this.prefix + path;
      try {
        let bytes = null;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          bytes = null;  // gone: renamed or deleted
        }
        if (bytes === null) {
          store.removeItem(key);
          continue;
        }
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        store.setItem(key, btoa(text));
      } catch (e) {
        // Full or refused: what was stored before stays as it was.
        this.refuse(`the browser refused to store ${path.slice(this.root.length + 1)} (${e.name || e})`);
      }
    }
  },

  refuse(why) {
    if (this.refused) return;
    this.refused = why;
    const text = `Progress cannot be saved: ${why}. Play goes on; what was saved before is kept.`;
    if (typeof Module.sirenNotice === 'function') Module.sirenNotice(text);
    else console.warn(text);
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

Module.preRun = (Module.preRun || []).concat(() => {
  ENV.SIREN_CONTENT_DIR = '/content';
  ENV.HOME = sirenStorage.root;
  ENV.XDG_DATA_HOME = sirenStorage.root + '/data';
  ENV.XDG_CONFIG_HOME = sirenStorage.root + '/config';
  // The log and analytics lines are for this visit only.
  ENV.XDG_STATE_HOME = '/tmp/state';
  // The page may ask for the log lines on its console.
  if (Module.sirenLog) ENV.SIREN_LOG = '1';
  sirenStorage.restore();
  sirenStorage.watch();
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
