// Installable and offline: after one visit the site loads and works with the
// network gone, a new build replaces the stored files, and Chromium finds
// nothing that keeps the site from being installed.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('@playwright/test');
const { test, expect, watchPage, policyViolations, recordPolicyViolations } = require('./support/fixtures');
const { SiteServer } = require('./support/site-server');
const { BrivanaPage } = require('./support/brivana-page');
const { PICTURES } = require('./support/expected');
const { SITE, CHROMIUM_ARGS } = require('./playwright.config');

// Waits until a service worker controls the page (after a reload if the first
// visit's page is not yet claimed).
async function waitControlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  if (!(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)))) {
    await page.reload();
  }
  await expect.poll(() => page.evaluate(() => Boolean(navigator.serviceWorker.controller))).toBe(true);
}

async function worksOffline(page) {
  const brivana = new BrivanaPage(page);
  await page.reload();
  await brivana.waitReady();
  await expect(brivana.ageList).toHaveValue('18');
  await brivana.type('month', 'Febbraio');
  await brivana.confirm();
  await brivana.expectResult(PICTURES.M.name);
}

const ROOT = path.resolve(__dirname, '..', '..');

// Writes a copy's service worker anew from its files, as the build does.
function remakeServiceWorker(folder) {
  execFileSync('/usr/bin/python3', [
    path.join(ROOT, 'packaging', 'web', 'make_service_worker.py'), folder,
    path.join(ROOT, 'packaging', 'web', 'service-worker.js.in'), path.join(folder, 'service-worker.js'),
  ]);
}

// A private copy of the site on its own server, which the test may stop.
async function privateSite() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brivana-site-'));
  fs.cpSync(SITE, folder, { recursive: true });
  return { folder, server: await new SiteServer(folder).start() };
}

test.describe('offline', () => {
  let own;
  test.beforeEach(async ({ origins }) => {
    own = await privateSite();
    origins.push(new URL(own.server.url).origin);
  });
  test.afterEach(async () => {
    await own.server.stop();
    fs.rmSync(own.folder, { recursive: true, force: true });
  });

  test('after one visit it loads and works with the server stopped', async ({ page }) => {
    await page.goto(own.server.url);
    await new BrivanaPage(page).waitReady();
    await waitControlled(page);
    await own.server.stop();
    await worksOffline(page);
  });

  test('after one visit it loads and works with the browser offline', async ({ page, context }) => {
    await page.goto(own.server.url);
    await new BrivanaPage(page).waitReady();
    await waitControlled(page);
    await context.setOffline(true);
    await worksOffline(page);
    await context.setOffline(false);
  });

  test('the stored files are every file of the site', async ({ page }) => {
    await page.goto(own.server.url);
    await new BrivanaPage(page).waitReady();
    await waitControlled(page);
    const stored = await page.evaluate(async () => {
      const urls = [];
      for (const name of await caches.keys()) {
        for (const request of await (await caches.open(name)).keys()) urls.push(new URL(request.url).pathname);
      }
      return urls;
    });
    const files = fs.readdirSync(own.folder, { recursive: true })
      .filter((file) => fs.statSync(path.join(own.folder, file)).isFile())
      .map((file) => '/' + file.split(path.sep).join('/'));
    // The service worker's own script is fetched by the browser, not stored by it.
    const worker = await page.evaluate(() => new URL(navigator.serviceWorker.controller.scriptURL).pathname);
    for (const file of files.filter((f) => f !== worker)) {
      expect(stored.includes(file) || (file === '/index.html' && stored.includes('/')), `${file} stored`).toBe(true);
    }
  });

  test('a new build replaces the stored one', async ({ page }) => {
    await page.goto(own.server.url);
    await new BrivanaPage(page).waitReady();
    await waitControlled(page);
    const before = await page.evaluate(() => caches.keys());
    // A new release: the page changed, and the service worker made anew from it.
    const index = path.join(own.folder, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</body>', '<!-- a new release --></body>'));
    remakeServiceWorker(own.folder);
    // The browser looks for a new service worker after a visit (once the page
    // has been left alone for a moment); the new one stores the new files.
    await page.reload();
    await new BrivanaPage(page).waitReady();
    await expect.poll(() => page.evaluate(() => caches.keys()), { timeout: 20_000 }).not.toEqual(before);
    await page.reload();
    await new BrivanaPage(page).waitReady();
    expect(await page.evaluate(() => document.documentElement.outerHTML.includes('a new release'))).toBe(true);
    const after = await page.evaluate(() => caches.keys());
    for (const name of before) expect(after).not.toContain(name);
    await own.server.stop();
    await worksOffline(page);
    expect(await page.evaluate(() => document.documentElement.outerHTML.includes('a new release'))).toBe(true);
  });
});

test.describe('installable', () => {
  test('Chromium reports no installability error and a manifest without errors', async ({ site }) => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brivana-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.BRIVANA_CHROMIUM || '/usr/bin/chromium',
      args: CHROMIUM_ARGS,
      headless: true,
      serviceWorkers: 'allow',
    });
    try {
      await context.addInitScript(recordPolicyViolations);
      const page = context.pages()[0] || (await context.newPage());
      const problems = watchPage(page, [new URL(site.url).origin]);
      await page.goto(site.url);
      await new BrivanaPage(page).waitReady();
      await waitControlled(page);
      const session = await context.newCDPSession(page);
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      expect(installabilityErrors).toEqual([]);
      const manifest = await session.send('Page.getAppManifest');
      expect(manifest.errors).toEqual([]);
      const parsed = JSON.parse(manifest.data);
      expect(parsed.lang).toBe('it');
      expect(parsed.display).toBe('standalone');
      const sizes = parsed.icons.map((icon) => icon.sizes);
      expect(sizes).toEqual(expect.arrayContaining(['192x192', '512x512']));
      expect(parsed.icons.some((icon) => (icon.purpose || '').includes('maskable'))).toBe(true);
      expect([...problems, ...(await policyViolations(page))]).toEqual([]);
    } finally {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });
});
