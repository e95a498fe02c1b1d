// Measures Brivana's web site in Debian's headless Chromium and prints the
// figures; judges nothing.
//   node measure.js SITE_DIR OUT_DIR
// Writes OUT_DIR/figures.json and OUT_DIR/report.md (a section of
// docs/performance.md) and prints, section by section:
//   bytes     each file of the site compressed as a static host serves it
//             (gzip level 9; brotli quality 11), and the bytes a first visit
//             actually transfers from such a host (the service worker's
//             fetches included)
//   start-up  first paint and ready-to-use (the first click on CONFERMA that
//             shows a picture) against the hand-written floor page's first
//             paint and load, alternating, each visit in a fresh browser
//             context (an empty cache)
//   confirm   the latency of a confirm in the page: from the click to the
//             picture in the page, and to the next frame after it
//   lighthouse  the mobile and desktop presets' four category scores
// Environment: STARTUP_RUNS (default 15), CONFIRM_CLICKS (default 200),
// BRIVANA_CHROMIUM (default /usr/bin/chromium), LIGHTHOUSE=0 to skip it.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFile, execFileSync } = require('child_process');
const { promisify } = require('util');
const { chromium } = require('playwright-core');
const { SiteServer } = require('../../tests/web/support/site-server');

const [siteArg, outArg] = process.argv.slice(2);
if (!siteArg || !outArg) {
  console.error('usage: node measure.js SITE_DIR OUT_DIR');
  process.exit(2);
}
const SITE = path.resolve(siteArg);
const OUT = path.resolve(outArg);
const CHROMIUM = process.env.BRIVANA_CHROMIUM || '/usr/bin/chromium';
const STARTUP_RUNS = Number(process.env.STARTUP_RUNS || 15);
const CONFIRM_CLICKS = Number(process.env.CONFIRM_CLICKS || 200);
const CHROMIUM_ARGS = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-default-apps',
];
const BUDGET = 150_000; // 150 KB, in thousands of bytes
const CONFIRM_POINT = { x: 48, y: 96 }; // on "CONFERMA", in the form's design pixels
const TOP_BAND_POINT = { x: 8, y: 8 };

const figures = {};
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const section = (title) => console.log(`\n== ${title}`);

function siteFiles(folder) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((file) => fs.statSync(path.join(folder, file)).isFile())
    .sort();
}

// ---- bytes ------------------------------------------------------------------

