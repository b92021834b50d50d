// The page around the game: downloads the module with a progress bar, starts
// it on the canvas, and shows on the page what the game and the browser say.
'use strict';

(function (root) {
  const FILES = { script: 'siren-city.js', wasm: 'siren-city.wasm', data: 'siren-city.data' };
  const CACHE = 'siren-city-v1'; // the service worker (sw.js) keeps the same cache

  // The address's query mirrors the command line. One row per key: the
  // program's option and whether the key takes a value or is a switch.
  const QUERY_KEYS = [
    { key: 'level', option: '--level', value: /^[1-8]$/, expects: 'a mission from 1 to 8' },
    { key: 'bot', option: '--bot', value: /^[a-z-]+$/, expects: 'a bot mode such as win' },
    { key: 'seed', option: '--seed', value: /^\d{1,19}$/, expects: 'a whole number' },
    { key: 'promo', option: '--promo-server', value: /^https?:\/\/[^\s]+$/, expects: 'an http(s) address' },
    { key: 'trace', option: '--trace', switchValue: '-' },
    { key: 'fast', option: '--fast' },
  ];

  function isOn(text) {
    return text === '' || text === '1' || text === 'true' || text === 'yes' || text === 'on';
  }

  // Returns { args, problems }: the program's arguments and one line for each
  // key that could not be used (unknown keys are left to other scripts).
  // Without promo= the feeds come from the page's own folder (`pageUrl`).
  function argumentsFromQuery(search, pageUrl) {
    const params = new URLSearchParams(search);
    const args = [];
    const problems = [];
    for (const row of QUERY_KEYS) {
      if (!params.has(row.key)) continue;
      const text = params.get(row.key);
      if (!row.value) {
        if (isOn(text)) args.push(row.option, ...(row.switchValue ? [row.switchValue] : []));
        else if (!/^(0|false|no|off)$/.test(text)) problems.push(`${row.key}=${text}: expects 1 or 0`);
      } else if (row.value.test(text)) {
        args.push(row.option, text);
      } else {
        problems.push(`${row.key}=${text}: expects ${row.expects}`);
      }
    }
    // A mission or a bot named in the address plays that run; without one
    // the game starts at its splash as it does for a player.
    if (params.has('level') || params.has('bot')) args.unshift(params.has('level') ? 'play' : 'campaign');
    if (!params.has('promo') && pageUrl) args.push('--promo-server', new URL('promo', pageUrl).href);
    return { args, problems };
  }

  if (typeof module !== 'undefined' && module.exports) {
    module.exports = { argumentsFromQuery, FILES, CACHE };
    return;
  }

  const $ = (id) => document.getElementById(id);
  const page = (root.sirenPage = {
    state: 'loading', // loading, running, stopped, failed
    status: '',
    notices: [],
    exitCode: null,
    message: null,
    shown: [], // the texts on screen, as the game last drew them
  });
  root.sirenTrace = '';

  class PageError extends Error {
    constructor(title, text, hint) {
      super(text);
      this.title = title;
      this.hint = hint || '';
    }
  }

  function showMessage(title, text, hint) {
    if (page.state === 'failed') return; // the first cause is the one to read
    page.state = 'failed';
    page.message = { title, text, hint: hint || '' };
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    $('message-hint').textContent = hint || '';
    $('message').hidden = false;
    offerTrace(); // what led up to it, for a bug report
    console.error(`${title}: ${text}`);
  }

  function fail(error) {
    if (error instanceof PageError) return showMessage(error.title, error.message, error.hint);
    let text = String((error && error.message) || error);
    // A C++ exception that nothing caught has no message of its own.
    if (root.WebAssembly && WebAssembly.Exception && error instanceof WebAssembly.Exception) {
      const m = page.module;
      text = 'the game\'s code threw an exception that nothing caught' +
        (m && typeof m.getExceptionMessage === 'function' ? `: ${m.getExceptionMessage(error)}` : '.');
    }
    showMessage('Siren City stopped on an error', text, 'Reload the page to start again; your progress is kept.');
  }

  let noticeTimer = 0;
  function showNotice(text) {
    page.notices.push(text);
    const box = $('notice');
    box.textContent = text;
    box.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => (box.hidden = true), 6000);
  }

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  // --- downloads ---------------------------------------------------------

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(1);
  }

  function loadError(name, why) {
    return new PageError(`Could not load ${name}`, why,
                         'Check the connection and reload. If it keeps failing, the copy on the server is incomplete.');
  }

  // Fetches every file at once; `progress(received, total)` after each chunk.
  // `total` is 0 until every size is known (a compressed reply has none).
  async function fetchAll(names, progress) {
    const received = names.map(() => 0);
    const sizes = names.map(() => -1);
    const report = () => {
      const total = sizes.every((s) => s > 0) ? sizes.reduce((a, b) => a + b, 0) : 0;
      progress(received.reduce((a, b) => a + b, 0), total);
    };
    const one = async (name, i) => {
      let response;
      try {
        response = await fetch(name, { cache: 'no-cache' });
      } catch (e) {
        throw loadError(name, 'the network request failed (offline, or the server is not answering).');
      }
      if (!response.ok) throw loadError(name, `the server answered ${response.status} ${response.statusText}.`);
      const kept = response.clone();
      const length = Number(response.headers.get('Content-Length'));
      sizes[i] = response.headers.get('Content-Encoding') ? 0 : length || 0;
      const reader = response.body.getReader();
      const chunks = [];
      for (;;) {
        let step;
        try {
          step = await reader.read();
        } catch (e) {
          throw loadError(name, `the download broke off after ${megabytes(received[i])} MB.`);
        }
        if (step.done) break;
        chunks.push(step.value);
        received[i] += step.value.byteLength;
        report();
      }
      if (sizes[i] > 0 && received[i] !== sizes[i])
        throw loadError(name, `${received[i]} of ${sizes[i]} bytes arrived.`);
      const bytes = new Uint8Array(received[i]);
      let at = 0;
      for (const c of chunks) {
        bytes.set(c, at);
        at += c.byteLength;
      }
      keep(name, kept);
      return bytes;
    };
    report();
    return Promise.all(names.map(one));
  }

  // Puts what the page downloaded into the offline cache, so the service
  // worker need not download it a second time.
  function keep(name, response) {
    if (!root.caches) return;
    caches.open(CACHE).then((c) => c.put(name, response)).catch(() => {});
  }

  function showProgress(received, total) {
    const share = total > 0 ? Math.min(1, received / total) : 0;
    $('loader-fill').style.width = `${(share * 100).toFixed(1)}%`;
    $('loader-text').textContent = total > 0
      ? `Loading ${Math.floor(share * 100)}% (${megabytes(received)} of ${megabytes(total)} MB)`
      : `Loading… ${megabytes(received)} MB`;
    page.loaded = { received, total };
  }

  // Runs the script already downloaded, rather than asking the server twice.
  function runScript(name, bytes) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
      s.onload = resolve;
      s.onerror = () => reject(loadError(name, 'the script did not run.'));
      document.head.appendChild(s);
    });
  }

  // --- the canvas --------------------------------------------------------

  const canvas = $('canvas');

  // The drawing buffer follows the element at the device's pixel ratio.
  function fitCanvas() {
    const dpr = root.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    page.canvasSize = { width: w, height: h, dpr };
  }

  function watchSize() {
    fitCanvas();
    root.addEventListener('resize', fitCanvas);
    if (screen.orientation) screen.orientation.addEventListener('change', fitCanvas);
    if (root.ResizeObserver) new ResizeObserver(fitCanvas).observe(canvas);
  }

  // --- the first tap -----------------------------------------------------

  // Browsers grant full screen, the orientation lock and the tilt sensor
  // only inside a tap's handler, so all three are asked on the first one.
  function onFirstTap() {
    root.removeEventListener('pointerup', onFirstTap, true);
    root.removeEventListener('touchend', onFirstTap, true);
    root.removeEventListener('keydown', onFirstTap, true);
    page.firstTap = true;
    // The sensor first: going full screen uses up the tap's permission.
    const orientation = root.DeviceOrientationEvent;
    if (orientation && typeof orientation.requestPermission === 'function') {
      orientation.requestPermission()
        .then((answer) => (page.tilt = answer))
        .catch(() => (page.tilt = 'denied'));
    }
    const el = document.documentElement;
    const request = el.requestFullscreen || el.webkitRequestFullscreen;
    if (request && !document.fullscreenElement) {
      Promise.resolve(request.call(el, { navigationUI: 'hide' }))
        .then(lockLandscape)
        .catch(() => (page.fullscreen = 'refused'));
    } else {
      lockLandscape();
    }
  }

  function lockLandscape() {
    page.fullscreen = document.fullscreenElement ? 'on' : 'off';
    if (!screen.orientation || !screen.orientation.lock) {
      page.orientationLock = 'unsupported';
      return;
    }
    // Where the lock is refused the "turn your phone" panel does the asking.
    screen.orientation.lock('landscape')
      .then(() => (page.orientationLock = 'locked'))
      .catch(() => (page.orientationLock = 'refused'));
  }

  function watchFirstTap() {
    root.addEventListener('pointerup', onFirstTap, true);
    root.addEventListener('touchend', onFirstTap, true);
    root.addEventListener('keydown', onFirstTap, true);
  }

  // --- the trace ---------------------------------------------------------

  let traceUrl = '';
  function addTrace(text) {
    root.sirenTrace += text.endsWith('\n') ? text : `${text}\n`;
  }

  function offerTrace() {
    if (!root.sirenTrace) return;
    const link = $('trace-link');
    if (traceUrl) URL.revokeObjectURL(traceUrl);
    traceUrl = URL.createObjectURL(new Blob([root.sirenTrace], { type: 'application/x-ndjson' }));
    link.href = traceUrl;
    link.download = 'siren-city-trace.jsonl';
    link.hidden = false;
  }

  // --- start -------------------------------------------------------------

  async function start() {
    watchSize();
    watchFirstTap();
    root.addEventListener('error', (e) => page.state === 'running' && fail(e.error || e.message));
    root.addEventListener('unhandledrejection', (e) => page.state === 'running' && fail(e.reason));

    const query = argumentsFromQuery(location.search, location.href);
    if (query.problems.length)
      throw new PageError('The address has a setting the game cannot use', query.problems.join('; '),
                          'Remove it from the address and reload.');
    if (!hasWebGL2())
      throw new PageError('This browser has no WebGL 2', 'Siren City draws its city with WebGL 2, which this browser or device does not offer.',
                          'Use a current Chrome, Firefox, Safari or Edge, and turn on hardware acceleration if it is off.');

    const [scriptBytes, wasmBytes, dataBytes] = await fetchAll([FILES.script, FILES.wasm, FILES.data], showProgress);
    $('loader-text').textContent = 'Starting…';
    let wasm;
    try {
      wasm = await WebAssembly.compile(wasmBytes);
    } catch (e) {
      throw new PageError(`${FILES.wasm} is damaged`, `The browser could not read the game's code: ${e.message}`,
                          'Reload the page. If it keeps failing, the copy on the server is incomplete.');
    }
    await runScript(FILES.script, scriptBytes);
    if (typeof root.createSirenCity !== 'function')
      throw loadError(FILES.script, 'it does not define createSirenCity.');

    const Module = {
      canvas,
      arguments: query.args,
      locateFile: (name) => name,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm), fail);
        return {};
      },
      getPreloadedPackage(name, size) {
        if (!name.endsWith(FILES.data)) return null;
        if (dataBytes.byteLength !== size)
          fail(loadError(FILES.data, `${dataBytes.byteLength} of ${size} bytes arrived.`));
        return dataBytes.buffer;
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      sirenStatus(text) {
        page.status = text;
        document.body.dataset.status = text;
      },
      sirenNotice: showNotice,
      sirenError(text) {
        showMessage('Siren City stopped on an error', text, 'Reload the page to start again; your progress is kept.');
      },
      sirenTrace: addTrace,
      sirenShown(text) {
        page.shown = text.split('\n').filter(Boolean);
      },
      sirenExit(code) {
        page.exitCode = code;
        offerTrace();
        if (page.state === 'running') page.state = 'stopped';
        document.body.dataset.exit = String(code);
      },
      onAbort(what) {
        fail(new PageError('Siren City stopped on an error', String(what),
                           'Reload the page to start again; your progress is kept.'));
      },
    };
    page.module = Module;
    await root.createSirenCity(Module);
    if (page.state === 'loading') page.state = 'running';
    document.body.classList.add('running');
    registerServiceWorker();
  }

  // After the game's files are in the cache, so that its install finds them.
  function registerServiceWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').then(
      () => (page.offline = 'ready'),
      (e) => (page.offline = `unavailable: ${e.message}`));
  }

  $('message-reload').addEventListener('click', () => location.reload());
  start().catch(fail);
})(typeof window !== 'undefined' ? window : globalThis);
