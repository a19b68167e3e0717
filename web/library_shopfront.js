// The game's calls into the page (linked with --js-library).
mergeInto(LibraryManager.library, {
  // A web request through fetch, with a time limit and a size cap. The answer goes back through
  // _shopfront_fetch_done(id, status, body, length, contentType, error).
  shopfront_js_fetch: function(id, method, url, body, bodyLength, timeoutMs, maxBytes) {
    method = UTF8ToString(method);
    url = UTF8ToString(url);
    var payload = bodyLength > 0 ? HEAPU8.slice(body, body + bodyLength) : undefined;
    var finish = function(status, bytes, contentType, error) {
      var b = 0, n = 0;
      if (bytes && bytes.length) {
        n = bytes.length;
        b = _malloc(n);
        HEAPU8.set(bytes, b);
      }
      var t = allocateUTF8(contentType || '');
      var e = error ? allocateUTF8(error) : 0;
      try {
        _shopfront_fetch_done(id, status, b, n, t, e);
      } finally {
        if (b) _free(b);
        _free(t);
        if (e) _free(e);
      }
    };
    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var timedOut = false;
    var timer = setTimeout(function() { timedOut = true; if (controller) controller.abort(); }, timeoutMs);
    var secure = /^https:/i.test(url);
    var status = 0, contentType = '';
    fetch(url, {
      method: method, body: payload, credentials: 'omit', cache: 'no-store', redirect: 'follow',
      headers: payload ? {'Content-Type': 'application/json'} : undefined,
      signal: controller ? controller.signal : undefined
    }).then(function(response) {
      status = response.status;
      contentType = response.headers.get('Content-Type') || '';
      var finalUrl = response.url || url;
      if (!/^https?:/i.test(finalUrl) || (secure && !/^https:/i.test(finalUrl)))
        throw new Error('redirected to ' + finalUrl.split(':')[0] + ', not followed');
      var announced = Number(response.headers.get('Content-Length') || 0);
      if (announced > maxBytes) throw new Error('reply larger than ' + maxBytes + ' bytes');
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function(buf) {
          if (buf.byteLength > maxBytes) throw new Error('reply larger than ' + maxBytes + ' bytes');
          return new Uint8Array(buf);
        });
      }
      // Read piece by piece so that an endless reply is cut off at the cap.
      var reader = response.body.getReader(), parts = [], total = 0;
      var pump = function() {
        return reader.read().then(function(r) {
          if (r.done) {
            var all = new Uint8Array(total), at = 0;
            parts.forEach(function(p) { all.set(p, at); at += p.length; });
            return all;
          }
          total += r.value.length;
          if (total > maxBytes) {
            reader.cancel();
            throw new Error('reply larger than ' + maxBytes + ' bytes');
          }
          parts.push(r.value);
          return pump();
        });
      };
      return pump();
    }).then(function(bytes) {
      clearTimeout(timer);
      finish(status, bytes, contentType, null);
    }, function(err) {
      clearTimeout(timer);
      var text = timedOut ? 'timed out after ' + timeoutMs + ' ms' : String(err && err.message || err);
      finish(status, null, contentType, text);
    });
  },

  // A durable write has finished in the save folder: it gets its own modification time (so the
  // IndexedDB copy sees a change even within the same millisecond) and the folder is copied to
  // IndexedDB soon, merged with any other writes.
  shopfront_js_written: function(path) {
    if (Module.shopfrontWritten) Module.shopfrontWritten(UTF8ToString(path));
  },

  shopfront_js_open_url: function(url) {
    url = UTF8ToString(url);
    if (!/^https?:\/\//i.test(url)) return;
    var w = window.open(url, '_blank', 'noopener,noreferrer');
    if (w) w.opener = null;
  },

  // The first frame is on the canvas: the page takes its cover away. (SDL's sound and callbacks
  // need the two helpers, which an SDL built outside emscripten's ports does not pull in.)
  shopfront_js_first_frame__deps: ['$autoResumeAudioContext', '$dynCall'],
  shopfront_js_first_frame: function() {
    if (Module.onFirstFrame) Module.onFirstFrame();
  },

  // The game's text field has focus (1) or lost it (0).
  shopfront_js_text_input: function(on) {
    if (Module.onTextInput) Module.onTextInput(!!on);
  },
});
