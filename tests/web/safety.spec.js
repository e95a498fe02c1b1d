// Safe by default: the page's Content-Security-Policy allows only the site's
// own files, nothing the user picks is stored or sent, and where the browser
// cannot run the program the page says so in Italian instead of staying blank.
'use strict';

const fs = require('fs');
const path = require('path');
const { test, expect } = require('./support/fixtures');
const { TEXTS, PICTURES } = require('./support/expected');
const { SITE } = require('./playwright.config');

// The policy's directives as a map of name to its sources.
function directives(policy) {
  return Object.fromEntries(policy.split(';').map((part) => part.trim()).filter(Boolean)
    .map((part) => { const [name, ...sources] = part.split(/\s+/); return [name, sources]; }));
}

test.describe('safe by default', () => {
  test('the page sets a policy that allows only its own files and no inline code or eval', async ({ page }) => {
    const html = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
    const meta = html.match(/<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"/i);
    expect(meta, 'a Content-Security-Policy meta element').not.toBeNull();
    const policy = directives(meta[1]);
    expect(policy['default-src']).toEqual(["'self'"]);
    expect(policy['object-src']).toEqual(["'none'"]);
    expect(policy['base-uri']).toEqual(["'none'"]);
    expect(policy['script-src'] || policy['default-src']).toContain("'wasm-unsafe-eval'");
    for (const [name, sources] of Object.entries(policy)) {
      for (const source of sources) {
        expect(["'unsafe-inline'", "'unsafe-eval'", '*', 'http:', 'https:', 'data:'], `${name} ${source}`).not.toContain(source);
        expect(source, `${name} allows another origin`).not.toMatch(/^(https?:)?\/\//);
      }
    }
    // No inline script or style for it to allow.
    expect(html).not.toMatch(/<script(?![^>]*\bsrc=)[^>]*>/i);
    expect(html).not.toMatch(/<style[\s>]/i);
    expect(html).not.toMatch(/\sstyle="/i);
    expect(html).not.toMatch(/\son[a-z]+="/i);
  });

  test('nothing the user picks is stored or sent', async ({ page, site, brivana }) => {
    const before = site.requests.length;
    await brivana.type('age', '30');
    await brivana.type('month', 'Marzo');
    await brivana.confirm();
    await brivana.expectResult(PICTURES.F.name);
    await brivana.type('age', '99');
    await brivana.confirm();
    await brivana.expectWarning(TEXTS.ageWarning);
    await page.keyboard.press('Enter');
    await brivana.expectNoWarning();
    const stored = await page.evaluate(async () => ({
      cookies: document.cookie,
      local: localStorage.length,
      session: sessionStorage.length,
      databases: (await indexedDB.databases()).map((database) => database.name),
    }));
    expect(stored).toEqual({ cookies: '', local: 0, session: 0, databases: [] });
    // What reached the server afterwards: at most the site's own files, fetched.
    const files = new Set(fs.readdirSync(SITE).map((file) => `/${file}`).concat('/'));
    const after = site.requests.slice(before);
    for (const [index, url] of after.entries()) {
      expect(files.has(url), `a request for ${url}`).toBe(true);
      expect(site.methods[before + index]).toBe('GET');
    }
  });

  // [case, how the browser is limited, the message's element]
  const LIMITS = [
    ['without WebAssembly', { init: () => { delete window.WebAssembly; } }, '#unsupported'],
    ['with script disabled', { javaScriptEnabled: false }, '.notice'],
  ];
  for (const [name, limit, selector] of LIMITS) {
    test(`${name} the page says so in Italian`, async ({ browser, site }) => {
      const context = await browser.newContext({ javaScriptEnabled: limit.javaScriptEnabled ?? true });
      if (limit.init) await context.addInitScript(limit.init);
      const page = await context.newPage();
      await page.goto(site.url);
      await expect(page.locator('html')).toHaveAttribute('lang', 'it');
      const message = page.locator(selector).filter({ visible: true }).first();
      await expect(message).toBeVisible();
      await expect(message).toContainText('Brivana');
      await expect(page.locator('#Form1[data-ready]')).toHaveCount(0);
      await context.close();
    });
  }
});