async function measureBytes(browser) {
  section('Bytes of the site, compressed as a static host serves them');
  const rows = siteFiles(SITE).map((file) => {
    const body = fs.readFileSync(path.join(SITE, file));
    const gzip = zlib.gzipSync(body, { level: 9 }).length;
    const brotli = zlib.brotliCompressSync(body, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    // A host sends a file as it is when compressing does not make it smaller.
    return { file, raw: body.length, gzip: Math.min(gzip, body.length), brotli: Math.min(brotli, body.length) };
  });
  const total = rows.reduce((sum, row) => ({ raw: sum.raw + row.raw, gzip: sum.gzip + row.gzip, brotli: sum.brotli + row.brotli }),
    { raw: 0, gzip: 0, brotli: 0 });
  console.log(`${'file'.padEnd(34)} ${'raw'.padStart(9)} ${'gzip'.padStart(9)} ${'brotli'.padStart(9)}`);
  for (const row of rows) {
    console.log(`${row.file.padEnd(34)} ${String(row.raw).padStart(9)} ${String(row.gzip).padStart(9)} ${String(row.brotli).padStart(9)}`);
  }
  console.log(`${'total'.padEnd(34)} ${String(total.raw).padStart(9)} ${String(total.gzip).padStart(9)} ${String(total.brotli).padStart(9)}`);

  // What a first visit transfers: the page's own requests and the service
  // worker's, from a host that compresses.
  const wire = {};
  for (const encoding of ['gzip', 'br']) {
    const server = await new SiteServer(SITE, { compress: true }).start();
    const context = await browser.newContext({ extraHTTPHeaders: { 'Accept-Encoding': encoding } });
    const page = await context.newPage();
    await page.goto(server.url, { waitUntil: 'load' });
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    await page.waitForTimeout(500);
    wire[encoding] = { bytes: server.bytesSent, requests: server.requests.length };
    await context.close();
    await server.stop();
  }
  console.log(`first visit over the wire: gzip ${wire.gzip.bytes} bytes in ${wire.gzip.requests} requests (${kb(wire.gzip.bytes)}), ` +
    `brotli ${wire.br.bytes} bytes in ${wire.br.requests} requests (${kb(wire.br.bytes)}); target under ${kb(BUDGET)}`);
  figures.bytes = { files: rows, total, wire, budget: BUDGET };
}

// ---- start-up -----------------------------------------------------------------

// Watches, from before the page's first script, for the first picture in the
// result area and the click that brought it, and for the first paint. Both
// pages get it. It tells the measuring side by a console message, so that
// nothing polls inside the page while it starts.
function watchFirstResult() {
  window.__clicks = [];
  window.__firstResult = null;
  window.__readyMark = null;
  // When the page handles a click, not when it was sent: a click that waited
  // in the browser's queue while the page was busy counts from its handling.
  addEventListener('click', () => window.__clicks.push(performance.now()), true);
  new MutationObserver(() => {
    const form = document.getElementById('Form1');
    if (window.__readyMark === null && form && form.dataset.ready) window.__readyMark = performance.now();
    if (window.__firstResult !== null) return;
    const shown = [...document.images].some((img) => (img.alt === 'Maschietto' || img.alt === 'Femminuccia') &&
      img.getBoundingClientRect().width > 0 && getComputedStyle(img).visibility !== 'hidden');
    if (shown) {
      window.__firstResult = performance.now();
      console.debug('bench: first result');
    }
  }).observe(document, { subtree: true, childList: true, attributes: true });
  new PerformanceObserver((entries, observer) => {
    if (entries.getEntriesByName('first-paint').length > 0) {
      observer.disconnect();
      console.debug('bench: first paint');
    }
  }).observe({ type: 'paint', buffered: true });
}

async function paintTimes(page) {
  return page.evaluate(() => {
    const paint = Object.fromEntries(performance.getEntriesByType('paint').map((entry) => [entry.name, entry.startTime]));
    const navigation = performance.getEntriesByType('navigation')[0];
    return { firstPaint: paint['first-paint'], firstContentfulPaint: paint['first-contentful-paint'], load: navigation.loadEventEnd };
  });
}

// The same visit for both pages: a fresh browser context with the watcher
// above, and from the navigation on a click at the place of "CONFERMA" every
// few milliseconds until `done` resolves. The floor is clicked as well, so
// that both pages load under the same measuring (each click makes the browser
// hit-test and dispatch in the page while it loads).
async function clickedVisit(browser, url, confirmAt, done) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  await context.addInitScript(watchFirstResult);
  const page = await context.newPage();
  const signal = (text) => page.waitForEvent('console', { predicate: (message) => message.text() === text, timeout: 30_000 });
  const finished = done(page, signal);
  let over = false;
  finished.then(() => { over = true; }, () => { over = true; });
  await page.goto(url, { waitUntil: 'commit' });
  await page.mouse.move(confirmAt.x, confirmAt.y).catch(() => {});
  while (!over) {
    await page.mouse.down().catch(() => {});
    await page.mouse.up().catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await finished;
  await page.waitForLoadState('load');
  await page.waitForFunction(() => performance.getEntriesByType('paint').length >= 2);
  const times = await paintTimes(page);
  return { context, page, times };
}

// The floor: until it has loaded and painted.
async function visitFloor(browser, url, confirmAt) {
  const { context, times } = await clickedVisit(browser, url, confirmAt,
    (page, signal) => Promise.all([page.waitForEvent('load', { timeout: 30_000 }), signal('bench: first paint')]));
  await context.close();
  return times;
}

// Brivana: clicked until a picture shows.
async function visitBrivana(browser, url, confirmAt) {
  const { context, page, times } = await clickedVisit(browser, url, confirmAt,
    (page, signal) => signal('bench: first result'));
  const clicks = await page.evaluate(() => window.__clicks);
  // Ready: the click that brought the first picture (the last one before it).
  const firstResult = await page.evaluate(() => window.__firstResult);
  times.ready = Math.max(...clicks.filter((t) => t <= firstResult));
  times.firstResult = firstResult;
  // The program's own performance mark where it has one; else when the form was seen marked ready.
  times.readyMark = await page.evaluate(() =>
    (performance.getEntriesByName('brivana-ready')[0] || { startTime: window.__readyMark }).startTime);
  times.clicks = clicks.length;
  // When the program's script and WebAssembly had arrived, to show where the start goes.
  Object.assign(times, await page.evaluate(() => {
    const arrived = (suffix) => {
      const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith(suffix));
      return entry ? entry.responseEnd : undefined;
    };
    return { scriptArrived: arrived('.js'), wasmArrived: arrived('.wasm') };
  }));
  await context.close();
  return times;
}

