// The page around the game: checks, the one-tab lock, the save folder in IndexedDB, the loading
// bar, and the phone's lifecycle (hidden, shown, Back).
(function () {
  'use strict';
  var status = document.getElementById('status');
  var fill = document.getElementById('fill');
  var cover = document.getElementById('cover');
  var params = new URLSearchParams(location.search);
  var local = location.hostname === '127.0.0.1' || location.hostname === 'localhost';
  var started = false;
  var shopfront = window.shopfront = {module: null, firstFrameMs: null, storage: false, saves: 0};

  function say(text, problem) {
    status.textContent = text;
    status.classList.toggle('problem', !!problem);
    document.getElementById('bar').hidden = !!problem;  // nothing is loading then
  }
  function note(text) {
    document.getElementById('note-text').textContent = text;
    document.getElementById('note').hidden = false;
  }
  document.getElementById('note-close').addEventListener('click', function () {
    document.getElementById('note').hidden = true;
  });
  function progress(part) { fill.style.width = Math.round(Math.max(0, Math.min(1, part)) * 100) + '%'; }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run Shopfront: it has no WebAssembly. Try a current Chrome, Firefox or Safari.', true);
    return;
  }

  // Installs the game for offline play; a new build is picked up at the next launch.
  if ('serviceWorker' in navigator && window.isSecureContext && !params.has('nosw')) {
    navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch(function (e) {
      console.warn('No offline copy: ' + e);
    });
  }

  // IndexedDB may be missing or refused (private browsing in some browsers).
  function probeStorage() {
    return new Promise(function (resolve) {
      try {
        if (!window.indexedDB) return resolve(false);
        var req = indexedDB.open('shopfront-probe');
        req.onsuccess = function () { req.result.close(); resolve(true); };
        req.onerror = function () { resolve(false); };
        req.onblocked = function () { resolve(true); };
      } catch (e) {
        resolve(false);
      }
    });
  }

  // The save folder is copied to IndexedDB after every save, one copy at a time; saves made
  // during a copy are taken by the next one. A copy is one IndexedDB transaction: each file in it
  // is whole, old or new.
  var persist = {busy: false, dirty: false, stamp: 0, waiters: [], failures: 0};
  function written(path) {
    var FS = shopfront.module && shopfront.module.FS;
    // Each save gets a newer modification time, even two in the same millisecond.
    var t = Math.max(Date.now(), persist.stamp + 1);
    persist.stamp = t;
    try { FS.utime(path, t, t); } catch (e) { /* removed again since */ }
    persist.dirty = true;
    Promise.resolve().then(sync);  // after the current frame
  }
  function sync() {
    var M = shopfront.module;
    if (!M || !shopfront.storage || persist.busy || !persist.dirty) return settle();
    persist.busy = true;
    persist.dirty = false;
    M.FS.syncfs(false, function (err) {
      persist.busy = false;
      if (err) {
        persist.dirty = true;
        if (++persist.failures === 1) console.warn('Saving to IndexedDB failed, trying again: ' + err);
        setTimeout(sync, Math.min(5000, 250 * persist.failures));
        return;
      }
      persist.failures = 0;
      shopfront.saves++;
      if (persist.dirty) sync(); else settle();
    });
  }
  function settle() {
    if (persist.busy || persist.dirty) return;
    var w = persist.waiters;
    persist.waiters = [];
    w.forEach(function (f) { f(); });
  }
  // Resolves once everything saved so far is in IndexedDB.
  shopfront.saved = function () {
    return new Promise(function (resolve) { persist.waiters.push(resolve); settle(); });
  };

  function gameArguments() {
    // Service addresses may be set from the address bar only when served from this computer
    // (development and tests): a link from elsewhere cannot point the game at another server.
    var args = [];
    if (!local) return args;
    ['promo-url', 'remote-config-url', 'store-url', 'channel-url', 'analytics-url'].forEach(function (k) {
      if (params.has(k)) args.push('--' + k, params.get(k));
    });
    if (params.get('fps') === '1') args.push('--fps');
    return args;
  }

  function lifecycle(M) {
    var hidden = function (on) {
      M._shopfront_set_hidden(on ? 1 : 0);
      if (on) sync();
    };
    document.addEventListener('visibilitychange', function () { hidden(document.visibilityState === 'hidden'); });
    window.addEventListener('pagehide', function () { hidden(true); });
    window.addEventListener('pageshow', function () { hidden(document.visibilityState === 'hidden'); });
    // The phone's Back goes through the page history: it closes the open window, as Escape does,
    // and the page stays on the game.
    history.replaceState({shopfront: 'base'}, '');
    history.pushState({shopfront: 'game'}, '');
    window.addEventListener('popstate', function () {
      M._shopfront_back();
      history.pushState({shopfront: 'game'}, '');
    });
    // Some browsers skip history entries made without a touch: renew ours on the next one.
    window.addEventListener('pointerdown', function () {
      if (!history.state || history.state.shopfront !== 'game') history.pushState({shopfront: 'game'}, '');
    }, true);
  }

  // A phone shows its keyboard for a text box of the page only: while the game's field has focus,
  // this box has it, and what is typed goes to the game. The box keeps one space in front, so
  // that deleting shows as a shorter value even when nothing was typed.
  function typing(M) {
    var box = document.getElementById('typing');
    var reset = function () {
      box.value = ' ';
      box.setSelectionRange(1, 1);  // typing lands after the space
    };
    M.onTextInput = function (on) {
      if (on) {
        box.focus({preventScroll: true});
        reset();
      } else {
        box.blur();
      }
    };
    box.addEventListener('input', function () {
      var v = box.value;
      if (v === '') M._shopfront_key(0);
      else if (v.length > 1) M.ccall('shopfront_type', null, ['string'], [v.charAt(0) === ' ' ? v.slice(1) : v.slice(0, -1)]);
      reset();
    });
    var keys = function (e) {
      e.stopPropagation();  // the game hears these keys through the box alone
      if (e.type === 'keydown' && e.key === 'Enter') {
        e.preventDefault();
        M._shopfront_key(1);
      }
      if (e.type === 'keydown' && e.key === 'Escape') M._shopfront_back();
    };
    ['keydown', 'keypress', 'keyup'].forEach(function (t) { box.addEventListener(t, keys); });
  }

  function testHooks(M) {
    // Read-only looks at the scene for the browser test: where an object is, what it says.
    var out = M._malloc(8);
    shopfront.pointOf = function (path) {
      if (!M.ccall('shopfront_point_of', 'number', ['string', 'number'], [path, out])) return null;
      var r = document.getElementById('canvas').getBoundingClientRect();
      return {x: r.left + M.HEAPF32[out >> 2] * r.width, y: r.top + M.HEAPF32[(out >> 2) + 1] * r.height};
    };
    shopfront.textOf = function (path) { return M.ccall('shopfront_text_of', 'string', ['string'], [path]); };
    shopfront.shown = function (path) { return !!M.ccall('shopfront_shown', 'number', ['string'], [path]); };
    shopfront.buttons = function () { return M.ccall('shopfront_buttons', 'string', [], []).split('\n').filter(Boolean); };
    var cam = M._malloc(12);
    shopfront.camera = function () {
      if (!M._shopfront_camera(cam)) return null;
      return {x: M.HEAPF32[cam >> 2], y: M.HEAPF32[(cam >> 2) + 1], size: M.HEAPF32[(cam >> 2) + 2]};
    };
    shopfront.frameMs = function () { return M._shopfront_frame_ms(); };
    shopfront.readFile = function (path) {
      try { return M.FS.readFile(path, {encoding: 'utf8'}); } catch (e) { return null; }
    };
  }

  function start() {
    if (started) return;
    started = true;
    say('Loading…');
    var t0 = performance.now();
    var Module = {
      canvas: document.getElementById('canvas'),
      arguments: gameArguments(),
      print: function (t) { console.log(t); },
      printErr: function (t) { console.warn(t); },
      // "Downloading data... (loaded/total)" while the assets arrive.
      setStatus: function (t) {
        var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(t || '');
        if (m) progress(0.1 + 0.85 * Number(m[1]) / Number(m[2]));
      },
      preRun: [function (M) {
        M.ENV.SHOPFRONT_ASSETS = '/assets';
        M.FS.mkdir('/data');
        if (!shopfront.storage) return;
        M.FS.mount(M.IDBFS, {}, '/data');
        M.addRunDependency('saves');
        M.FS.syncfs(true, function (err) {
          if (err) {
            shopfront.storage = false;
            note('Your saved shop could not be read from this browser\'s storage; progress will not be kept.');
          }
          M.removeRunDependency('saves');
        });
      }],
      shopfrontWritten: written,
      onFirstFrame: function () {
        shopfront.firstFrameMs = performance.now();
        progress(1);
        cover.classList.add('gone');
        setTimeout(function () { cover.hidden = true; }, 300);
      },
      onAbort: function (what) { say('Shopfront stopped: ' + what + '. Reload the page to play again.', true); },
    };
    progress(0.05);
    createShopfront(Module).then(function (M) {
      shopfront.module = M;
      lifecycle(M);
      typing(M);
      if (params.get('test') === '1') testHooks(M);
      shopfront.loadMs = performance.now() - t0;
    }, function (e) {
      say('Shopfront could not start: ' + e + '. Reload the page to try again.', true);
    });
  }

  function loadGame() {
    var s = document.createElement('script');
    s.src = 'shopfront.js';
    s.onload = start;
    s.onerror = function () { say('The game could not be downloaded. Check the connection and reload.', true); };
    document.body.appendChild(s);
  }

  probeStorage().then(function (ok) {
    shopfront.storage = ok;
    if (!ok) note('This browser keeps no storage for the game (private browsing?): you can play, but progress will not be kept.');
    else if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    // One tab plays; another one waits and says so, writing nothing, and takes over once the
    // first is closed.
    if (!navigator.locks || !navigator.locks.request) return loadGame();
    navigator.locks.request('shopfront-game', {ifAvailable: true}, function (lock) {
      if (lock) {
        loadGame();
        return new Promise(function () {});  // held as long as the page lives
      }
      shopfront.waiting = true;
      say('Shopfront is already open in another tab or window. Play there, or close it and the game starts here.', true);
      navigator.locks.request('shopfront-game', function () {
        shopfront.waiting = false;
        loadGame();
        return new Promise(function () {});
      });
      return null;
    });
  });
})();
