// Plays the web build in headless Chromium as a phone: 412x915 at pixel ratio 2.625, touch only.
//   node web/test/browser-test.mjs SITE_DIR OUT_DIR
// Checks, each with its screenshots in OUT_DIR:
//   - the first-run tutorial played to its end by touches at the on-screen places of its controls
//     (the page's test hook only says where an object is; every tap is a touch event);
//   - customers come in and buy (the wallet grows);
//   - a reload brings back the same floor and wallet;
//   - hiding the page, then killing the browser, loses nothing that was on screen;
//   - Back (the page history) closes an open window and stays in the game;
//   - a second tab waits, writes nothing, and takes over the first one's shop when it closes.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const out = path.resolve(process.argv[3] || path.join(root, 'build-web/test-out'));
fs.mkdirSync(out, {recursive: true});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shopfront-chromium-'));
const PHONE = {width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
const UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
  return ok;
}

function serve() {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', [path.join(root, 'web/serve.py'), site, '0', '-q'], {stdio: ['ignore', 'pipe', 'inherit']});
    p.stdout.on('data', (d) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(d));
      if (m) resolve({proc: p, url: m[0]});
    });
    p.on('exit', (c) => reject(new Error('server stopped: ' + c)));
  });
}

async function launch() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=user-gesture-required', '--disable-renderer-backgrounding',
    '--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir: profile, args, protocolTimeout: 120000});
}

async function openGame(browser, url) {
  const page = await browser.newPage();
  await page.emulate({viewport: PHONE, userAgent: UA});
  page.on('console', (m) => { if (/error|fail/i.test(m.text())) console.log('  [page] ' + m.text()); });
  page.on('pageerror', (e) => console.log('  [page error] ' + e.message));
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

async function waitFor(page, fn, arg, ms = 30000) {
  await page.waitForFunction(fn, {timeout: ms, polling: 100}, arg);
}

// The game scene is up (after the game's own loading screen): the wallet is on screen.
const ready = (page) => waitFor(page, () => window.shopfront && window.shopfront.firstFrameMs && window.shopfront.pointOf &&
  window.shopfront.pointOf('Canvas/TopBar/MoneyLabel') && window.shopfront.textOf('Canvas/TopBar/MoneyLabel'), null, 60000);
const shot = (page, name) => page.screenshot({path: path.join(out, name + '.png')});
const text = (page, p) => page.evaluate((q) => window.shopfront.textOf(q), p);
const shown = (page, p) => page.evaluate((q) => window.shopfront.shown(q), p);

async function pointOf(page, p, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const pt = await page.evaluate((q) => window.shopfront.pointOf(q), p);
    if (pt) return pt;
    if (Date.now() > end) throw new Error('not on screen: ' + p);
    await sleep(100);
  }
}

async function tap(page, p) {
  const pt = await pointOf(page, p);
  await page.touchscreen.tap(pt.x, pt.y);
  await sleep(350);
}

