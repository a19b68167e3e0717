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

export async function launch(profile) {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=user-gesture-required', '--disable-renderer-backgrounding',
    '--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir: profile, args, protocolTimeout: 120000});
}

export async function openGame(browser, url) {
  const page = await browser.newPage();
  await page.emulate({viewport: PHONE, userAgent: UA});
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

