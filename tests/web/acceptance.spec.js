// The program's behaviour through the page, as a user meets it with the
// mouse and the keyboard: the start, the pictures, the warnings, the hover
// feedback, quick clicks, keyboard-only use, and the modal wait.
'use strict';

const { test, expect } = require('./support/fixtures');
const { AGES, MONTHS, TEXTS, PICTURES, POINTS, FORM, HAND_HOTSPOT } = require('./support/expected');

const MALE = PICTURES.M.name;
const FEMALE = PICTURES.F.name;

test.describe('start', () => {
  test('shows 18 and Gennaio, an empty result and no panel', async ({ page, brivana }) => {
    await expect(page).toHaveTitle(TEXTS.title);
    await expect(page.locator('html')).toHaveAttribute('lang', 'it');
    await expect(brivana.ageList).toHaveValue('18');
    await expect(brivana.monthList).toHaveValue('Gennaio');
    expect(await brivana.resultName()).toBe('');
    await expect(brivana.panel).toHaveCount(1);
    await brivana.expectNoWarning();
    for (const text of [TEXTS.ageLabel, TEXTS.monthLabel, TEXTS.confirm]) {
      await expect(page.getByText(text, { exact: true }).first()).toBeVisible();
    }
  });

  test('the form is centred at its design size on a desktop', async ({ page, brivana }) => {
    const box = await brivana.formBox();
    const viewport = page.viewportSize();
    expect(box.width).toBeCloseTo(FORM.width, 0);
    expect(box.height).toBeCloseTo(FORM.height, 0);
    expect(Math.abs(box.x + box.width / 2 - viewport.width / 2)).toBeLessThanOrEqual(1);
    expect(Math.abs(box.y + box.height / 2 - viewport.height / 2)).toBeLessThanOrEqual(1);
  });
});

test.describe('the lists', () => {
  // [list, its entries in order, the entry a click chooses, its picture at the other list's first entry]
  const LISTS = [
    ['age', AGES, '21', MALE],
    ['month', MONTHS, 'Febbraio', MALE],
  ];
  for (const [which, entries, chosen, picture] of LISTS) {
    test(`the ${which} list offers its entries in order; a click on one chooses it`, async ({ page, brivana }) => {
      const list = brivana.list(which);
      await page.locator(`#${await list.getAttribute('id')}-box .opener`).click();
      const listbox = page.getByRole('listbox', { name: which === 'age' ? TEXTS.ageLabel : TEXTS.monthLabel });
      await expect(listbox).toBeVisible();
      await expect(list).toHaveAttribute('aria-expanded', 'true');
      await expect(listbox.getByRole('option')).toHaveText(entries);
      await listbox.getByRole('option', { name: chosen, exact: true }).click();
      await expect(listbox).toBeHidden();
      await expect(list).toHaveValue(chosen);
      await brivana.confirm();
      await brivana.expectResult(picture);
    });
  }
});

test.describe('pictures', () => {
  // [age, month, picture]
  const CASES = [
    ['18', 'Gennaio', PICTURES.F],
    ['18', 'Febbraio', PICTURES.M],
  ];
  for (const [age, month, picture] of CASES) {
    test(`${age} ${month} shows ${picture.name}, stretched to the result area`, async ({ page, brivana }) => {
      await brivana.type('month', month);
      await brivana.confirm();
      await brivana.expectResult(picture.name);
      const img = page.locator(`img[alt="${picture.name}"]`);
      const shown = await img.boundingBox();
      const area = await brivana.region('result');
      for (const side of ['x', 'y', 'width', 'height']) expect(shown[side]).toBeCloseTo(area[side], 0);
      // Which bitmap it is: the boy's on a pale-blue ground, the girl's on pale pink.
      const [red, , blue] = await page.evaluate((element) => {
        const canvas = document.createElement('canvas');
        canvas.width = element.naturalWidth;
        canvas.height = element.naturalHeight;
        const context = canvas.getContext('2d');
        context.drawImage(element, 0, 0);
        const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += pixels[i + c];
        return sum.map((s) => s / (pixels.length / 4));
      }, await img.elementHandle());
      if (picture.ground === 'blue') expect(blue).toBeGreaterThan(red);
      else expect(red).toBeGreaterThan(blue);
      expect(await img.evaluate((element) => [element.naturalWidth, element.naturalHeight])).toEqual([160, 120]);
    });
  }

  test('a new confirm replaces the picture', async ({ brivana }) => {
    await brivana.confirm();
    await brivana.expectResult(FEMALE);
    await brivana.type('month', 'Febbraio');
    await brivana.confirm();
    await brivana.expectResult(MALE);
  });
});

