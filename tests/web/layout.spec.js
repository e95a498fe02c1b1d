// The form on phones (touch, scaled to the width) and at 200 % zoom: all of
// it on the screen, nothing cut off, no sideways scrolling, and every part
// usable. Screenshots of each size are kept in build/web-test-results/screens.
'use strict';

const path = require('path');
const { test, expect } = require('./support/fixtures');
const { TEXTS, PICTURES, POINTS, FORM } = require('./support/expected');

const SCREENS = path.join(process.env.BRIVANA_WEB_ARTIFACTS || path.join(__dirname, '..', '..', 'build', 'web-test-results'), '..', 'screens');

// [name, context options, whether the form fills the width]
const SIZES = [
  ['phone 320x568', { viewport: { width: 320, height: 568 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }, true],
  ['phone 360x740', { viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 }, true],
  ['a 1280 x 800 screen at 200 % zoom', { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 }, false],
  ['desktop', { viewport: { width: 1024, height: 768 } }, false],
];

// What of the page's boxes shows outside its width (each box cut by the
// boxes around it that clip their content: the design's bands reach past the
// form's right edge and the form clips them), and whether the page scrolls
// sideways.
async function overflow(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const scroller = document.scrollingElement;
    const outside = [];
    for (const element of document.body.querySelectorAll('*')) {
      const box = element.getBoundingClientRect();
      if (!box.width || !box.height || getComputedStyle(element).visibility === 'hidden') continue;
      let [left, right] = [box.left, box.right];
      for (let clip = element.parentElement; clip; clip = clip.parentElement) {
        if (getComputedStyle(clip).overflowX === 'visible') continue;
        const clipBox = clip.getBoundingClientRect();
        left = Math.max(left, clipBox.left);
        right = Math.min(right, clipBox.right);
      }
      if (right > left && (left < -0.5 || right > width + 0.5)) {
        outside.push(`${element.tagName.toLowerCase()}#${element.id} ${left}..${right}`);
      }
    }
    return { scrollWidth: scroller.scrollWidth, clientWidth: scroller.clientWidth, outside };
  });
}

for (const [name, options, fillsWidth] of SIZES) {
  test.describe(name, () => {
    test.use(options);

    test('the whole form shows, in proportion, and nothing scrolls sideways', async ({ page, brivana }) => {
      const viewport = page.viewportSize();
      const box = await brivana.formBox();
      expect(box.height / box.width).toBeCloseTo(FORM.height / FORM.width, 2);
      if (fillsWidth) {
        expect(box.width).toBeGreaterThanOrEqual(viewport.width * 0.9);
        expect(box.x).toBeGreaterThanOrEqual(0);
        expect(box.x + box.width).toBeLessThanOrEqual(viewport.width + 0.5);
      } else {
        expect(box.scale).toBeCloseTo(1, 2);
        expect(Math.abs(box.x + box.width / 2 - viewport.width / 2)).toBeLessThanOrEqual(1);
      }
      const seen = await overflow(page);
      expect(seen.scrollWidth).toBeLessThanOrEqual(seen.clientWidth);
      expect(seen.outside).toEqual([]);
      // Each control lies inside the form, at its scaled place.
      const BOXES = [['ageList', page.locator('#Combo1-box'), brivana.ageList], ['monthList', page.locator('#Combo2-box'), brivana.monthList],
        ['confirm', brivana.confirmButton, brivana.confirmButton]];
      for (const [region, control, usable] of BOXES) {
        const expected = await brivana.region(region);
        const shown = await control.boundingBox();
        for (const side of ['x', 'y', 'width', 'height']) {
          expect(Math.abs(shown[side] - expected[side]), `${region} ${side}`).toBeLessThanOrEqual(1.5);
        }
        await expect(usable).toBeInViewport({ ratio: 1 });
      }
      await page.screenshot({ path: path.join(SCREENS, `${name.replace(/[^a-z0-9]+/gi, '-')}.png`) });
    });

    test('usable: a confirm, a warning that fits on the screen, its reset', async ({ page, brivana }) => {
      const touch = Boolean(options.hasTouch);
      const press = (locator) => (touch ? locator.tap() : locator.click());
      await press(brivana.confirmButton);
      await brivana.expectResult(PICTURES.F.name);
      await brivana.type('age', '46');
      await press(brivana.confirmButton);
      const dialog = await brivana.expectWarning(TEXTS.ageWarning);
      await expect(dialog).toBeInViewport({ ratio: 1 });
      for (const button of ['OK', 'Annulla']) await expect(dialog.getByRole('button', { name: button })).toBeInViewport({ ratio: 1 });
      await page.screenshot({ path: path.join(SCREENS, `${name.replace(/[^a-z0-9]+/gi, '-')}-warning.png`) });
      await press(dialog.getByRole('button', { name: 'OK' }));
      await brivana.expectNoWarning();
      await expect(brivana.ageList).toHaveValue('18');
      expect(await brivana.resultName()).toBe(PICTURES.F.name);
    });

    if (options.hasTouch) {
      // A tap is also the pointer passing over that place.
      const TAPS = [
        ['the result area', POINTS.result, true],
        ['the top band', POINTS.topBandLeft, false],
        ['the age list', null, false],
      ];
      for (const [where, point, stays] of TAPS) {
        test(`a tap on ${where} ${stays ? 'keeps' : 'clears'} the picture`, async ({ brivana }) => {
          await brivana.confirmButton.tap();
          await brivana.expectResult(PICTURES.F.name);
          if (point) await brivana.tapAt(point);
          else await brivana.ageList.tap();
          await brivana.expectResult(stays ? PICTURES.F.name : '');
        });
      }
    }
  });
}
