// Browser figures (a benchmark, not a test): download size, navigation to the first drawn frame,
// and main-thread time per frame in the shop, in headless Chromium as a 412x915 phone.
//   node web/test/bench.mjs [SITE_DIR] [RUNS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {launch, openGame, playScript, ready, root, serve, sleep} from './harness.mjs';

const site = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const runs = Number(process.argv[3] || 5);

// What a first visit downloads, gzipped as a static host sends it.
let total = 0;
const sizes = [];
for (const f of fs.readdirSync(site).sort()) {
  const raw = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(raw, {level: 9}).length;
  total += gz;
  sizes.push(`${f} ${(raw.length / 1e6).toFixed(2)} MB raw, ${(gz / 1e6).toFixed(2)} MB gzipped`);
}
console.log('download:\n  ' + sizes.join('\n  ') + `\n  total ${(total / 1e6).toFixed(2)} MB gzipped`);

const {proc: server, url: base} = await serve(site);
const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
const cold = [], warm = [];
let frame = null;
try {
  for (let i = 0; i < runs; i++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shopfront-bench-'));
    const browser = await launch(profile);
    try {
      // A first visit: nothing cached. performance.now() counts from the navigation.
      let page = await openGame(browser, base + 'index.html?test=1');
      await ready(page);
      cold.push(await page.evaluate(() => window.shopfront.firstFrameMs));
      if (i === 0) {
        // The shop after the tutorial, customers walking and buying: 10 s of frames.
        await playScript(page, path.join(root, 'tests/scenarios/tutorial.sim'), 3);
        await sleep(20000);
        await page.evaluate(() => window.shopfront.frameMs());
        await sleep(10000);
        frame = await page.evaluate(() => window.shopfront.frameMs());
      }
      // A later launch: the service worker's copy.
      await page.evaluate(() => window.shopfront.saved());
      await page.close();
      page = await openGame(browser, base + 'index.html?test=1');
      await ready(page);
      warm.push(await page.evaluate(() => window.shopfront.firstFrameMs));
    } finally {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    }
  }
} finally {
  server.kill();
}
console.log(`first frame after navigation, first visit: median ${median(cold).toFixed(0)} ms (${cold.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`first frame after navigation, later launch: median ${median(warm).toFixed(0)} ms (${warm.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`main-thread time per frame, shop with customers: ${frame.toFixed(2)} ms`);