test.describe('warnings', () => {
  // [case, typed over the age list, over the month list,
  //  [(warning, the lists' texts once the dialog is closed, the list that gets the focus)]]
  const CASES = [
    ['age typed away', '99', null, [[TEXTS.ageWarning, ['18', 'Gennaio'], 'age']]],
    ['age emptied', '', null, [[TEXTS.ageWarning, ['18', 'Gennaio'], 'age']]],
    ['month typed away', null, 'Febbraio2', [[TEXTS.monthWarning, ['18', 'Gennaio'], 'month']]],
    ['month emptied', null, '', [[TEXTS.monthWarning, ['18', 'Gennaio'], 'month']]],
    ['month in the wrong case', null, 'gennaio', [[TEXTS.monthWarning, ['18', 'Gennaio'], 'month']]],
    ['both missing', '', 'Febbraio2', [
      [TEXTS.ageWarning, ['18', 'Febbraio2'], 'age'],
      [TEXTS.monthWarning, ['18', 'Gennaio'], 'month'],
    ]],
  ];
  for (const [name, age, month, rounds] of CASES) {
    for (const close of ['Enter', 'Escape']) {
      test(`${name}, closed with ${close}`, async ({ page, brivana }) => {
        if (age !== null) await brivana.type('age', age);
        if (month !== null) await brivana.type('month', month);
        const typed = await brivana.texts();
        for (const [warning, after, focused] of rounds) {
          await brivana.confirm();
          const dialog = await brivana.expectWarning(warning);
          // The program waits for the dialog: the list is not reset yet.
          expect(await brivana.texts()).toEqual(typed);
          await expect(dialog.getByRole('button', { name: 'OK', exact: true })).toBeFocused();
          await page.keyboard.press(close);
          await brivana.expectNoWarning();
          await expect.poll(() => brivana.texts()).toEqual(after);
          await expect(brivana.list(focused)).toBeFocused();
          typed.splice(0, 2, ...after);
        }
        expect(await brivana.resultName()).toBe('');
        // The reset lists are entries again: a confirm now gives a picture.
        await brivana.confirm();
        await brivana.expectResult(FEMALE);
      });
    }
  }

  test('the buttons close it too, and a picture shown before stays', async ({ page, brivana }) => {
    await brivana.confirm();
    await brivana.expectResult(FEMALE);
    for (const button of ['OK', 'Annulla']) {
      await brivana.type('age', '46');
      await brivana.confirm();
      const dialog = await brivana.expectWarning(TEXTS.ageWarning);
      await dialog.getByRole('button', { name: button, exact: true }).click();
      await brivana.expectNoWarning();
      await expect(brivana.ageList).toHaveValue('18');
      await expect(brivana.ageList).toBeFocused();
      expect(await brivana.resultName()).toBe(FEMALE);
    }
  });
});

