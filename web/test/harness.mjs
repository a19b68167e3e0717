// What the browser test and the browser benchmark share: the local server, Chromium as a phone,
// and touches at the places of the game's objects.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const PHONE = {width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
export const UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36';
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function serve(site) {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', [path.join(root, 'web/serve.py'), site, '0', '-q'], {stdio: ['ignore', 'pipe', 'inherit']});
    p.stdout.on('data', (d) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(d));
      if (m) resolve({proc: p, url: m[0]});
    });
    p.on('exit', (c) => reject(new Error('server stopped: ' + c)));
  });
}

// `blockPopups`: a new tab opens only as a phone's browser allows it (after a gesture), not
// whenever a page asks, as puppeteer sets it up.
export async function launch(profile, {blockPopups = false} = {}) {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=user-gesture-required', '--disable-renderer-backgrounding',
    '--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir: profile, args, protocolTimeout: 120000, ignoreDefaultArgs: blockPopups ? ['--disable-popup-blocking'] : []});
}

// `rules`: what a phone's browser would do that headless Chromium does not (phoneRules below).
export async function openGame(browser, url, rules = null) {
  const page = await browser.newPage();
  await page.emulate({viewport: PHONE, userAgent: UA});
  if (rules) await page.evaluateOnNewDocument(phoneRules, rules);
  page.on('console', (m) => { if (/error|fail/i.test(m.text())) console.log('  [page] ' + m.text()); });
  page.on('pageerror', (e) => console.log('  [page error] ' + e.message));
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

export async function waitFor(page, fn, arg, ms = 30000) {
  await page.waitForFunction(fn, {timeout: ms, polling: 100}, arg);
}

// The game scene is up (after the game's own loading screen): the wallet has its text, shown or
// not (the tutorial's first step hides the top bar).
export const ready = (page) => waitFor(page, () => window.shopfront && window.shopfront.firstFrameMs && window.shopfront.textOf &&
  window.shopfront.textOf('Canvas/TopBar/MoneyLabel'), null, 60000);
export const text = (page, p) => page.evaluate((q) => window.shopfront.textOf(q), p);
export const shown = (page, p) => page.evaluate((q) => window.shopfront.shown(q), p);

export async function pointOf(page, p, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const pt = await page.evaluate((q) => window.shopfront.pointOf(q), p);
    if (pt) return pt;
    if (Date.now() > end) throw new Error('not on screen: ' + p);
    await sleep(100);
  }
}

export async function tap(page, p) {
  const pt = await pointOf(page, p);
  await page.touchscreen.tap(pt.x, pt.y);
  await sleep(350);
}

export async function drag(page, from, to) {
  const a = await pointOf(page, from), b = await pointOf(page, to);
  await page.touchscreen.touchStart(a.x, a.y);
  await sleep(120);
  for (let i = 1; i <= 12; i++) {
    await page.touchscreen.touchMove(a.x + (b.x - a.x) * i / 12, a.y + (b.y - a.y) * i / 12);
    await sleep(30);
  }
  await sleep(120);
  await page.touchscreen.touchEnd();
  await sleep(350);
}

// The same player's script as the headless tutorial test (tests/scenarios/tutorial.sim).
export async function playScript(page, file, maxWaitS) {
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const [verb, ...a] = line.trim().split(/\s+/);
    if (!verb || verb.startsWith('#')) continue;
    if (verb === 'tap') await tap(page, a[0]);
    else if (verb === 'drag') await drag(page, a[0], a[1]);
    else if (verb === 'wait') await sleep(Math.min(Number(a[0]), maxWaitS) * 1000);
    else if (verb === 'frames') await sleep(Number(a[0]) * 1000 / 60);
    else throw new Error('script verb not played here: ' + verb);
  }
}


