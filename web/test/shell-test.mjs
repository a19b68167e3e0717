// The page around the game in headless Chromium as a phone (412x915, touch), with the rules of a
// phone's browser that headless Chromium lacks (harness.mjs, phoneRules):
//   node web/test/shell-test.mjs SITE_DIR OUT_DIR
// Checks, each with its screenshots in OUT_DIR:
//   - without WebAssembly, and without storage, the page says so plainly; without storage the
//     game plays and nothing is said to be kept;
//   - sound waits for the first touch, stops while the page is hidden, and volumes at zero
//     (the settings' sliders) are silent, also after a reload;
//   - remote settings served as text/plain from an address whose scheme is in capitals arrive;
//   - a character deleted in the page's text box leaves the game's field in the next frame;
//   - a link opens in a new tab that cannot reach back to the game (no opener, no referrer);
//   - saves the browser refuses (storage full) are told to the player, never counted as kept,
//     and go through once the browser takes them again;
//   - a new build copied to the server while the game runs: the running game keeps its own
//     files and offers to restart; Update saves and restarts on the new build; a build caught
//     half-copied does not install; a new launch plays the new build, and the save is kept.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {checker, hide, launch, openGame, playScript, pointOf, ready, root, serve, shown, sleep, tap, text,
  unhide, waitFor} from './harness.mjs';

const built = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const out = path.resolve(process.argv[3] || path.join(root, 'build-web/test-out'));
fs.mkdirSync(out, {recursive: true});
const checks = checker(out);
const {check, shot} = checks;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'shopfront-shell-'));
const profile = path.join(work, 'profile');
// A copy of the site that the test deploys new builds into.
const site = path.join(work, 'site');
fs.cpSync(built, site, {recursive: true});
fs.mkdirSync(path.join(site, 'test'));

// Build n of the same game: its page and its game script say n. `halfway`: the server has the
// new page and list of files, but the game script is still the previous build's.
function deploy(n, halfway = false) {
  const before = fs.readFileSync(path.join(site, 'shopfront.js'));
  const html = fs.readFileSync(path.join(built, 'index.html'), 'utf8').replace('<head>', `<head>\n<meta name="deploy" content="${n}">`);
  fs.writeFileSync(path.join(site, 'index.html'), html);
  fs.writeFileSync(path.join(site, 'shopfront.js'), fs.readFileSync(path.join(built, 'shopfront.js'), 'utf8') + `\n;self.shopfrontDeploy = ${n};\n`);
  execFileSync('python3', [path.join(root, 'web/stamp-sw.py'), site]);
  if (halfway) fs.writeFileSync(path.join(site, 'shopfront.js'), before);
}
// The build a page runs: [its page, its game script].
const buildOf = (page) => page.evaluate(() => [
  (document.querySelector('meta[name=deploy]') || {content: '1'}).content, String(self.shopfrontDeploy || 1)]);
const noteText = (page, key) => page.evaluate((k) => {
  const n = document.getElementById('note-' + k);
  return n ? n.textContent : null;
}, key);
async function tapElement(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}
const level = (page, ms = 1500) => page.evaluate((t) => window.soundLevel(t), ms);
const soundState = (page) => page.evaluate(() => window.soundState());
const withTimeout = (p, ms) => Promise.race([p, sleep(ms).then(() => 'timed out')]);
// Looks for a new build as the page does when the phone brings it back.
const lookForBuild = (page) => unhide(page);

