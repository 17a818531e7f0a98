// The keyboard's and the game controller's pictures: the frame around the
// focused button, and the controller's buttons as the key help shows them.
// Drawn at two pixels per unit like the rest.
import { colours, ink } from './palette.mjs';
import { fmt, linear, roundRect, svgDocument, uid } from './svg.mjs';
import { capHeight, textPath } from './text.mjs';

// The focus frame, cut in thirds and stretched around a button of any size:
// the keyboard cursor's cool colours, so the two read as one family. 60
// units square; the corners hold the rounding, the middle bands are plain.
export function focusFrame() {
  const W = 120;
  const glow = uid('glow');
  const defs = `<filter id="${glow}" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="3"/></filter>`;
  const ring = (attrs) => roundRect(14, 14, W - 28, W - 28, 22, `fill="none" ${attrs}`);
  const body =
    `<g filter="url(#${glow})">${ring('stroke="#9be7ff" stroke-width="22"')}</g>` +
    ring(`stroke="${ink}" stroke-width="19"`) +
    ring('stroke="#2fb4f0" stroke-width="13"') +
    ring('stroke="#ffffff" stroke-width="4"');
  return svgDocument(W, W, body, defs);
}

const SIZE = 52;  // units: a glyph sits on one line of the help's text

// A face button: a coloured disc with its letter.
export function padButton(letter, colour) {
  const w = SIZE * 2, r = w / 2 - 6;
  const c = colours[colour];
  const face = uid('face');
  const defs = linear(face, [[0, c.top], [1, c.bottom]]);
  const size = w * 0.52;
  const measured = textPath(letter, size, 0, 0, 'display');
  const t = textPath(letter, size, w / 2 - measured.width / 2, w / 2 + size * capHeight.display / 2, 'display');
  const body =
    `<circle cx="${w / 2}" cy="${w / 2}" r="${r}" fill="url(#${face})" stroke="${ink}" stroke-width="6"/>` +
    `<g fill="${ink}" stroke="${ink}" stroke-width="7" stroke-linejoin="round">${t.solid}</g>` +
    `<g fill="#ffffff">${t.svg}</g>`;
  return svgDocument(w, w, body, defs);
}

// A small pill (start, back) with a sign drawn on it.
function pill(sign) {
  const w = SIZE * 2 + 20, h = SIZE * 2;
  const c = colours.grey;
  const face = uid('face');
  const defs = linear(face, [[0, c.top], [1, c.bottom]]);
  const body =
    roundRect(6, h * 0.22, w - 12, h * 0.56, h * 0.28, `fill="url(#${face})" stroke="${ink}" stroke-width="6"`) + sign(w, h);
  return svgDocument(w, h, body, defs);
}

// Start: three bars, the usual sign of a menu.
export function padStart() {
  return pill((w, h) => [-1, 0, 1].map((k) =>
    `<rect x="${fmt(w / 2 - 18)}" y="${fmt(h / 2 - 3 + k * 10)}" width="36" height="6" rx="3" fill="${ink}"/>`).join(''));
}

// Back: two overlapping windows.
export function padBack() {
  return pill((w, h) =>
    roundRect(w / 2 - 16, h / 2 - 12, 22, 17, 3, `fill="none" stroke="${ink}" stroke-width="5"`) +
    roundRect(w / 2 - 6, h / 2 - 5, 22, 17, 3, `fill="${ink}"`));
}

// The d-pad: a cross with one arrow on each arm.
export function padDirections() {
  const w = SIZE * 2, a = 30, m = w / 2;
  const arm = `M${m - a / 2} 8 H${m + a / 2} V${m - a / 2} H${w - 8} V${m + a / 2} H${m + a / 2} V${w - 8} ` +
    `H${m - a / 2} V${m + a / 2} H8 V${m - a / 2} H${m - a / 2} Z`;
  const tri = (x, y, dx, dy) => {
    const px = -dy, py = dx;  // across the arrow
    return `M${fmt(x + dx * 8)} ${fmt(y + dy * 8)} L${fmt(x + px * 7)} ${fmt(y + py * 7)} L${fmt(x - px * 7)} ${fmt(y - py * 7)} Z`;
  };
  const arrows = [tri(m, 24, 0, -1), tri(m, w - 24, 0, 1), tri(24, m, -1, 0), tri(w - 24, m, 1, 0)].join(' ');
  const c = colours.grey;
  const face = uid('face');
  const defs = linear(face, [[0, c.top], [1, c.bottom]]);
  const body = `<path d="${arm}" fill="url(#${face})" stroke="${ink}" stroke-width="6" stroke-linejoin="round"/>` +
    `<path d="${arrows}" fill="${ink}"/>`;
  return svgDocument(w, w, body, defs);
}

// The left stick seen from above.
export function padStick() {
  const w = SIZE * 2;
  const c = colours.grey;
  const face = uid('face');
  const defs = linear(face, [[0, c.top], [1, c.bottom]]);
  const body = `<circle cx="${w / 2}" cy="${w / 2}" r="${w / 2 - 6}" fill="${c.lip}" stroke="${ink}" stroke-width="6"/>` +
    `<circle cx="${w / 2}" cy="${w / 2}" r="${w / 2 - 22}" fill="url(#${face})" stroke="${ink}" stroke-width="5"/>` +
    `<circle cx="${w / 2}" cy="${w / 2}" r="9" fill="none" stroke="${ink}" stroke-width="4" opacity="0.6"/>`;
  return svgDocument(w, w, body, defs);
}