// Runs in the page before its scripts. Headless Chromium lets a page start sound at any time and
// counts a finger as a gesture from the moment it touches; a phone's browser starts sound only
// after a gesture, which is the lift of a finger, a click or a key. With `rules`:
//   sound: AudioContext follows the phone's rule, and window.soundLevel() gives the loudest
//          level (RMS) the page sent to its speakers over the next `ms`;
//   noWasm: the browser has no WebAssembly;
//   noStorage: IndexedDB refuses to open (private browsing in some browsers);
//   storageFull: while window.storageFull is true, IndexedDB refuses to commit any write to the
//          game's saves, as a full disk does (every request succeeds, then the commit fails).
export function phoneRules(rules) {
  if (rules.noWasm) delete window.WebAssembly;
  if (rules.noStorage) {
    IDBFactory.prototype.open = function () {
      const req = {result: undefined, error: new DOMException('private browsing', 'InvalidStateError')};
      setTimeout(() => { if (req.onerror) req.onerror({target: req, preventDefault() {}}); });
      return req;
    };
  }
  if (rules.storageFull) {
    window.storageFull = false;
    for (const op of ['put', 'add', 'delete']) {
      const real = IDBObjectStore.prototype[op];
      IDBObjectStore.prototype[op] = function (...args) {
        const req = real.apply(this, args);
        const tx = this.transaction;
        if (window.storageFull && tx.db.name === '/data') req.addEventListener('success', () => { try { tx.abort(); } catch (e) { /* over */ } });
        return req;
      };
    }
  }
  if (rules.sound) {
    let gesture = false;
    const mark = (e) => {
      if (!e.isTrusted || (e.type === 'pointerup' && e.pointerType === 'mouse') || (e.type === 'keydown' && e.key === 'Escape')) return;
      gesture = true;
    };
    for (const t of ['touchend', 'pointerup', 'mousedown', 'keydown', 'click']) window.addEventListener(t, mark, true);
    const Real = window.AudioContext;
    const contexts = [];
    class PhoneAudioContext extends Real {
      constructor(...a) {
        super(...a);
        if (!gesture) super.suspend();
        // A tap on what goes to the speakers; the analyser is pulled through a silent gain.
        this.tap = super.createAnalyser();
        this.tap.fftSize = 2048;
        const quiet = super.createGain();
        quiet.gain.value = 0;
        this.tap.connect(quiet);
        quiet.connect(super.destination);
        contexts.push(this);
      }
      resume() {
        if (gesture) return super.resume();
        // As the browser does: a warning, and the promise waits.
        console.warn('The AudioContext was not allowed to start: no gesture yet');
        return new Promise(() => {});
      }
    }
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (target, ...rest) {
      const ctx = this.context;
      if (ctx instanceof PhoneAudioContext && target === ctx.destination && this !== ctx.tap) connect.call(this, ctx.tap);
      return connect.call(this, target, ...rest);
    };
    window.AudioContext = window.webkitAudioContext = PhoneAudioContext;
    window.soundState = () => contexts.map((c) => c.state).join(',') || 'none';
    window.soundLevel = (ms) => new Promise((resolve) => {
      let loudest = 0;
      const buf = new Float32Array(2048);
      const end = performance.now() + ms;
      const look = () => {
        for (const c of contexts) {
          c.tap.getFloatTimeDomainData(buf);
          let sum = 0;
          for (const v of buf) sum += v * v;
          loudest = Math.max(loudest, Math.sqrt(sum / buf.length));
        }
        if (performance.now() < end) setTimeout(look, 40);
        else resolve(loudest);
      };
      look();
    });
  }
}

// The wallet on screen and the save files (the floor and everything else the game keeps).
export async function snapshot(page) {
  return page.evaluate(() => {
    const FS = window.shopfront.module.FS;
    const files = {};
    for (const n of FS.readdir('/data')) {
      // The saves themselves: not the log, the outside services' files, or the writer's spare copies.
      if (n === '.' || n === '..' || /\.log|analytics|remote-config|\.lastgood$|\.tmp-|\.corrupt-/.test(n)) continue;
      const st = FS.stat('/data/' + n);
      if (FS.isFile(st.mode)) files[n] = FS.readFile('/data/' + n, {encoding: 'utf8'});
    }
    return {money: window.shopfront.textOf('Canvas/TopBar/MoneyLabel'), files};
  });
}

// What the page does when a phone puts it in the background; resolves once the saves are kept
// (with `wait`, the default).
export async function hide(page, wait = true) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  if (wait) await page.evaluate(() => window.shopfront.saved());
}

// ... and when it comes back.
export async function unhide(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});
    Object.defineProperty(document, 'hidden', {value: false, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

// Everything kept before is kept after: the same files, and in each JSON file every value that
// was there (a later launch may add defaults it had not written yet, e.g. the volumes).
function kept(x, y) {
  if (x && typeof x === 'object' && !Array.isArray(x))
    return y && typeof y === 'object' && Object.keys(x).every((k) => kept(x[k], y[k]));
  return JSON.stringify(x) === JSON.stringify(y);
}
// '' when snapshot `b` keeps everything of `a`, else what differs.
export function sameFiles(a, b) {
  const ka = Object.keys(a.files).sort(), kb = Object.keys(b.files).sort();
  if (JSON.stringify(ka) !== JSON.stringify(kb)) return 'files ' + ka + ' vs ' + kb;
  for (const k of ka) {
    if (a.files[k] === b.files[k]) continue;
    let ja, jb;
    try {
      ja = JSON.parse(a.files[k].replace(/^\uFEFF/, ''));
      jb = JSON.parse(b.files[k].replace(/^\uFEFF/, ''));
    } catch (e) {
      return k + ' differs';
    }
    if (!kept(ja, jb)) {
      const key = Object.keys(ja).find((q) => !kept(ja[q], jb[q]));
      return `${k}: ${key} ${JSON.stringify(ja[key])} -> ${JSON.stringify(jb[key])}`;
    }
  }
  return '';
}

// The checks of a run, with their results, and screenshots in `out`.
export function checker(out) {
  const c = {passed: 0, failed: 0};
  c.check = (name, ok, detail = '') => {
    if (ok) c.passed++; else c.failed++;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
    return ok;
  };
  c.shot = (page, name) => page.screenshot({path: path.join(out, name + '.png')});
  // Hides `page` as a phone would, notes what it shows and keeps, does `away` (a reload, a closed
  // tab, a killed browser, a new build) and checks that the page `away` gives back shows and keeps
  // the same.
  c.survives = async (name, page, away, shotName) => {
    await hide(page);
    const before = await snapshot(page);
    const next = await away();
    await ready(next);
    await sleep(300);
    const after = await snapshot(next);
    await c.shot(next, shotName);
    const diff = sameFiles(before, after);
    c.check(name, !diff && before.money === after.money, diff || `${before.money} -> ${after.money}`);
    return next;
  };
  return c;
}
