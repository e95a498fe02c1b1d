// What assistive technology gets from the page: Chromium's accessibility tree
// (roles, names, values, reading order, the result's announcement and the
// dialog) and an automated audit with axe-core at the desktop size and on a
// phone.
'use strict';

const fs = require('fs');
const { test, expect } = require('./support/fixtures');
const { readingOrder, liveRegions } = require('./support/ax-tree');
const { TEXTS, PICTURES } = require('./support/expected');

const WORDS = (items) => items.map((item) => `${item.role} "${item.name}"${item.value ? ` = ${item.value}` : ''}`);

// The objects a screen reader meets, in order: the title, each list after its
// label and named by it, then the confirm control.
const START_ORDER = [
  `heading "${TEXTS.title}"`,
  `StaticText "${TEXTS.ageLabel}"`,
  `combobox "${TEXTS.ageLabel}" = 18`,
  `StaticText "${TEXTS.monthLabel}"`,
  `combobox "${TEXTS.monthLabel}" = Gennaio`,
  `button "${TEXTS.confirm}"`,
];

test.describe('accessibility tree', () => {
  test('names, roles and values in reading order at the start', async ({ page, brivana }) => {
    const items = await readingOrder(page);
    const words = WORDS(items);
    expect(words.slice(0, START_ORDER.length)).toEqual(START_ORDER);
    // No picture while the result is empty, no panel while it is hidden.
    expect(words.filter((word) => /^(image|img|group|dialog|alertdialog) /.test(word))).toEqual([]);
    expect(words.join('\n')).not.toContain(TEXTS.warningTitle);
    expect(words.join('\n')).not.toContain('Label4');
    // The credit line is read last.
    const texts = items.filter((item) => item.role === 'StaticText' && item.name);
    expect(texts.at(-1).name).not.toMatch(new RegExp(`${TEXTS.ageLabel}|${TEXTS.monthLabel}|${TEXTS.confirm}`));
    await expect(page.getByRole('img')).toHaveCount(0);
  });

  test('the result is a picture named by what it shows, after the confirm control, announced politely', async ({ page, brivana }) => {
    for (const [month, picture] of [['Gennaio', PICTURES.F], ['Febbraio', PICTURES.M]]) {
      await brivana.type('month', month);
      await brivana.confirm();
      await brivana.expectResult(picture.name);
      const items = await readingOrder(page);
      const words = WORDS(items);
      const button = words.indexOf(`button "${TEXTS.confirm}"`);
      const image = words.indexOf(`image "${picture.name}"`);
      expect(image, words.join('\n')).toBeGreaterThan(button);
      // A polite live region whose words are the picture's name.
      // A polite live region, as Chromium tells screen readers, holds the picture.
      const regions = await liveRegions(page);
      expect(regions, JSON.stringify(regions)).toContainEqual({ live: 'polite', words: [picture.name] });
    }
  });

  test('the warning is a modal dialog named ATTENZIONE, read with its text, the focus on OK', async ({ page, brivana }) => {
    await brivana.type('age', '99');
    await brivana.confirm();
    await brivana.expectWarning(TEXTS.ageWarning);
    const items = await readingOrder(page);
    const dialog = items.find((item) => item.role === 'dialog' || item.role === 'alertdialog');
    expect(dialog, WORDS(items).join('\n')).toBeDefined();
    expect(dialog.name).toBe(TEXTS.warningTitle);
    expect(dialog.modal).toBe(true);
    const after = WORDS(items.slice(items.indexOf(dialog)));
    expect(after.join('\n')).toContain(TEXTS.ageWarning);
    expect(after).toContain('button "OK"');
    expect(after).toContain('button "Annulla"');
    expect(items.find((item) => item.focused)).toMatchObject({ role: 'button', name: 'OK' });
    // The page behind the modal dialog is out of reach: neither the lists nor CONFERMA are read.
    expect(items.filter((item) => ['combobox', 'button'].includes(item.role) && item.name !== 'OK' && item.name !== 'Annulla')).toEqual([]);
    await page.keyboard.press('Enter');
    await brivana.expectNoWarning();
  });
});

test.describe('axe-core audit', () => {
  const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

  async function audit(page) {
    // Injected through the DevTools protocol's evaluation, which the page's
    // Content-Security-Policy does not govern.
    await page.evaluate(AXE);
    return page.evaluate(async () => {
      const result = await window.axe.run(document, { resultTypes: ['violations'] });
      return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
    });
  }

  // [viewport name, context options]
  const VIEWPORTS = [
    ['desktop', { viewport: { width: 1024, height: 768 } }],
    ['phone', { viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }],
  ];
  for (const [name, options] of VIEWPORTS) {
    test.describe(name, () => {
      test.use(options);
      test('no violation at the start, with a result, and with the warning open', async ({ page, brivana }) => {
        expect(await audit(page)).toEqual([]);
        await brivana.confirm();
        await brivana.expectResult(PICTURES.F.name);
        expect(await audit(page)).toEqual([]);
        await brivana.type('month', '');
        await brivana.confirm();
        await brivana.expectWarning(TEXTS.monthWarning);
        expect(await audit(page)).toEqual([]);
        await page.keyboard.press('Escape');
        await brivana.expectNoWarning();
      });
    });
  }
});