test.describe('hover', () => {
  const HAND = new RegExp(`^url\\(.+\\) ${HAND_HOTSPOT.x} ${HAND_HOTSPOT.y}(,|$)`);

  test('the hand over CONFERMA, its hot spot on the finger tip; the arrow back over the result', async ({ brivana }) => {
    await brivana.moveTo(POINTS.confirm);
    expect(await brivana.cursorAt(POINTS.confirm)).toMatch(HAND);
    await brivana.moveTo(POINTS.result);
    expect(await brivana.cursorAt(POINTS.result)).not.toMatch(/url\(/);
    await brivana.moveTo(POINTS.confirm);
    await brivana.moveTo(POINTS.topBandLeft);
    expect(await brivana.cursorAt(POINTS.topBandLeft)).not.toMatch(/url\(/);
  });

  test('the hand stays on until the pointer meets a picture area again', async ({ brivana }) => {
    await brivana.moveTo(POINTS.confirm);
    await brivana.moveTo(POINTS.credit);
    expect(await brivana.cursorAt(POINTS.credit)).toMatch(HAND);
    await brivana.moveTo(POINTS.resultFar);
    expect(await brivana.cursorAt(POINTS.credit)).not.toMatch(/url\(/);
  });

  // [where the pointer goes after CONFERMA, whether the picture stays]
  const MOVES = [
    ['the result area', [POINTS.result, POINTS.resultFar], true],
    ['the credit line', [POINTS.credit], true],
    // The lists are windows of their own on the desktop: the top band under them sees no mouse.
    ['the age list', [POINTS.ageList], true],
    ['the month list', [POINTS.monthList], true],
    ['the top band left of the labels', [POINTS.topBandLeft], false],
    ['the top band over the age label', [POINTS.ageLabel], false],
    ['the top band right of the lists', [POINTS.topBandRight], false],
  ];
  for (const [where, path, stays] of MOVES) {
    test(`a picture ${stays ? 'stays' : 'is cleared'} when the pointer moves over ${where}`, async ({ brivana }) => {
      await brivana.moveTo(POINTS.confirm);
      await brivana.confirm();
      await brivana.expectResult(FEMALE);
      for (const point of path) await brivana.moveTo(point);
      await brivana.expectResult(stays ? FEMALE : '');
    });
  }
});

test.describe('one event at a time', () => {
  test('each of two quick clicks confirms the lists as they are at that click', async ({ page, brivana }) => {
    // [month after Down, its picture at 18]
    const ROUNDS = [['Febbraio', MALE], ['Marzo', FEMALE], ['Aprile', MALE]];
    const point = await brivana.at(POINTS.confirm);
    for (const [month, picture] of ROUNDS) {
      await page.mouse.click(point.x, point.y);
      await brivana.monthList.press('ArrowDown');
      await page.mouse.click(point.x, point.y, { clickCount: 2 }); // the second click of a double click
      await expect(brivana.monthList).toHaveValue(month);
      await brivana.expectResult(picture);
    }
  });

  test('while the dialog is open nothing else reaches the program', async ({ page, brivana }) => {
    await brivana.type('age', '99');
    await brivana.confirm();
    await brivana.expectWarning(TEXTS.ageWarning);
    // The mouse on the page behind, and clicks and keys sent into it by script.
    for (const point of [POINTS.confirm, POINTS.topBandLeft, POINTS.result]) {
      const { x, y } = await brivana.at(point);
      await page.mouse.click(x, y);
    }
    await page.evaluate(() => {
      for (const button of document.querySelectorAll('button')) if (!button.closest('dialog')) button.click();
    });
    await brivana.monthList.evaluate((list) => {
      list.value = 'Marzo';
      list.dispatchEvent(new Event('input', { bubbles: true }));
      list.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await page.waitForTimeout(200);
    await expect(page.locator('dialog[open]')).toHaveCount(1);
    await expect(brivana.dialog).toContainText(TEXTS.ageWarning);
    expect(await brivana.resultName()).toBe('');
    await page.keyboard.press('Enter');
    await brivana.expectNoWarning();
    await expect(brivana.ageList).toHaveValue('18');
    // The program is whole afterwards: a confirm works as usual.
    await brivana.type('month', 'Febbraio');
    await brivana.confirm();
    await brivana.expectResult(MALE);
  });

  test('Enter in the page does nothing; Enter in the dialog closes it', async ({ page, brivana }) => {
    await brivana.ageList.focus();
    await page.keyboard.press('Enter');
    await page.waitForTimeout(100);
    await expect(brivana.dialog).toBeHidden();
    expect(await brivana.resultName()).toBe('');
  });
});

test.describe('keyboard only', () => {
  test('the focus starts in the age list; Tab reaches the month list, then CONFERMA', async ({ page, brivana }) => {
    await expect(brivana.ageList).toBeFocused();
    for (const element of [brivana.monthList, brivana.confirmButton]) {
      await page.keyboard.press('Tab');
      await expect(element).toBeFocused();
    }
    await page.keyboard.press('Shift+Tab');
    await expect(brivana.monthList).toBeFocused();
    await page.keyboard.press('Shift+Tab');
    await expect(brivana.ageList).toBeFocused();
  });

  test('arrows choose, typing picks an entry, Enter and Space press CONFERMA', async ({ page, brivana }) => {
    await brivana.ageList.focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await expect(brivana.ageList).toHaveValue('20');
    await page.keyboard.press('ArrowUp');
    await expect(brivana.ageList).toHaveValue('19');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    await expect(brivana.monthList).toHaveValue('Febbraio');
    await page.keyboard.press('Tab');
    await expect(brivana.confirmButton).toBeFocused();
    await page.keyboard.press('Enter');
    await brivana.expectResult(FEMALE); // 19, Febbraio
    // Typed entries: 21 and Gennaio give the boy.
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await expect(brivana.ageList).toBeFocused();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('21');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('Gennaio');
    await page.keyboard.press('Tab');
    await expect(brivana.confirmButton).toBeFocused();
    await page.keyboard.press('Space');
    await brivana.expectResult(MALE);
  });

  test('a warning from the keyboard: Escape closes it, the focus is back on the list', async ({ page, brivana }) => {
    await brivana.monthList.focus();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('Brumaio');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await brivana.expectWarning(TEXTS.monthWarning);
    await page.keyboard.press('Escape');
    await brivana.expectNoWarning();
    await expect(brivana.monthList).toBeFocused();
    await expect(brivana.monthList).toHaveValue('Gennaio');
  });
});
