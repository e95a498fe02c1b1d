// The fixtures every web test uses:
//   site     the built site served on 127.0.0.1 (one server per worker)
//   origins  the origins a page may send requests to: the site's own
//   page     a page whose console errors, uncaught errors, Content-Security-
//            Policy violations and requests to other origins are collected
//            and must be none when the test ends
//   brivana  the page opened on the site, the program started (BrivanaPage)
'use strict';

const base = require('@playwright/test');
const { SiteServer } = require('./site-server');
const { BrivanaPage } = require('./brivana-page');
const { SITE } = require('../playwright.config');

// Records the page's CSP violations where the page itself can see them, from
// before its first script.
function recordPolicyViolations() {
  window.__policyViolations = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    window.__policyViolations.push(`${event.violatedDirective} blocked ${event.blockedURI}`);
  });
}

// Watches a page (and its service worker's requests through the context) for
// what must never happen; returns the list the problems are added to.
// `origins` holds the origins the page may ask (the site's own).
function watchPage(page, origins) {
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
  });
  page.context().on('request', (request) => {
    const url = new URL(request.url());
    if (['data:', 'blob:'].includes(url.protocol)) return;
    if (!origins.includes(url.origin)) problems.push(`request to another origin: ${request.url()}`);
  });
  return problems;
}

async function policyViolations(page) {
  try {
    return await page.evaluate(() => window.__policyViolations || []);
  } catch {
    return []; // the page is gone (closed by the test)
  }
}

const test = base.test.extend({
  site: [
    async ({}, use) => {
      const server = await new SiteServer(SITE).start();
      await use(server);
      await server.stop();
    },
    { scope: 'worker' },
  ],

  // Problems seen on any page of the test; checked when the test ends.
  problems: async ({}, use) => {
    const problems = [];
    await use(problems);
    base.expect(problems, 'console errors, CSP violations or foreign requests').toEqual([]);
  },

  context: async ({ context }, use) => {
    await context.addInitScript(recordPolicyViolations);
    await use(context);
  },

  // The origins pages may ask: the site's; a test serving a copy of its own adds that one.
  origins: async ({ site }, use) => {
    await use([new URL(site.url).origin]);
  },

  page: async ({ page, origins, problems }, use) => {
    const seen = watchPage(page, origins);
    await use(page);
    problems.push(...seen, ...(await policyViolations(page)));
  },

  brivana: async ({ page, site }, use) => {
    const brivana = new BrivanaPage(page);
    await brivana.open(site.url);
    await use(brivana);
  },
});

module.exports = { test, expect: base.expect, watchPage, policyViolations, recordPolicyViolations };
