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
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {drag, launch, openGame, playScript, pointOf, ready, root, serve, shown, sleep, tap, text, waitFor} from './harness.mjs';

const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const out = path.resolve(process.argv[3] || path.join(root, 'build-web/test-out'));
fs.mkdirSync(out, {recursive: true});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shopfront-chromium-'));
const shot = (page, name) => page.screenshot({path: path.join(out, name + '.png')});
let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
  return ok;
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

// Everything kept before is kept after: the same files, and in each JSON file every value that
// was there (a later launch may add defaults it had not written yet, e.g. the volumes).
function kept(x, y) {
  if (x && typeof x === 'object' && !Array.isArray(x))
    return y && typeof y === 'object' && Object.keys(x).every((k) => kept(x[k], y[k]));
  return JSON.stringify(x) === JSON.stringify(y);
}
function sameFiles(a, b) {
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

const {proc: server, url: base} = await serve(site);
const url = base + 'index.html?test=1';
let browser = await launch(profile);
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
  browser = await launch(profile);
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
