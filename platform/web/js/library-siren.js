// The browser side of platform/web: functions the C++ calls by name.
mergeInto(LibraryManager.library, {
  // Downloads. Each transfer's state stays here until siren_fetch_forget.
  siren_fetch_start: function (url, maxBytes, stallMs, totalMs) {
    const fetches = Module.sirenFetches || (Module.sirenFetches = { next: 1, jobs: {} });
    const token = fetches.next++;
    const job = { done: false, error: '', chunks: [], received: 0, expected: 0 };
    fetches.jobs[token] = job;
    const address = UTF8ToString(url);
    const abort = new AbortController();
    job.abort = abort;
    let why = '';
    const stop = (reason) => {
      if (!why) {
        why = reason;
        abort.abort();
      }
    };
    const tooLarge = `the body is larger than the limit of ${maxBytes} bytes`;
    let stallTimer = 0;
    const watchStall = () => {
      clearTimeout(stallTimer);
      stallTimer = setTimeout(() => stop(`no data arrived for ${stallMs / 1000} s (stalled)`), stallMs);
    };
    const totalTimer = setTimeout(() => stop(`the transfer took longer than ${totalMs / 1000} s`), totalMs);
    const finish = (error) => {
      clearTimeout(stallTimer);
      clearTimeout(totalTimer);
      job.error = why || error;
      job.done = true;
    };
    watchStall();
    (async () => {
      const response = await fetch(address, { signal: abort.signal, redirect: 'follow', credentials: 'omit' });
      if (!response.ok) return finish(`the server answered HTTP ${response.status}`);
      const declared = Number(response.headers.get('content-length') || 0);
      job.expected = declared;
      if (declared > maxBytes) return finish(tooLarge);
      const reader = response.body.getReader();
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        const value = part.value;
        job.received += value.length;
        if (job.received > maxBytes) {
          stop(tooLarge);
          break;
        }
        job.chunks.push(value);
        watchStall();
      }
      finish('');
    })().catch((e) => finish(String((e && e.message) || e)));
    return token;
  },
  siren_fetch_done: function (token) {
    const job = Module.sirenFetches.jobs[token];
    return job && job.done ? 1 : 0;
  },
  siren_fetch_progress: function (token) {
    const job = Module.sirenFetches.jobs[token];
    return job && job.expected > 0 ? job.received / job.expected : 0;
  },
  siren_fetch_error: function (token) {
    return allocateUTF8(Module.sirenFetches.jobs[token].error);
  },
  siren_fetch_size: function (token) {
    return Module.sirenFetches.jobs[token].chunks.reduce((n, c) => n + c.length, 0);
  },
  siren_fetch_copy: function (token, out) {
    let at = out;
    for (const c of Module.sirenFetches.jobs[token].chunks) {
      HEAPU8.set(c, at);
      at += c.length;
    }
  },
  siren_fetch_forget: function (token) {
    const job = Module.sirenFetches && Module.sirenFetches.jobs[token];
    if (!job) return;
    if (!job.done) job.abort.abort();
    delete Module.sirenFetches.jobs[token];
  },

  // The page's hooks (web/CONTRACT.md), each called only when defined.
  siren_host_call: function (hook, text) {
    const f = Module[UTF8ToString(hook)];
    if (typeof f === 'function') f(UTF8ToString(text));
  },
  siren_host_has: function (hook) {
    return typeof Module[UTF8ToString(hook)] === 'function' ? 1 : 0;
  },

  // The storage mirror's notices (pre-browser.js), one per call.
  siren_host_take_notice: function () {
    const storage = Module.sirenStorage;
    const text = storage && storage.notices.length ? storage.notices.shift() : '';
    return text ? allocateUTF8(text) : 0;
  },

  // StayAwake: a Screen Wake Lock while the game wants one. The browser lets
  // go of it when the tab is hidden, so it is asked for again when the tab
  // shows. Module.sirenWakeLock.state says where it stands, for the tests.
  siren_keep_screen_on: function (on) {
    const wake = Module.sirenWakeLock || (Module.sirenWakeLock = { wanted: false, lock: null, asking: false, state: 'off' });
    wake.wanted = Boolean(on);
    if (typeof navigator === 'undefined' || !navigator.wakeLock) {
      wake.state = 'unsupported';
      return;
    }
    if (!wake.sync) {
      wake.sync = () => {
        if (wake.wanted && !wake.lock && !wake.asking && document.visibilityState === 'visible') {
          wake.asking = true;
          navigator.wakeLock.request('screen').then((lock) => {
            wake.asking = false;
            if (!wake.wanted) return lock.release();  // let go of while asking
            wake.lock = lock;
            wake.state = 'held';
            lock.addEventListener('release', () => {
              if (wake.lock !== lock) return;
              wake.lock = null;
              wake.state = 'released';
            });
            return null;
          }, (e) => {
            wake.asking = false;
            wake.state = `refused: ${e.name}`;
          });
        } else if (!wake.wanted && wake.lock) {
          const lock = wake.lock;
          wake.lock = null;
          wake.state = 'off';
          lock.release();
        }
      };
      document.addEventListener('visibilitychange', () => wake.sync());
    }
    wake.sync();
  },

  // Tilt from deviceorientation (the page asks for the permission on the
  // first tap where the browser wants that): gravity along the screen's
  // width in m/s^2, positive with its right edge down, as an accelerometer
  // held in the same way reads it. Listened to only while wanted.
  siren_tilt: function (wanted, out) {
    const tilt = Module.sirenTilt || (Module.sirenTilt = { listening: false, sideways: 0, seen: false });
    if (typeof window === 'undefined') return 0;
    if (wanted && !tilt.listening) {
      tilt.listening = true;
      tilt.listen = tilt.listen || ((e) => {
        if (e.beta === null || e.gamma === null) return;  // no sensor behind the event
        const rad = Math.PI / 180;
        const beta = e.beta * rad, gamma = e.gamma * rad;
        const turned = ((screen.orientation ? screen.orientation.angle : window.orientation) || 0) * rad;
        // Up in the device's axes is (-sin g cos b, sin b, cos g cos b); the
        // screen's right is (cos a, -sin a) in them.
        tilt.sideways = 9.80665 * (Math.sin(gamma) * Math.cos(beta) * Math.cos(turned) + Math.sin(beta) * Math.sin(turned));
        tilt.seen = true;
      });
      window.addEventListener('deviceorientation', tilt.listen);
    } else if (!wanted && tilt.listening) {
      tilt.listening = false;
      tilt.seen = false;
      window.removeEventListener('deviceorientation', tilt.listen);
    }
    if (!tilt.seen) return 0;
    HEAPF32[out >> 2] = tilt.sideways;
    return 1;
  },

  // The browser's frame loop holds the program open until the run ends.
  // (SDL's Web Audio code calls autoResumeAudioContext and dynCall from its
  // inline JavaScript; it links them through here.)
  siren_keep_alive__deps: ['$runtimeKeepalivePush', '$runtimeKeepalivePop', '$autoResumeAudioContext', '$dynCall'],
  siren_keep_alive: function (on) {
    if (on) runtimeKeepalivePush();
    else runtimeKeepalivePop();
  },

  // A page to draw in and give the thread back to; node has none.
  siren_in_page: function () {
    return typeof document !== 'undefined' ? 1 : 0;
  },

  // A new tab, so the game keeps its state; noopener keeps the store page
  // from reaching back into ours.
  siren_open_tab: function (url) {
    if (typeof window === 'undefined' || !window.open) return 0;
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
  },
});