async function drag(page, from, to) {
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
async function playScript(page, file, maxWaitS) {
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

// The wallet on screen and the save files (the floor and everything else the game keeps).
async function snapshot(page) {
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

// What the page does when a phone puts it in the background.
async function hide(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.evaluate(() => window.shopfront.saved());
}

function sameFiles(a, b) {
  const ka = Object.keys(a.files).sort(), kb = Object.keys(b.files).sort();
  if (JSON.stringify(ka) !== JSON.stringify(kb)) return 'files ' + ka + ' vs ' + kb;
  for (const k of ka) if (a.files[k] !== b.files[k]) return k + ' differs';
  return '';
}

const {proc: server, url: base} = await serve();
const url = base + 'index.html?test=1';
let browser = await launch();
try {
  // First run: the tutorial by touch.
  let page = await openGame(browser, url);
  await ready(page);
  await sleep(500);
  await shot(page, '01-first-run');
  let tutorialOk = true;
  try {
    await playScript(page, path.join(root, 'tests/scenarios/tutorial.sim'), 3);
  } catch (e) {
    tutorialOk = false;
    console.log('  ' + e.message);
    console.log('  shown buttons: ' + (await page.evaluate(() => window.shopfront.buttons())).join(' '));
  }
  await shot(page, '02-tutorial-done');
  const prefs = await page.evaluate(() => window.shopfront.readFile('/data/prefs.json'));
  check('tutorial played to its end by touch', tutorialOk && /"tutorial"/.test(prefs || ''));

  // Customers come in and buy: the wallet grows.
  const money0 = await text(page, 'Canvas/TopBar/MoneyLabel');
  const toNumber = (t) => Number(String(t).replace(/[^0-9.]/g, '')) || 0;
  let money1 = money0;
  for (let i = 0; i < 60 && toNumber(money1) <= toNumber(money0); i++) {
    await sleep(1000);
    money1 = await text(page, 'Canvas/TopBar/MoneyLabel');
  }
  await shot(page, '03-customers');
  check('customers come in and buy', toNumber(money1) > toNumber(money0), `${money0} -> ${money1}`);

  // Back closes an open window and the page stays on the game.
  await tap(page, 'Canvas/ShopMenu/ShopButton');
  await sleep(600);
  const buy = 'Canvas/Windows/Shop/Panel/Card/Scroll/Content/MouseStand/Unlocked/Buy';
  const opened = await shown(page, buy);
  await shot(page, '04-window-open');
  await page.evaluate(() => history.back());
  await sleep(800);
  const closed = !(await shown(page, buy));
  await shot(page, '05-after-back');
  check('Back closes the open window', opened && closed, `opened ${opened}, closed ${closed}`);
  check('Back stays in the game', page.url() === url && (await page.evaluate(() => !!window.shopfront.module)));

  // Reload: same floor, same wallet.
  await hide(page);
  const before = await snapshot(page);
  await page.reload({waitUntil: 'load'});
  await ready(page);
  await sleep(300);
  const after = await snapshot(page);
  await shot(page, '06-after-reload');
  const diff = sameFiles(before, after);
  check('a reload brings back the same floor and wallet', !diff && before.money === after.money,
    diff || `${before.money} -> ${after.money}`);

  // A second tab waits and writes nothing; it takes the shop over once the first one closes.
  await sleep(3000);  // the first tab plays on and saves
  const page2 = await openGame(browser, url);
  await waitFor(page2, () => window.shopfront && window.shopfront.waiting === true);
  await shot(page2, '07-second-tab');
  await sleep(2000);
  check('a second tab says the game is open elsewhere and does not start',
    await page2.evaluate(() => !window.shopfront.module && /another tab/.test(document.getElementById('status').textContent)));
  await hide(page);
  const first = await snapshot(page);
  await page.close({runBeforeUnload: false});
  await ready(page2);
  await sleep(300);
  const taken = await snapshot(page2);
  await shot(page2, '08-second-tab-took-over');
  const diff2 = sameFiles(first, taken);
  check('the second tab takes over the first one\'s shop unchanged', !diff2 && first.money === taken.money,
    diff2 || `${first.money} -> ${taken.money}`);

  // Hidden, then the browser is killed: what was shown is what comes back.
  await sleep(3000);
  await hide(page2);
  const shownBefore = await snapshot(page2);
  browser.process().kill('SIGKILL');
  await sleep(500);
  browser = await launch();
  page = await openGame(browser, url);
  await ready(page);
  await sleep(300);
  const back = await snapshot(page);
  await shot(page, '09-after-kill');
  const diff3 = sameFiles(shownBefore, back);
  check('hidden, then killed: nothing shown is lost', !diff3 && shownBefore.money === back.money,
    diff3 || `${shownBefore.money} -> ${back.money}`);
} catch (e) {
  check('browser test ran to its end', false, e.stack);
} finally {
  await browser.close().catch(() => {});
  server.kill();
  fs.rmSync(profile, {recursive: true, force: true});
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
