// What the program must show, written out from its description: the chart,
// the list entries, the texts and the places of the form's parts. Nothing
// here is read from the program.
'use strict';

const AGES = Array.from({ length: 28 }, (_, i) => String(18 + i));

const MONTHS = [
  'Gennaio', 'Febbraio', 'Marzo', 'Aprile', 'Maggio', 'Giugno',
  'Luglio', 'Agosto', 'Settembre', 'Ottobre', 'Novembre', 'Dicembre',
];

// One row per age from 18 to 45; the letter at position c is month c.
const CHART = {
  18: 'FMFMMMMMMMMM', 19: 'MFMFFMMFMMFF', 20: 'FMFMMMMMMFMM', 21: 'MFFFFFFFFFFF',
  22: 'FMMFMFFMFFFF', 23: 'MMMFMMFFFMMF', 24: 'MFFMMFMFMMFM', 25: 'FMFMFMFMFMMM',
  26: 'MMMMMFMFFMFF', 27: 'FFMMFMFFMFMM', 28: 'MMMFFMFMFFMF', 29: 'FMFFMFMMFMFF',
  30: 'MMFMFMMMMMMM', 31: 'MMMMFFMFMFFF', 32: 'MFFMFMMFMMFM', 33: 'FMMFFMFMFMMF',
  34: 'MMFFMFMMFMFF', 35: 'MFMFMFMFMMFM', 36: 'MFMMMFMMFFFF', 37: 'FFMFFFMFFMMM',
  38: 'MMFFMFFMFFMF', 39: 'FFMFFFMFMMFM', 40: 'MMMFMFMFMFFM', 41: 'FFMFMMFFMFMF',
  42: 'MFFMMMMMFMFM', 43: 'FMFFMMMFFFMM', 44: 'MFFFMFMMFMFM', 45: 'FMFMFFMFMFMF',
};

// The picture of each letter: its text alternative and the colour family of
// its ground (pale blue for the boy, pale pink for the girl).
const PICTURES = {
  M: { name: 'Maschietto', bitmap: 101, ground: 'blue' },
  F: { name: 'Femminuccia', bitmap: 102, ground: 'pink' },
};

const TEXTS = {
  title: 'Brivana',
  ageLabel: 'Età del Concepimento',
  monthLabel: 'Mese del Concepimento',
  confirm: 'CONFERMA',
  warningTitle: 'ATTENZIONE',
  ageWarning: 'Inserire un Età compresa fra i 18 e i 45 anni!',
  monthWarning: "Scegliere un Mese dall'elenco",
  hint: 'Premi ENTER',
};

// The form at its design size, in CSS pixels (15 twips each), and the
// regions the mouse meets in it. Rectangles are [left, top, width, height].
const TWIPS_PER_PX = 15;
const px = (twips) => twips / TWIPS_PER_PX;
const FORM = { width: px(4020), height: px(4890) };
const REGIONS = {
  confirm: [px(0), px(1320), px(1455), px(255)],      // Label3, "CONFERMA"
  topBand: [px(0), px(0), px(4095), px(1575)],        // Image2
  result: [px(0), px(1560), px(4095), px(2895)],      // Image1
  panel: [px(120), px(2400), px(3855), px(975)],      // Frame1
  ageList: [px(2640), px(240), px(615), px(315)],     // Combo1
  monthList: [px(2640), px(840), px(1095), px(315)],  // Combo2
  credit: [px(240), px(4410), px(3615), px(495)],     // Label5
};
// Points inside them, away from their edges and from the lists.
const POINTS = {
  confirm: { x: 48, y: 96 },
  topBandLeft: { x: 8, y: 8 },       // above "Età del Concepimento"
  topBandRight: { x: 260, y: 45 },   // right of the lists
  ageLabel: { x: 40, y: 24 },
  ageList: { x: 190, y: 26 },
  monthList: { x: 200, y: 66 },
  result: { x: 60, y: 150 },
  resultFar: { x: 200, y: 280 },
  credit: { x: 134, y: 310 },
};
// The hand cursor's hot spot: the tip of the index finger.
const HAND_HOTSPOT = { x: 12, y: 1 };

module.exports = {
  AGES, MONTHS, CHART, PICTURES, TEXTS, FORM, REGIONS, POINTS, HAND_HOTSPOT, px,
};
