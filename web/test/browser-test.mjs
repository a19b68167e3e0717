// Plays the web build in headless Chromium as a phone: 412x915 at pixel ratio 2.625, touch only.
//   node web/test/browser-test.mjs SITE_DIR OUT_DIR
// Checks, each with its screenshots in OUT_DIR:
//   - the first-run tutorial played to its end by touches at the on-screen places of its controls
//     (the page's test hook only says where an object is; every tap is a touch event);
//   - customers come in and buy (the wallet grows);
//   - a reload brings back the same floor and wallet;
//   - hiding the page, then killing the browser, loses nothing that was on screen;
//   - Back (the page history) closes an open window and stays in the game;
//   - a second tab waits, writes nothing, and takes over the first one's shop when it closes;
//   - a pinch zooms and a drag pans the shop (touch with two fingers and one);
//   - the outside services through fetch: remote settings, a promo code typed on the keyboard
//     (through the page's text box, as a phone's keyboard types), analytics batches.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {checker, drag, launch, openGame, playScript, pointOf, ready, root, serve, shown, sleep, tap, text, waitFor} from './harness.mjs';

const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const out = path.resolve(process.argv[3] || path.join(root, 'build-web/test-out'));
fs.mkdirSync(out, {recursive: true});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shopfront-chromium-'));
const checks = checker(out);
const {check, shot} = checks;
const survives = (...a) => checks.survives(...a);

