// Brivana's web tests: the built site served on 127.0.0.1, in Debian's
// headless Chromium (no browser of Playwright's own is downloaded or used).
'use strict';

const path = require('path');
const { defineConfig } = require('@playwright/test');

const root = path.resolve(__dirname, '..', '..');

// Chromium as root needs --no-sandbox (Playwright adds it); the others keep
// it from reaching out to services of its own, which a closed network refuses.
const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-default-apps',
];

module.exports = defineConfig({
  testDir: __dirname,
  testMatch: '*.spec.js',
  // Two cores, shared with the build: two workers at most.
  workers: Number(process.env.BRIVANA_WEB_WORKERS || 2),
  fullyParallel: true,
  retries: 0,
  timeout: 60_000,
  expect: { timeout: 5_000 },
  forbidOnly: true,
  outputDir: process.env.BRIVANA_WEB_ARTIFACTS || path.join(root, 'build', 'web-test-results'),
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    launchOptions: {
      executablePath: process.env.BRIVANA_CHROMIUM || '/usr/bin/chromium',
      args: CHROMIUM_ARGS,
    },
    viewport: { width: 1024, height: 768 },
    locale: 'it-IT',
    serviceWorkers: 'allow',
    screenshot: 'only-on-failure',
    trace: 'off',
  },
});

module.exports.CHROMIUM_ARGS = CHROMIUM_ARGS;
module.exports.SITE = path.resolve(process.env.BRIVANA_WEB_SITE || path.join(root, 'build', 'web', 'site'));
