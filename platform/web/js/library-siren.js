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