const FORM = '#Form1';

// Where the form's top-left corner lies in a 1024 x 768 page.
async function formOrigin(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await page.locator(`${FORM}[data-ready]`).waitFor({ state: 'attached' });
  const box = await page.locator(FORM).boundingBox();
  await context.close();
  return { x: box.x, y: box.y };
}

async function measureStartup(browser) {
  section(`First paint and ready to use against the floor page (${STARTUP_RUNS} runs each, alternating)`);
  const floorFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'brivana-floor-'));
  fs.cpSync(path.join(__dirname, 'floor'), floorFolder, { recursive: true });
  fs.copyFileSync(backgroundPicture(), path.join(floorFolder, 'background.jpg'));
  const brivanaServer = await new SiteServer(SITE, { compress: true }).start();
  const floorServer = await new SiteServer(floorFolder, { compress: true }).start();
  const origin = await formOrigin(browser, brivanaServer.url);
  const confirmAt = { x: origin.x + CONFIRM_POINT.x, y: origin.y + CONFIRM_POINT.y };

  // One uncounted visit of each first, which fills the disk and font caches.
  await visitBrivana(browser, brivanaServer.url, confirmAt);
  await visitFloor(browser, floorServer.url, confirmAt);
  const runs = [];
  console.log('run  brivana: first paint  FCP  ready mark  ready  load | floor: first paint  FCP  load   (ms)');
  for (let run = 1; run <= STARTUP_RUNS; run++) {
    const brivana = await visitBrivana(browser, brivanaServer.url, confirmAt);
    const floor = await visitFloor(browser, floorServer.url, confirmAt);
    runs.push({ brivana, floor });
    const f = (v) => (v === undefined ? '   -' : v.toFixed(1).padStart(6));
    console.log(`${String(run).padStart(3)}  ${f(brivana.firstPaint)} ${f(brivana.firstContentfulPaint)} ${f(brivana.readyMark)} ${f(brivana.ready)} ${f(brivana.load)} | ` +
      `${f(floor.firstPaint)} ${f(floor.firstContentfulPaint)} ${f(floor.load)}`);
  }
  await brivanaServer.stop();
  await floorServer.stop();
  fs.rmSync(floorFolder, { recursive: true, force: true });

  const m = (who, what) => median(runs.map((run) => run[who][what]));
  const result = {
    runs,
    brivanaFirstPaint: m('brivana', 'firstPaint'),
    floorFirstPaint: m('floor', 'firstPaint'),
    brivanaReady: m('brivana', 'ready'),
    brivanaReadyMark: m('brivana', 'readyMark'),
    brivanaScriptArrived: m('brivana', 'scriptArrived'),
    brivanaWasmArrived: m('brivana', 'wasmArrived'),
    brivanaLoad: m('brivana', 'load'),
    floorLoad: m('floor', 'load'),
  };
  result.firstPaintRatio = result.brivanaFirstPaint / result.floorFirstPaint;
  result.readyRatio = result.brivanaReady / result.floorLoad;
  console.log(`median first paint: brivana ${result.brivanaFirstPaint.toFixed(1)} ms, floor ${result.floorFirstPaint.toFixed(1)} ms, ` +
    `ratio ${result.firstPaintRatio.toFixed(3)} (target 1.10)`);
  console.log(`median ready to use: brivana ${result.brivanaReady.toFixed(1)} ms against the floor's load ${result.floorLoad.toFixed(1)} ms, ` +
    `ratio ${result.readyRatio.toFixed(3)} (target 1.5); the program marks the form ready at ${result.brivanaReadyMark.toFixed(1)} ms`);
  console.log(`median arrival: the script at ${result.brivanaScriptArrived.toFixed(1)} ms, the WebAssembly at ` +
    `${result.brivanaWasmArrived.toFixed(1)} ms; the page's load event ${result.brivanaLoad.toFixed(1)} ms`);
  figures.startup = result;
}

