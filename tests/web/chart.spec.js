// Every cell of the chart through the page: each age with each month, put
// into the lists and confirmed with a click, shows the picture of the chart's letter.
'use strict';

const { test, expect } = require('./support/fixtures');
const { CHART, MONTHS, PICTURES, POINTS } = require('./support/expected');

test.describe('the chart', () => {
  // One test per age, so that a wrong row is named; the twelve months in each.
  for (const [age, letters] of Object.entries(CHART)) {
    test(`${age} years, January to December: ${letters}`, async ({ brivana }) => {
      await brivana.paste('age', age);
      const seen = [];
      for (const month of MONTHS) {
        await brivana.paste('month', month);
        expect(await brivana.texts()).toEqual([age, month]);
        // The pointer over the top band clears the last picture first, so
        // that each picture seen is this confirm's.
        await brivana.moveTo(POINTS.topBandLeft);
        await brivana.expectResult('');
        await brivana.clickAt(POINTS.confirm);
        await brivana.expectResult(PICTURES[letters[MONTHS.indexOf(month)]].name);
        seen.push((await brivana.resultName()) === PICTURES.M.name ? 'M' : 'F');
      }
      expect(seen.join('')).toBe(letters);
    });
  }
});
