// The play screen's header pieces and combo words.
import { colours, ink, lettering } from './palette.mjs';
import { linear, roundRect, svgDocument, uid } from './svg.mjs';
import { PX } from './ui.mjs';

// The timer's trough, 448 x 39 units; the fill (loading-bar.png) is drawn from
// its lower left corner with the same size, so both share one inset.
export const BAR_INSET = 5;  // pixels between the trough's edge and the fill

export function timerGround() {
  const w = 448 * PX, h = 39 * PX;
  const g = uid('trough');
  const defs = linear(g, [[0, '#2a170b'], [1, '#4a2f1c']]);
  const r = h / 2;
  const body =
    roundRect(1, 1, w - 2, h - 2, r - 1, `fill="${ink}"`) +
    roundRect(3, 3, w - 6, h - 6, r - 3, `fill="#e8bf7a"`) +
    roundRect(BAR_INSET - 1, BAR_INSET - 1, w - 2 * BAR_INSET + 2, h - 2 * BAR_INSET + 2, r - BAR_INSET, `fill="url(#${g})"`) +
    // Tick marks every tenth of the bar make the remaining time easy to read.
    Array.from({ length: 9 }, (_, i) => {
      const x = BAR_INSET + ((w - 2 * BAR_INSET) * (i + 1)) / 10;
      return `<rect x="${x - 1.5}" y="${h * 0.3}" width="3" height="${h * 0.4}" rx="1.5" fill="#ffffff" opacity="0.18"/>`;
    }).join('');
  return svgDocument(w, h, body, defs);
}

// The timer's fill: a glossy bar from warm red on the left to green on the
// right, so a nearly empty bar also looks urgent.
export function timerFill() {
  const w = 448 * PX, h = 39 * PX;
  const g = uid('fill'), gloss = uid('gloss');
  const defs = linear(g, [[0, '#ff5a3c'], [0.25, '#ffb020'], [0.55, '#d8e838'], [1, '#4cc83a']], 0, 0, 1, 0) +
    linear(gloss, [[0, '#ffffff', 0.7], [1, '#ffffff', 0]]);
  const i = BAR_INSET, r = h / 2 - i;
  const body =
    roundRect(i, i, w - 2 * i, h - 2 * i, r, `fill="url(#${g})"`) +
    roundRect(i + 8, i + 4, w - 2 * i - 16, (h - 2 * i) * 0.38, (h - 2 * i) * 0.19, `fill="url(#${gloss})"`) +
    roundRect(i, i, w - 2 * i, h - 2 * i, r, 'fill="none" stroke="#000000" stroke-opacity="0.25" stroke-width="3"');
  return svgDocument(w, h, body, defs);
}

// The red badge that carries the number of hints left.
export function hintBadge() {
  const s = 40 * PX;
  const c = colours.red;
  const g = uid('badge');
  const defs = linear(g, [[0, c.top], [1, c.bottom]]);
  const body = `<circle cx="${s / 2}" cy="${s / 2}" r="${s / 2 - 4}" fill="url(#${g})" stroke="${ink}" stroke-width="6"/>` +
    `<circle cx="${s / 2}" cy="${s / 2}" r="${s / 2 - 11}" fill="none" stroke="#ffffff" stroke-width="3" opacity="0.8"/>`;
  return svgDocument(s, s, body, defs);
}

export const comboWords = [
  ['text-combo', 'Combo!', lettering.sun],
  ['text-cool', 'Cool!', lettering.sky],
  ['text-good', 'Good!', lettering.leaf],
  ['text-excellent', 'Excellent!', lettering.berry],
  ['text-incredible', 'Incredible!', lettering.fire],
];