// The site's background picture: the JPEG the page draws under the form.
function backgroundPicture() {
  const jpegs = siteFiles(SITE).filter((file) => /\.jpe?g$/i.test(file));
  if (jpegs.length !== 1) throw new Error(`expected one JPEG background in the site, found: ${jpegs.join(', ') || 'none'}`);
  return path.join(SITE, jpegs[0]);
}

// ---- confirm latency ----------------------------------------------------------

function watchConfirms() {
  window.__latencies = [];
  let clickedAt = null;
  addEventListener('click', (event) => { clickedAt = event.timeStamp; }, true);
  new MutationObserver(() => {
    if (clickedAt === null) return;
    const shown = [...document.images].some((img) => (img.alt === 'Maschietto' || img.alt === 'Femminuccia') &&
      img.getBoundingClientRect().width > 0 && getComputedStyle(img).visibility !== 'hidden');
    if (!shown) return;
    const started = clickedAt;
    clickedAt = null;
    const inPage = performance.now() - started;
    requestAnimationFrame((frame) => window.__latencies.push({ inPage, frame: frame - started }));
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

async function measureConfirm(browser) {
  section(`Confirm latency in the page (${CONFIRM_CLICKS} clicks)`);
  const server = await new SiteServer(SITE).start();
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  await context.addInitScript(watchConfirms);
  const page = await context.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  await page.locator(`${FORM}[data-ready]`).waitFor({ state: 'attached' });
  const origin = await page.locator(FORM).boundingBox();
  for (let click = 0; click < CONFIRM_CLICKS; click++) {
    await page.mouse.move(origin.x + TOP_BAND_POINT.x, origin.y + TOP_BAND_POINT.y); // clears the result
    await page.mouse.move(origin.x + CONFIRM_POINT.x, origin.y + CONFIRM_POINT.y);
    await page.mouse.click(origin.x + CONFIRM_POINT.x, origin.y + CONFIRM_POINT.y);
    await page.waitForFunction((count) => window.__latencies.length > count, click);
  }
  const latencies = await page.evaluate(() => window.__latencies);
  await context.close();
  await server.stop();
  const describe = (values) => `median ${median(values).toFixed(2)} ms, 90th percentile ${percentile(values, 0.9).toFixed(2)} ms, ` +
    `max ${Math.max(...values).toFixed(2)} ms`;
  const inPage = latencies.map((l) => l.inPage);
  const frame = latencies.map((l) => l.frame);
  console.log(`confirm latency over ${latencies.length} clicks: click to picture in the page ${describe(inPage)}; ` +
    `click to the next frame ${describe(frame)}`);
  figures.confirm = { clicks: latencies.length, inPageMedian: median(inPage), inPageP90: percentile(inPage, 0.9), frameMedian: median(frame), frameP90: percentile(frame, 0.9) };
}

// ---- Lighthouse ---------------------------------------------------------------

async function measureLighthouse() {
  section('Lighthouse (mobile and desktop presets)');
  const server = await new SiteServer(SITE, { compress: true }).start();
  const cli = require.resolve('lighthouse/cli/index.js');
  const scores = {};
  for (const preset of ['mobile', 'desktop']) {
    const report = path.join(OUT, `lighthouse-${preset}.json`);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brivana-lighthouse-'));
    const args = [cli, server.url, '--quiet', '--output=json', `--output-path=${report}`,
      '--only-categories=performance,accessibility,best-practices,seo',
      `--chrome-flags=--headless --no-sandbox ${CHROMIUM_ARGS.join(' ')} --user-data-dir=${profile}`];
    if (preset === 'desktop') args.push('--preset=desktop');
    try {
      // Asynchronously: the server answering Lighthouse's browser runs in this process.
      await promisify(execFile)(process.execPath, args, { env: { ...process.env, CHROME_PATH: CHROMIUM }, timeout: 180_000 });
      const result = JSON.parse(fs.readFileSync(report, 'utf8'));
      scores[preset] = Object.fromEntries(Object.values(result.categories).map((c) => [c.id, Math.round(c.score * 100)]));
      const below = Object.values(result.audits)
        .filter((audit) => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== 'informative' && audit.scoreDisplayMode !== 'manual')
        .map((audit) => `${audit.id} (${audit.displayValue || audit.score})`);
      scores[preset].below = below;
      console.log(`${preset}: performance ${scores[preset].performance}, accessibility ${scores[preset].accessibility}, ` +
        `best practices ${scores[preset]['best-practices']}, SEO ${scores[preset].seo}`);
      if (below.length) console.log(`  audits below full marks: ${below.join(', ')}`);
    } catch (error) {
      console.log(`${preset}: Lighthouse failed: ${error.message.split('\n')[0]}`);
      scores[preset] = { error: error.message.split('\n')[0] };
    }
    fs.rmSync(profile, { recursive: true, force: true });
  }
  await server.stop();
  figures.lighthouse = scores;
}

// The figures as a section of docs/performance.md.
function markdown() {
  const lines = [];
  const { bytes, startup, confirm, lighthouse } = figures;
  lines.push('## The web version in headless Chromium', '');
  lines.push(`Measured ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC on ${os.cpus().length} cores ` +
    `(load average ${figures.loadAverage} when the run began) with ${execFileSync(CHROMIUM, ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim()} ` +
    `(headless) and Node.js ${process.version}, by \`bench/web/measure.js\`.`, '');
  lines.push(
    '- The site is served from 127.0.0.1 as a static host serves it: each file compressed (brotli when the',
    '  browser accepts it, else gzip), with an entity tag and `Cache-Control: no-cache`. **Bytes** are the',
    '  files compressed one by one, and what a first visit in a fresh profile transfers, the service',
    "  worker's own requests included.",
    '- **First paint** is Chromium\'s `first-paint` entry. The **floor** is `bench/web/floor/index.html`: the',
    '  same background picture, the three labels and two editable lists (`<input list>`) filled with the',
    '  same entries, at the same size and place, and no script. Each visit is in a fresh browser context',
    '  (empty caches), Brivana and the floor alternating, after one uncounted visit of each. Both pages are',
    '  visited alike: the same watching script, and a click at the place of "CONFERMA" every few',
    '  milliseconds from the navigation on (the floor until it has loaded and painted), told back by',
    '  console messages, so that nothing polls inside either page.',
    '- **Ready to use** is the time the page handled the first click on "CONFERMA" that brings a picture',
    "  (when it handled it, not when it was sent); it is compared with the floor's load event.",
    '- **Confirm latency**: the pointer over the top band (which clears the result), then a click on',
    '  "CONFERMA"; from the click event to the picture in the page, and to the next frame.',
    '- **Lighthouse** 12.2.3 (pinned), its mobile (simulated slow 4G and 4x CPU) and desktop presets.',
    '',
  );
  lines.push('| what | figure |', '| --- | --- |');
  lines.push(`| the site's files, compressed | gzip ${kb(bytes.total.gzip)}, brotli ${kb(bytes.total.brotli)} (raw ${kb(bytes.total.raw)}); target under ${kb(bytes.budget)} |`);
  lines.push(`| a first visit over the wire (page and service worker) | gzip ${kb(bytes.wire.gzip.bytes)} in ${bytes.wire.gzip.requests} requests, brotli ${kb(bytes.wire.br.bytes)} in ${bytes.wire.br.requests} requests |`);
  lines.push(`| first paint (median of ${startup.runs.length}) | Brivana ${startup.brivanaFirstPaint.toFixed(1)} ms, floor ${startup.floorFirstPaint.toFixed(1)} ms, ratio ${startup.firstPaintRatio.toFixed(3)} (target 1.10) |`);
  lines.push(`| ready to use: the first click that confirms (median) | ${startup.brivanaReady.toFixed(1)} ms against the floor's load ${startup.floorLoad.toFixed(1)} ms, ratio ${startup.readyRatio.toFixed(3)} (target 1.5); the form marked ready at ${startup.brivanaReadyMark.toFixed(1)} ms |`);
  lines.push(`| where Brivana's start goes (medians) | script arrived ${startup.brivanaScriptArrived.toFixed(1)} ms, WebAssembly arrived ${startup.brivanaWasmArrived.toFixed(1)} ms, load event ${startup.brivanaLoad.toFixed(1)} ms, form ready ${startup.brivanaReadyMark.toFixed(1)} ms |`);
  lines.push(`| confirm latency (${confirm.clicks} clicks) | click to picture in the page: median ${confirm.inPageMedian.toFixed(2)} ms, 90th percentile ${confirm.inPageP90.toFixed(2)} ms; to the next frame: median ${confirm.frameMedian.toFixed(2)} ms, 90th percentile ${confirm.frameP90.toFixed(2)} ms |`);
  for (const [preset, score] of Object.entries(lighthouse || {})) {
    lines.push(score.error ? `| Lighthouse ${preset} | failed: ${score.error} |` :
      `| Lighthouse ${preset} | performance ${score.performance}, accessibility ${score.accessibility}, best practices ${score['best-practices']}, SEO ${score.seo}${score.below.length ? `; below full marks: ${score.below.join(', ')}` : ''} |`);
  }
  lines.push('', '### Bytes, file by file', '', '| file | raw | gzip -9 | brotli 11 |', '| --- | ---: | ---: | ---: |');
  for (const row of bytes.files) lines.push(`| ${row.file} | ${row.raw} | ${row.gzip} | ${row.brotli} |`);
  lines.push(`| total | ${bytes.total.raw} | ${bytes.total.gzip} | ${bytes.total.brotli} |`, '');
  return lines.join('\n') + '\n';
}

(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  figures.loadAverage = os.loadavg()[0].toFixed(2);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
  try {
    await measureBytes(browser);
    await measureStartup(browser);
    await measureConfirm(browser);
  } finally {
    await browser.close();
  }
  if (process.env.LIGHTHOUSE !== '0') await measureLighthouse();
  fs.writeFileSync(path.join(OUT, 'figures.json'), JSON.stringify(figures, null, 2));
  fs.writeFileSync(path.join(OUT, 'report.md'), markdown());
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