function startDevServer(events) {
  const bin = process.env.SHOPFRONT_DEVSERVER || path.join(root, 'build/shopfront-devserver');
  return new Promise((resolve, reject) => {
    const port = 20000 + Math.floor(Math.random() * 20000);
    const p = spawn(bin, ['--port', String(port), '--events', events], {stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    const seen = (d) => {
      said += String(d);
      if (/127\.0\.0\.1/.test(said)) resolve({proc: p, port});
    };
    p.stdout.on('data', seen);
    p.stderr.on('data', seen);
    p.on('error', reject);
    p.on('exit', (c) => reject(new Error('dev server stopped: ' + c + ' ' + said)));
  });
}

const {proc: server, url: base} = await serve(site);
// The outside services: the dev server (promo codes, remote settings, analytics) on its own port,
// called by the page through fetch across origins.
const eventsFile = path.join(profile, '..', path.basename(profile) + '-events.jsonl');
const devserver = await startDevServer(eventsFile);
const dev = `http://127.0.0.1:${devserver.port}`;
const url = base + 'index.html?test=1' +
  '&promo-url=' + encodeURIComponent(dev + '/api.php?code=') +
  '&remote-config-url=' + encodeURIComponent(dev + '/config.json') +
  '&analytics-url=' + encodeURIComponent(dev + '/events');
let browser = await launch(profile);
try {
  // First run: the tutorial by touch.
  let page = await openGame(browser, url);
  await ready(page);
  await sleep(500);
  await shot(page, '01-first-run');
  // The player reads the first card a while; the tutorial's end then comes more than 30 s after
  // the start, when analytics sends its first batch.
  await sleep(25000);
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

  // Two fingers pinch the shop bigger; one finger drags it along.
  const cdp = await page.createCDPSession();
  const touch = (type, pts) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: pts.map(([x, y], id) => ({x, y, id}))});
  const cam0 = await page.evaluate(() => window.shopfront.camera());
  await touch('touchStart', [[176, 470], [236, 530]]);
  for (let i = 1; i <= 10; i++) {
    await touch('touchMove', [[176 - 8 * i, 470 - 8 * i], [236 + 8 * i, 530 + 8 * i]]);
    await sleep(30);
  }
  await touch('touchEnd', []);
  await sleep(500);
  const cam1 = await page.evaluate(() => window.shopfront.camera());
  await shot(page, '06-pinched');
  check('a pinch zooms the shop in', cam1 && cam1.size < cam0.size * 0.9, `half height ${cam0.size.toFixed(2)} -> ${cam1.size.toFixed(2)}`);
  await touch('touchStart', [[206, 420]]);
  for (let i = 1; i <= 10; i++) {
    await touch('touchMove', [[206 - 10 * i, 420 + 6 * i]]);
    await sleep(30);
  }
  await touch('touchEnd', []);
  await sleep(500);
  const cam2 = await page.evaluate(() => window.shopfront.camera());
  check('a drag pans the shop', Math.hypot(cam2.x - cam1.x, cam2.y - cam1.y) > 0.2,
    `(${cam1.x.toFixed(2)}, ${cam1.y.toFixed(2)}) -> (${cam2.x.toFixed(2)}, ${cam2.y.toFixed(2)})`);

  // A promo code typed on the phone's keyboard, checked by the dev server; the field is there
  // because the remote settings (fetched from the dev server too) switch it on.
  const card = 'Canvas/Windows/Settings/Panel/Card';
  await tap(page, 'Canvas/TopBar/SettingsButton');
  await sleep(500);
  const promoShown = await shown(page, card + '/PromoInput');
  let promoOk = false, wallet0 = '', wallet1 = '';
  if (promoShown) {
    wallet0 = await text(page, 'Canvas/TopBar/MoneyLabel');
    await tap(page, card + '/PromoInput');
    await sleep(300);  // the page's text box takes the focus at the next frame
    await page.keyboard.type('WELCOMX', {delay: 60});
    await sleep(200);
    await page.keyboard.press('Backspace');
    await sleep(200);
    await page.keyboard.type('E', {delay: 60});
    await sleep(300);
    const typed = await text(page, card + '/PromoInput/Text');
    await shot(page, '07-promo-typed');
    await tap(page, card + '/PromoInput/Submit');
    for (let i = 0; i < 50 && !promoOk; i++) {
      await sleep(200);
      wallet1 = await text(page, 'Canvas/TopBar/MoneyLabel');
      promoOk = toNumber(wallet1) >= toNumber(wallet0) + 500;
    }
    if (typed !== 'WELCOME') console.log('  typed: ' + JSON.stringify(typed));
    promoOk = promoOk && typed === 'WELCOME';
  }
  await shot(page, '08-promo-redeemed');
  check('remote settings arrive through fetch (the promo field is switched on)', promoShown);
  check('a promo code typed by keyboard is redeemed at the dev server', promoOk, `${wallet0} -> ${wallet1}`);
  await page.evaluate(() => history.back());
  await sleep(600);

  // Reload: same floor, same wallet.
  await survives('a reload brings back the same floor and wallet', page, async () => {
    await page.reload({waitUntil: 'load'});
    return page;
  }, '09-after-reload');

  // A second tab waits and writes nothing; it takes the shop over once the first one closes.
  await sleep(3000);  // the first tab plays on and saves
  const page2 = await openGame(browser, url);
  await waitFor(page2, () => window.shopfront && window.shopfront.waiting === true);
  await shot(page2, '10-second-tab');
  await sleep(2000);
  check('a second tab says the game is open elsewhere and does not start',
    await page2.evaluate(() => !window.shopfront.module && /another tab/.test(document.getElementById('status').textContent)));
  await survives('the second tab takes over the first one\'s shop unchanged', page, async () => {
    await page.close({runBeforeUnload: false});
    return page2;
  }, '11-second-tab-took-over');

  // Hidden, then the browser is killed: what was shown is what comes back.
  await sleep(3000);
  await survives('hidden, then killed: nothing shown is lost', page2, async () => {
    browser.process().kill('SIGKILL');
    await sleep(500);
    browser = await launch(profile);
    return openGame(browser, url);
  }, '12-after-kill');

  // Analytics batches went out through fetch, without a thread.
  let batches = [];
  for (let i = 0; i < 30 && !batches.length; i++) {
    try { batches = fs.readFileSync(eventsFile, 'utf8').split('\n').filter(Boolean); } catch (e) { /* not yet */ }
    if (!batches.length) await sleep(500);
  }
  check('analytics batches reach the dev server', batches.some((b) => /Tutorial Completed/.test(b)), `${batches.length} batches`);
} catch (e) {
  check('browser test ran to its end', false, e.stack);
} finally {
  devserver.proc.kill();
  fs.rmSync(eventsFile, {force: true});
  await browser.close().catch(() => {});
  server.kill();
  fs.rmSync(profile, {recursive: true, force: true});
}
console.log(`browser: ${checks.passed} passed, ${checks.failed} failed`);
process.exit(checks.failed ? 1 : 0);
