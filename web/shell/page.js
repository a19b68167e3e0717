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
  // A message to the player at the foot of the page, one per `key` (a newer one replaces it),
  // with its buttons: [{label, action}], by default one OK that closes it.
  function note(key, text, buttons) {
    var box = document.getElementById('notes');
    var old = document.getElementById('note-' + key);
    var el = document.createElement('div');
    el.className = buttons && buttons.length > 1 ? 'note wide' : 'note';  // wide: the buttons go below
    el.id = 'note-' + key;
    el.setAttribute('role', 'status');
    var p = document.createElement('p');
    p.textContent = text;
    el.appendChild(p);
    (buttons || [{label: 'OK'}]).forEach(function (b) {
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = b.label;
      button.addEventListener('click', function () {
        unnote(key);
        if (b.action) b.action();
      });
      el.appendChild(button);
    });
    if (old) box.replaceChild(el, old);
    else box.appendChild(el);
  }
  function unnote(key) {
    var el = document.getElementById('note-' + key);
    if (el) el.parentNode.removeChild(el);
  }
  function progress(part) { fill.style.width = Math.round(Math.max(0, Math.min(1, part)) * 100) + '%'; }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run Shopfront: it has no WebAssembly. Try a current Chrome, Firefox or Safari.', true);
    return;
  }

  // Offline play and new builds (sw.js). A new build downloads in the background and waits
  // beside the one this page runs. It takes over only where no game runs: at a launch, before the
  // game starts, or when the player taps Update, after the game has saved. A running game keeps
  // the files it started with, so no page mixes two builds.
  var sw = 'serviceWorker' in navigator && window.isSecureContext && !params.has('nosw') ? navigator.serviceWorker : null;
  var registration = Promise.resolve(null);
  var restarting = false;
  if (sw) {
    registration = sw.register('sw.js', {updateViaCache: 'none'}).then(function (reg) {
      reg.addEventListener('updatefound', function () {
        var w = reg.installing;
        if (w) w.addEventListener('statechange', function () {
          if (w.state === 'installed' && sw.controller) newBuildReady(reg);
          // A file that does not match its digest: the server's copy is unfinished (or changed).
          if (w.state === 'redundant' && !reg.waiting && reg.active !== w) {
            console.warn('A new build could not be kept for offline play; trying again later');
          }
        });
      });
      return reg;
    }, function (e) {
      console.warn('No offline copy: ' + e);
      return null;
    });
    sw.addEventListener('controllerchange', function () {
      // Another build has taken over. Without a game running here (a tab waiting for the other
      // one, a game still loading) the page starts again on it; a running game has all its files.
      if (restarting || !shopfront.module) location.reload();
      else newBuildReady(null);
    });
    // A phone may keep the game open for days: look for a new build whenever it comes back.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState !== 'visible') return;
      registration.then(function (reg) { if (reg) reg.update().catch(function () {}); });
    });
  }

  // At a launch, before the game starts: a new build that has finished downloading takes over,
  // and the page starts again on it. False when there is none and the game can start.
  function takeNewBuild() {
    return registration.then(function (reg) {
      if (!reg || !reg.waiting || !sw.controller) return false;
      restarting = true;
      reg.waiting.postMessage('take-over');
      // The change of build reloads the page; should it never come, this build plays.
      return new Promise(function (resolve) {
        setTimeout(function () { restarting = false; resolve(false); }, 5000);
      });
    });
  }

  // A new build is ready while the game runs: the player chooses when to restart on it.
  function newBuildReady(reg) {
    if (!shopfront.module || restarting) return;  // not started: it is taken before the start
    if (!shopfront.storage) {
      // A restart would lose this session's play: the new build waits for the next launch.
      note('update', 'A new version of Shopfront is ready. It starts the next time you open the game.');
      return;
    }
    note('update', 'A new version of Shopfront is ready.', [
      {label: 'Later'},
      {label: 'Update', action: function () { restartOnNewBuild(reg); }},
    ]);
  }

  // The game pauses and saves; once everything is in storage, the new build takes over and the
  // page reloads on it. If the save cannot be finished, nothing restarts.
  function restartOnNewBuild(reg) {
    note('update', 'Saving your shop…', []);
    pause(true);
    var late = new Promise(function (resolve) { setTimeout(function () { resolve(false); }, 10000); });
    Promise.race([shopfront.saved().then(function () { return true; }), late]).then(function (ok) {
      if (!ok) {
        pause(document.visibilityState === 'hidden');
        note('update', 'Your shop could not be saved just now, so the game did not restart. ' +
          'The new version starts the next time you open the game.');
        return;
      }
      restarting = true;
      var waiting = reg && reg.waiting;
      if (waiting) waiting.postMessage('take-over');  // the change of build reloads the page
      else location.reload();
      setTimeout(function () { location.reload(); }, 3000);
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
        // Once may be a hiccup; twice in a row, the player is told.
        if (persist.failures === 2) {
          note('saving', 'Your latest progress could not be saved: this browser\'s storage is full or refused it. ' +
            'The game keeps trying; freeing some space on the device helps.');
        }
        setTimeout(sync, Math.min(5000, 250 * persist.failures));
        return;
      }
      if (persist.failures >= 2) console.warn('Saving to IndexedDB works again');
      persist.failures = 0;
      unnote('saving');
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
  // Closing the page while the browser refuses the saves would lose them: it asks first (where
  // it asks at all).
  window.addEventListener('beforeunload', function (e) {
    if (persist.failures > 0 && (persist.dirty || persist.busy)) {
      e.preventDefault();
      e.returnValue = '';
    }
  });

  // emscripten's IndexedDB copy of a folder (IDBFS) can lose the outcome of a copy: a write the
  // browser refuses (storage full) either never calls back, so no copy is tried again, or calls
  // back as if it had been kept. These replace its two steps that talk to IndexedDB, with the
  // same records in the same database: one transaction a copy, whose end says how it went.
  function mendIdbfs(M) {
    var IDBFS = M.IDBFS;
    var forget = function (db) {  // a closed connection is opened again next time
      Object.keys(IDBFS.dbs).forEach(function (k) { if (IDBFS.dbs[k] === db) delete IDBFS.dbs[k]; });
    };
    var transaction = function (db, mode, callback) {
      var ended = false, failure = null, tx;
      var end = function (err) {
        if (ended) return;
        ended = true;
        callback(err);
      };
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], mode);
      } catch (e) {
        forget(db);
        end(e);
        return null;
      }
      tx.oncomplete = function () { end(failure); };
      tx.onabort = function () { end(failure || tx.error || new Error('the browser stopped the copy')); };
      return {
        store: tx.objectStore(IDBFS.DB_STORE_NAME),
        fail: function (err) {
          if (failure) return;
          failure = err || new Error('the copy failed');
          try { tx.abort(); } catch (e) { end(failure); }
        },
      };
    };
    IDBFS.getRemoteSet = function (mount, callback) {
      IDBFS.getDB(mount.mountpoint, function (err, db) {
        if (err || !db) return callback(err || new Error('IndexedDB could not be opened'));
        var entries = {};
        var t = transaction(db, 'readonly', function (e) {
          if (e) callback(e);
          else callback(null, {type: 'remote', db: db, entries: entries});
        });
        if (!t) return;
        var req;
        try {
          req = t.store.index('timestamp').openKeyCursor();
        } catch (e) {
          return t.fail(e);
        }
        req.onsuccess = function () {
          var cursor = req.result;
          if (!cursor) return;
          entries[cursor.primaryKey] = {timestamp: cursor.key};
          cursor.continue();
        };
      });
    };
    IDBFS.reconcile = function (src, dst, callback) {
      var create = [], remove = [];
      Object.keys(src.entries).forEach(function (k) {
        var e = src.entries[k], e2 = dst.entries[k];
        if (!e2 || e.timestamp.getTime() !== e2.timestamp.getTime()) create.push(k);
      });
      Object.keys(dst.entries).forEach(function (k) { if (!src.entries[k]) remove.push(k); });
      if (!create.length && !remove.length) return callback(null);
      var toLocal = dst.type === 'local';
      var t = transaction(toLocal ? src.db : dst.db, 'readwrite', callback);
      if (!t) return;
      var local = function (err) { if (err) t.fail(err); };
      // Folders before the files in them; files removed before their folders.
      create.sort().forEach(function (path) {
        if (toLocal) {
          var req = t.store.get(path);
          req.onsuccess = function () { IDBFS.storeLocalEntry(path, req.result, local); };
          return;
        }
        IDBFS.loadLocalEntry(path, function (err, entry) {
          if (err) return t.fail(err);
          try { t.store.put(entry, path); } catch (e) { t.fail(e); }
        });
      });
      remove.sort().reverse().forEach(function (path) {
        if (toLocal) return IDBFS.removeLocalEntry(path, local);
        try { t.store.delete(path); } catch (e) { t.fail(e); }
      });
    };
  }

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

  // The game paused (it saves what it holds at once, and the copy to IndexedDB starts) or on again.
  function pause(on) {
    var M = shopfront.module;
    if (!M) return;
    M._shopfront_set_hidden(on ? 1 : 0);
    if (on) sync();
  }

  function lifecycle(M) {
    document.addEventListener('visibilitychange', function () { pause(document.visibilityState === 'hidden'); });
    window.addEventListener('pagehide', function () { pause(true); });
    window.addEventListener('pageshow', function () { pause(document.visibilityState === 'hidden'); });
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

  // Browsers let sound start only from a touch, a click or a key. emscripten's starter tries once,
  // at the first finger down, which phone browsers do not count (they count the lift), and then
  // stops listening: here every touch, click and key tries until the sound runs.
  function sound(M) {
    var wake = function () {
      var ctx = M.SDL2 && M.SDL2.audioContext;
      if (ctx && ctx.state !== 'running' && document.visibilityState === 'visible') ctx.resume().catch(function () {});
    };
    ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function (t) {
      window.addEventListener(t, wake, true);
    });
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
        mendIdbfs(M);
        M.FS.mount(M.IDBFS, {}, '/data');
        M.addRunDependency('saves');
        M.FS.syncfs(true, function (err) {
          if (err) {
            // Nothing is copied back then, so the saved shop stays as it is for the next launch.
            shopfront.storage = false;
            console.warn('Reading the saves from IndexedDB failed: ' + err);
            note('storage', 'Your saved shop could not be read from this browser\'s storage. It is left as it is: ' +
              'close the game and open it again to try once more. Until then, nothing you play is kept.');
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
      sound(M);
      typing(M);
      // A build that finished downloading while this one loaded is offered now.
      registration.then(function (reg) { if (reg && reg.waiting && sw.controller) newBuildReady(reg); });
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

  // Only the tab that plays takes a new build: no other tab is loading the game then.
  function launch() {
    takeNewBuild().then(function (reloading) { if (!reloading) loadGame(); });
  }

  probeStorage().then(function (ok) {
    shopfront.storage = ok;
    if (!ok) note('storage', 'This browser keeps no storage for the game (private browsing?): you can play, but progress will not be kept.');
    else if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    // One tab plays; another one waits and says so, writing nothing, and takes over once the
    // first is closed.
    if (!navigator.locks || !navigator.locks.request) return launch();
    navigator.locks.request('shopfront-game', {ifAvailable: true}, function (lock) {
      if (lock) {
        launch();
        return new Promise(function () {});  // held as long as the page lives
      }
      shopfront.waiting = true;
      say('Shopfront is already open in another tab or window. Play there, or close it and the game starts here.', true);
      navigator.locks.request('shopfront-game', function () {
        shopfront.waiting = false;
        launch();
        return new Promise(function () {});
      });
      return null;
    });
  });
})();
