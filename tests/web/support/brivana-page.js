// The page seen as its user sees it: the two lists, "CONFERMA", the result
// area, the warning panel and the dialog, reached by their roles and names
// (as assistive technology reaches them) and by the form's own geometry.
'use strict';

const { expect } = require('@playwright/test');
const { TEXTS, FORM, REGIONS, PICTURES } = require('./expected');

// The hooks the page offers tests: the form's box (every place is measured
// from it) and the mark the program sets once it has started and takes input.
const FORM_SELECTOR = '#Form1';
const READY_SELECTOR = '#Form1[data-ready]';

class BrivanaPage {
  constructor(page) {
    this.page = page;
  }

  async open(url) {
    await this.page.goto(url);
    await this.waitReady();
  }

  async waitReady() {
    await this.page.locator(READY_SELECTOR).waitFor({ state: 'attached' });
  }

  get form() {
    return this.page.locator(FORM_SELECTOR);
  }

  get ageList() {
    return this.page.getByRole('combobox', { name: TEXTS.ageLabel });
  }

  get monthList() {
    return this.page.getByRole('combobox', { name: TEXTS.monthLabel });
  }

  list(which) {
    return which === 'age' ? this.ageList : this.monthList;
  }

  get confirmButton() {
    return this.page.getByRole('button', { name: TEXTS.confirm, exact: true });
  }

  get dialog() {
    return this.page.locator('dialog');
  }

  get panel() {
    return this.page.getByRole('group', { name: TEXTS.warningTitle, includeHidden: true });
  }

  // The result pictures in the page, whether shown or not.
  get resultPictures() {
    return this.page.locator(Object.values(PICTURES).map((p) => `img[alt="${p.name}"]`).join(', '));
  }

  async texts() {
    return [await this.ageList.inputValue(), await this.monthList.inputValue()];
  }

  // Replaces a list's text by typing, as a user does: select it all, type.
  async type(which, text) {
    const list = this.list(which);
    await list.focus();
    await list.press('Control+a');
    if (text === '') await list.press('Delete');
    else await list.pressSequentially(text);
  }

  // Puts a text into a list at once, as pasting does.
  async paste(which, text) {
    await this.list(which).fill(text);
  }

  async clickAt(point) {
    const { x, y } = await this.at(point);
    await this.page.mouse.click(x, y);
  }

  async confirm() {
    await this.confirmButton.click();
  }

  // The name of the picture the result area shows, or '' while it is empty.
  async resultName() {
    return this.page.evaluate(
      (names) => {
        const shown = [...document.querySelectorAll('img')].filter((img) => {
          if (!names.includes(img.alt)) return false;
          const box = img.getBoundingClientRect();
          const style = getComputedStyle(img);
          return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' &&
            style.display !== 'none' && img.complete && img.naturalWidth > 0;
        });
        return shown.map((img) => img.alt).join('+');
      },
      Object.values(PICTURES).map((p) => p.name),
    );
  }

  async expectResult(name) {
    await expect.poll(() => this.resultName(), { message: 'the picture in the result area' }).toBe(name);
  }

  // The form's box on the page and its scale against the design size.
  async formBox() {
    const box = await this.form.boundingBox();
    if (!box) throw new Error('the form is not on the page');
    return { ...box, scale: box.width / FORM.width };
  }

  // A point given in design pixels, in page coordinates.
  async at(point) {
    const box = await this.formBox();
    return { x: box.x + point.x * box.scale, y: box.y + point.y * box.scale };
  }

  async moveTo(point) {
    const { x, y } = await this.at(point);
    await this.page.mouse.move(x, y);
  }

  async tapAt(point) {
    const { x, y } = await this.at(point);
    await this.page.touchscreen.tap(x, y);
  }

  // A region of the form (REGIONS) in page coordinates.
  async region(name) {
    const box = await this.formBox();
    const [left, top, width, height] = REGIONS[name];
    return { x: box.x + left * box.scale, y: box.y + top * box.scale, width: width * box.scale, height: height * box.scale };
  }

  // The mouse cursor the page shows at a point given in design pixels.
  async cursorAt(point) {
    const { x, y } = await this.at(point);
    return this.page.evaluate(({ x, y }) => {
      const element = document.elementFromPoint(x, y);
      return element ? getComputedStyle(element).cursor : '';
    }, { x, y });
  }

  // Waits for the warning dialog and checks what it says; returns it.
  async expectWarning(text) {
    const dialog = this.dialog;
    await expect(dialog).toBeVisible();
    await expect(dialog).toHaveAccessibleName(TEXTS.warningTitle);
    await expect(dialog).toContainText(TEXTS.warningTitle);
    await expect(dialog).toContainText(text);
    await expect(dialog.getByRole('button', { name: 'OK', exact: true })).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Annulla', exact: true })).toBeVisible();
    await expect(this.panel).toBeVisible();
    await expect(this.panel).toContainText(text);
    await expect(this.panel).toContainText(TEXTS.hint);
    return dialog;
  }

  async expectNoWarning() {
    await expect(this.dialog).toBeHidden();
    await expect(this.panel).toBeHidden();
  }
}

module.exports = { BrivanaPage, FORM_SELECTOR };