const {proc: server, url: base} = await serve(site);
const port = new URL(base).port;
// Remote settings as many hosts serve a JSON file: text/plain. The link target is another origin.
const settings = JSON.parse(fs.readFileSync(path.join(root, 'tools/devserver/config.json'), 'utf8'));
const landing = `http://localhost:${port}/test/landing.txt`;
fs.writeFileSync(path.join(site, 'test/config.txt'), JSON.stringify({...settings, ytLink: landing}));
fs.writeFileSync(path.join(site, 'test/landing.txt'), 'Not the game.\n');
const url = base + 'index.html?test=1&remote-config-url=' + encodeURIComponent(`HTTP://127.0.0.1:${port}/test/config.txt`);
const card = 'Canvas/Windows/Settings/Panel/Card';
const browser = await launch(profile, {blockPopups: true});
try {
  // No WebAssembly, in a profile of its own.
  {
    const ctx = await browser.createBrowserContext();
    const page = await openGame(ctx, url, {noWasm: true});
    await waitFor(page, () => document.getElementById('status').classList.contains('problem'));
    await sleep(1000);
    const said = await page.evaluate(() => ({
      text: document.getElementById('status').textContent,
      bar: !document.getElementById('bar').hidden,
      game: !!(window.shopfront && window.shopfront.module) || !!document.querySelector('script[src="shopfront.js"]'),
    }));
    await shot(page, 'p01-no-wasm');
    check('without WebAssembly the page says so and loads nothing', /no WebAssembly/.test(said.text) && !said.bar && !said.game,
      JSON.stringify(said));
    await ctx.close();
  }
  // No storage (IndexedDB refused, as in some private modes): the game plays, nothing is kept.
  {
    const ctx = await browser.createBrowserContext();
    const page = await openGame(ctx, url, {noStorage: true});
    await ready(page);
    await sleep(500);
    await shot(page, 'p02-no-storage');
    const said = await noteText(page, 'storage');
    await tap(page, 'TutorialCanvas/FirstTutorial/NextButton');
    await hide(page, false);  // nothing will be kept: no waiting for it
    await sleep(1000);
    const saves = await page.evaluate(() => window.shopfront.saves);
    check('without storage the page says progress is not kept, and the game plays',
      /keeps no storage/.test(said || '') && !!(await text(page, 'Canvas/TopBar/MoneyLabel')), said || 'no note');
    check('without storage nothing is reported saved', saves === 0, `${saves} saves`);
    await ctx.close();
  }

  const rules = {sound: true, storageFull: true};
  let page = await openGame(browser, url, rules);
  await ready(page);
  await sleep(500);
  const before = await soundState(page);
  // The first touch starts the sound (the music plays from the start).
  await tap(page, 'TutorialCanvas/FirstTutorial/NextButton');
  await sleep(500);
  const after = await soundState(page);
  const loud = await level(page);
  check('sound waits for the first touch and starts with it', before === 'suspended' && after === 'running' && loud > 0.001,
    `${before} -> ${after}, level ${loud.toFixed(4)}`);
  await hide(page);
  await sleep(500);  // what was already on its way to the speakers
  const hiddenLevel = await level(page);
  await unhide(page);
  await sleep(300);
  const backLevel = await level(page);
  check('sound stops while the page is hidden and comes back with it', hiddenLevel === 0 && backLevel > 0.001,
    `hidden ${hiddenLevel.toFixed(4)}, back ${backLevel.toFixed(4)}`);

  // The rest of the tutorial by touch (its first tap was the one above).
  const script = path.join(work, 'tutorial.sim');
  const lines = fs.readFileSync(path.join(root, 'tests/scenarios/tutorial.sim'), 'utf8').split('\n');
  fs.writeFileSync(script, lines.filter((l) => !/FirstTutorial\/NextButton|^frames/.test(l)).join('\n'));
  await playScript(page, script, 3);
  await shot(page, 'p03-tutorial-done');

  // Remote settings read from text/plain at HTTP://...: the promo field is there.
  await tap(page, 'Canvas/TopBar/SettingsButton');
  await sleep(500);
  const promo = await shown(page, card + '/PromoInput');
  check('remote settings served as text/plain from HTTP:// in capitals arrive', promo);

  // Backspace in the page's text box: the deleted character is gone at the next frame.
  if (promo) {
    await tap(page, card + '/PromoInput');
    await sleep(300);
    await page.keyboard.type('AB', {delay: 60});
    await sleep(300);
    const typed = await text(page, card + '/PromoInput/Text');
    // What the keyboard does on Backspace: the box loses its character and says so; the game's
    // next frame is the first one drawn after it.
    const next = await page.evaluate((p) => new Promise((resolve) => {
      const box = document.getElementById('typing');
      box.value = '';
      box.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
      requestAnimationFrame(() => resolve(window.shopfront.textOf(p)));
    }), card + '/PromoInput/Text');
    await shot(page, 'p04-after-backspace');
    await page.keyboard.press('Backspace');
    await sleep(300);
    const cleared = await text(page, card + '/PromoInput/Text');
    check('Backspace shows in the next frame', typed === 'AB' && next === 'A' && cleared === '',
      `typed ${JSON.stringify(typed)}, next frame ${JSON.stringify(next)}, then ${JSON.stringify(cleared)}`);
    await page.keyboard.press('Enter');
    await sleep(300);
  }

  // The video link of the promo panel opens in a new tab that has no way back to the game.
  if (promo) {
    const opened = browser.waitForTarget((t) => t.url() === landing, {timeout: 10000}).catch(() => null);
    await tap(page, card + '/VideoButton');
    const target = await opened;
    let tab = null;
    if (target) {
      const other = await target.page();
      tab = await other.evaluate(() => ({opener: window.opener === null, referrer: document.referrer}));
      await other.close();
    }
    check('a link opens in a new tab without opener or referrer', tab && tab.opener && tab.referrer === '' &&
      page.url() === url && !!(await text(page, 'Canvas/TopBar/MoneyLabel')), JSON.stringify(tab));
  }

  // Both volumes to zero with the sliders: silence, also after a reload.
  for (const s of ['MusicSlider', 'SoundSlider']) {
    const at = await pointOf(page, card + '/' + s);
    await page.touchscreen.touchStart(at.x, at.y);
    for (let i = 1; i <= 10; i++) {
      await page.touchscreen.touchMove(at.x - 25 * i, at.y);
      await sleep(30);
    }
    await page.touchscreen.touchEnd();
    await sleep(300);
  }
  await shot(page, 'p05-muted');
  await page.evaluate(() => history.back());
  await sleep(500);
  const prefs = (JSON.parse(await page.evaluate(() => window.shopfront.readFile('/data/prefs.json')) || '{}').floats) || {};
  const mutedLevel = await level(page, 3000);
  await hide(page);
  await page.reload({waitUntil: 'load'});
  await ready(page);
  await tap(page, 'Canvas/TopBar/MoneyLabel');
  await sleep(500);
  const mutedState = await soundState(page);
  const reloadedLevel = await level(page, 3000);
  check('volumes at zero are silent, also after a reload', JSON.stringify([prefs.music, prefs.sound]) === '[0,0]' &&
    mutedLevel === 0 && mutedState === 'running' && reloadedLevel === 0,
    `volumes ${prefs.music}/${prefs.sound}, level ${mutedLevel} then ${mutedState} ${reloadedLevel}`);

  // The browser refuses the saves for a while (storage full).
  await sleep(1000);
  const saves0 = await page.evaluate(() => {
    window.storageFull = true;
    return window.shopfront.saves;
  });
  let refused = null;
  for (let i = 0; i < 60 && !refused; i++) {
    await sleep(500);
    refused = await noteText(page, 'saving');
  }
  await shot(page, 'p06-storage-full');
  const pending = await withTimeout(page.evaluate(() => window.shopfront.saved().then(() => 'saved')), 1500);
  const saves1 = await page.evaluate(() => window.shopfront.saves);
  check('saves the browser refuses are told and never counted as kept',
    /could not be saved/.test(refused || '') && saves1 === saves0 && pending === 'timed out',
    `${refused ? 'told' : 'not told'}; saves ${saves0} -> ${saves1}; ${pending}`);
  await page.evaluate(() => { window.storageFull = false; });
  const resumed = await withTimeout(page.evaluate(() => window.shopfront.saved().then(() => 'saved')), 15000);
  check('once the browser takes them again the saves go through and the message goes',
    resumed === 'saved' && (await noteText(page, 'saving')) === null, resumed);
  page = await checks.survives('after refused saves a reload brings back the same shop', page, async () => {
    await page.reload({waitUntil: 'load'});
    return page;
  }, 'p07-after-refused-saves');

  // A new build copied to the server while the game runs.
  const controlled = await page.evaluate(() => !!navigator.serviceWorker.controller);
  deploy(2);
  await lookForBuild(page);
  await waitFor(page, () => !!document.getElementById('note-update'), null, 30000).catch(() => {});
  const offer = await noteText(page, 'update');
  await shot(page, 'p08-update-offered');
  const running = await buildOf(page);
  const money0 = await text(page, 'Canvas/TopBar/MoneyLabel');
  await sleep(2000);
  check('a new build is offered while the game plays on its own files',
    controlled && /new version/.test(offer || '') && running.join() === '1,1' && !!money0 &&
    (await page.evaluate(() => !!window.shopfront.module)), `offer ${JSON.stringify(offer)}, running ${running}`);
  page = await checks.survives('Update saves, then restarts on the new build, keeping the shop', page, async () => {
    await Promise.all([page.waitForNavigation({waitUntil: 'load', timeout: 30000}), tapElement(page, '#note-update button:last-child')]);
    return page;
  }, 'p09-updated');
  const updated = await buildOf(page);
  check('after Update every file is of the new build', updated.join() === '2,2', updated.join());

  // A build caught half-copied: not installed, nothing offered.
  deploy(3, true);
  await lookForBuild(page);
  await sleep(6000);
  const half = await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => ({
    waiting: !!(r && r.waiting), installing: !!(r && r.installing)})));
  const halfOffer = await noteText(page, 'update');
  check('a build caught half-copied is not installed', !half.waiting && !half.installing && halfOffer === null,
    JSON.stringify(half) + ' ' + halfOffer);
  // The copy finishes; the player does not tap Update but opens the game again later.
  deploy(3);
  await lookForBuild(page);
  await waitFor(page, () => !!document.getElementById('note-update'), null, 30000).catch(() => {});
  page = await checks.survives('the next launch plays the new build, keeping the shop', page, async () => {
    await page.close({runBeforeUnload: false});
    return openGame(browser, url, rules);
  }, 'p10-next-launch');
  const launched = await buildOf(page);
  check('at the next launch every file is of the new build', launched.join() === '3,3', launched.join());
} catch (e) {
  check('shell test ran to its end', false, e.stack);
} finally {
  await browser.close().catch(() => {});
  server.kill();
  fs.rmSync(work, {recursive: true, force: true});
}
console.log(`page: ${checks.passed} passed, ${checks.failed} failed`);
process.exit(checks.failed ? 1 : 0);
