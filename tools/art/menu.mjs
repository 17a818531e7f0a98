// The menu's pictures: logo, the row of animals over a hedge, the bee, the
// clouds, the rank badges and the big play button.
import { animal } from './noto.mjs';
import { colours, ink, lettering } from './palette.mjs';
import { fmt, linear, outlineFilter, roundRect, svgDocument, uid } from './svg.mjs';
import { capHeight, shape, stickerText, textPath } from './text.mjs';
import { icon } from './icons.mjs';
import { PX, darkPlate } from './ui.mjs';

// A small deterministic random source, so the pictures never change between runs.
export function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const letterColours = ['orange', 'green', 'blue', 'pink', 'gold', 'purple', 'red', 'green'];

// The word of the logo, each letter in its own colour, bobbing a little.
// Returns {defs, body, width} with the word centred at cx on `baseline`.
export function logoWord(word, size, cx, baseline) {
  const s = shape(word, size);
  const tracking = size * 0.02;
  const total = s.width + tracking * (word.length - 1);
  let defs = '', ink1 = '', white = '', fill = '';
  const o = size * 0.15, ring = size * 0.065;
  s.glyphs.forEach((g, i) => {
    const x = cx - total / 2 + g.x + i * tracking;
    const bob = (i % 2 === 0 ? -1 : 1) * size * 0.035;
    const tilt = (i % 2 === 0 ? -4 : 3);
    const mid = x + g.advance / 2;
    const t = `translate(${fmt(x)} ${fmt(baseline + bob)}) rotate(${tilt} ${fmt(mid - x)} ${fmt(-size * 0.35)})`;
    const c = colours[letterColours[i % letterColours.length]];
    const id = uid('letter');
    defs += `<linearGradient id="${id}" gradientUnits="userSpaceOnUse" x1="0" y1="${fmt(-size * capHeight.display)}" x2="0" y2="0">` +
      `<stop offset="0" stop-color="${c.top}"/><stop offset="1" stop-color="${c.bottom}"/></linearGradient>`;
    ink1 += `<path transform="${t}" d="${g.solid}"/>`;
    white += `<path transform="${t}" d="${g.solid}"/>`;
    fill += `<path transform="${t}" d="${g.d}" fill="url(#${id})"/>` +
      `<path transform="${t} translate(0 ${fmt(-size * 0.02)})" d="${g.d}" fill="#ffffff" opacity="0.22"/>`;
  });
  const body =
    `<g fill="${ink}" stroke="${ink}" stroke-width="${fmt(o * 2)}" stroke-linejoin="round" transform="translate(0 ${fmt(size * 0.04)})">${ink1}</g>` +
    `<g fill="${ink}" stroke="${ink}" stroke-width="${fmt(o * 2)}" stroke-linejoin="round">${ink1}</g>` +
    `<g fill="#ffffff" stroke="#ffffff" stroke-width="${fmt(ring * 2)}" stroke-linejoin="round">${white}</g>` + fill;
  return { defs, body, width: total };
}

export function logo() {
  const w = 700 * PX, h = 400 * PX;
  const out = uid('o');
  let defs = outlineFilter(out, 5, ink, 1);
  const word = logoWord('Mirrapel', 330, w / 2, 640);
  defs += word.defs;
  const animals =
    animal('fox', 60, 90, 300, { filter: out }) +
    animal('panda', 1040, 110, 290, { filter: out }) +
    animal('baby-chick', 560, 250, 190, { filter: out });
  return svgDocument(w, h, animals + word.body, defs);
}

// A scalloped hedge along the bottom, with flowers, from y `top` down.
function hedge(w, h, top, seed) {
  const rnd = random(seed);
  const g = uid('hedge');
  let defs = linear(g, [[0, '#7fd25a'], [1, '#3f9a35']]);
  let d = `M0 ${h}L0 ${top + 30}`;
  const bumps = Math.round(w / 90);
  for (let i = 0; i < bumps; i += 1) {
    const x0 = (w * i) / bumps, x1 = (w * (i + 1)) / bumps;
    const lift = 30 + rnd() * 30;
    d += `C${fmt(x0 + 10)} ${fmt(top - lift)} ${fmt(x1 - 10)} ${fmt(top - lift)} ${fmt(x1)} ${top + 30}`;
  }
  d += `L${w} ${h}Z`;
  let flowers = '';
  const petals = ['#ffffff', '#ffe14d', '#ff9cc4', '#c49bff'];
  for (let i = 0; i < w / 70; i += 1) {
    const x = 30 + rnd() * (w - 60), y = top + 20 + rnd() * (h - top - 40);
    const c = petals[Math.floor(rnd() * petals.length)];
    const r = 9 + rnd() * 5;
    for (let k = 0; k < 5; k += 1) {
      const a = (k * 72 * Math.PI) / 180;
      flowers += `<circle cx="${fmt(x + Math.cos(a) * r)}" cy="${fmt(y + Math.sin(a) * r)}" r="${fmt(r * 0.7)}" fill="${c}" stroke="${ink}" stroke-width="2"/>`;
    }
    flowers += `<circle cx="${fmt(x)}" cy="${fmt(y)}" r="${fmt(r * 0.55)}" fill="#ffb020" stroke="${ink}" stroke-width="2"/>`;
  }
  return { defs, body: `<path d="${d}" fill="url(#${g})" stroke="${ink}" stroke-width="8" stroke-linejoin="round"/>` + flowers };
}

export function menuAnimals() {
  const w = 900 * PX, h = 200 * PX;
  const out = uid('o');
  let defs = outlineFilter(out, 5, ink, 1);
  const row = ['cat-face', 'dog-face', 'rabbit-face', 'pig-face', 'panda', 'tiger-face', 'koala', 'monkey-face', 'bear'];
  let body = '';
  const rnd = random(7);
  // The rank badge covers the first 80 units of the row, so the animals
  // start after it.
  const start = 190;
  row.forEach((name, i) => {
    const size = 190 + (i % 3) * 14;
    const x = start + i * ((w - start - 20 - 200) / (row.length - 1)) + (200 - size) / 2;
    const y = 40 + rnd() * 50 + (i % 2) * 20;
    body += animal(name, x, y, size, { filter: out });
  });
  const bush = hedge(w, h, 250, 11);
  defs += bush.defs;
  return svgDocument(w, h, body + bush.body, defs);
}

export function bee() {
  const w = 80 * PX, h = 70 * PX;
  const out = uid('o');
  return svgDocument(w, h, animal('honeybee', (w - 132) / 2, (h - 132) / 2, 132, { filter: out }), outlineFilter(out, 3, ink, 0.9));
}

// A soft cloud made of overlapping puffs, shaded blue-grey underneath.
export function cloud(wu, hu, seed) {
  const w = wu * PX, h = hu * PX;
  const rnd = random(seed);
  const shade = uid('shade'), soft = uid('soft');
  const defs = linear(shade, [[0, '#ffffff'], [0.6, '#ffffff'], [1, '#d6e8f5']]) +
    `<filter id="${soft}" x="-5%" y="-5%" width="110%" height="110%"><feGaussianBlur stdDeviation="2"/></filter>`;
  const puffs = [];
  const n = 5;
  for (let i = 0; i < n; i += 1) {
    const t = (i + 0.5) / n;
    const r = h * (0.2 + 0.16 * Math.sin(t * Math.PI)) * (0.9 + rnd() * 0.2);
    puffs.push(`<circle cx="${fmt(w * (0.12 + 0.76 * t))}" cy="${fmt(h * 0.62 - r * 0.45)}" r="${fmt(r)}"/>`);
  }
  puffs.push(roundRect(w * 0.06, h * 0.45, w * 0.88, h * 0.4, h * 0.2));
  const shape1 = puffs.join('');
  const body = `<g filter="url(#${soft})"><g fill="#b9d6ea" opacity="0.55" transform="translate(0 8)">${shape1}</g>` +
    `<g fill="url(#${shade})">${shape1}</g></g>`;
  return svgDocument(w, h, body, defs);
}

const medalColours = {
  blue: { top: '#8fdcff', bottom: '#2b95e0', rim: '#1a66a8' },
  gold: { top: '#fff08a', bottom: '#f5b300', rim: '#b37800' },
  silver: { top: '#ffffff', bottom: '#b8c2cc', rim: '#7a8692' },
  bronze: { top: '#ffc894', bottom: '#d27a3a', rim: '#8f4a1c' },
};

function medal(cx, cy, r, kind, content) {
  const m = medalColours[kind];
  const g = uid('medal');
  const defs = linear(g, [[0, m.top], [1, m.bottom]]);
  const ribbon = `<path d="M${cx - r * 0.7} ${cy - r * 0.3}L${cx - r * 0.95} ${cy + r * 1.25}L${cx - r * 0.45} ${cy + r * 1.0}L${cx - r * 0.2} ${cy + r * 1.35}L${cx} ${cy}Z" fill="#ff5a5a" stroke="${ink}" stroke-width="6" stroke-linejoin="round"/>` +
    `<path d="M${cx + r * 0.7} ${cy - r * 0.3}L${cx + r * 0.95} ${cy + r * 1.25}L${cx + r * 0.45} ${cy + r * 1.0}L${cx + r * 0.2} ${cy + r * 1.35}L${cx} ${cy}Z" fill="#45b4f0" stroke="${ink}" stroke-width="6" stroke-linejoin="round"/>`;
  const disc = `<circle cx="${cx}" cy="${cy}" r="${r}" fill="url(#${g})" stroke="${ink}" stroke-width="7"/>` +
    `<circle cx="${cx}" cy="${cy}" r="${r * 0.78}" fill="none" stroke="${m.rim}" stroke-width="5"/>`;
  return { defs, body: ribbon + disc + content };
}

// The rank badge: a medal on the left and, on the right, the caption "RANK"
// above room for the number (centred at 163 units, from 5 units up).
// rank 0 leaves the number to the game; 1 to 3 draw it themselves.
export function rankBadge(rank) {
  const w = 240 * PX, h = 110 * PX;
  const plateSvg = darkPlate(220, 100);
  const inner = plateSvg.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\n?$/, '');
  const kind = ['blue', 'gold', 'silver', 'bronze'][rank];
  const cx = 82, cy = 100, r = 64;
  const content = rank === 0
    ? icon('star', cx - r * 0.62, cy - r * 0.66, r * 1.24, { outline: 9, shadow: false })
    : (() => {
      const t = textPath(String(rank), 90, 0, 0);
      const p = textPath(String(rank), 90, cx - t.width / 2, cy + 90 * capHeight.display / 2);
      return `<g fill="${ink}" stroke="${ink}" stroke-width="14" stroke-linejoin="round">${p.solid}</g><g fill="#ffffff">${p.svg}</g>`;
    })();
  const m = medal(cx, cy, r, kind, content);
  const captionSize = 44;
  const cap = textPath('RANK', captionSize, 0, 0);
  const capSvg = textPath('RANK', captionSize, 326 - cap.width / 2, 78, 'display', 2);
  let defs = m.defs;
  let numberArt = '';
  if (rank > 0) {
    const word = ['', '1st', '2nd', '3rd'][rank];
    const fill = { 1: ['#fff6a0', '#ffc21f'], 2: ['#ffffff', '#c9d3dc'], 3: ['#ffd9b0', '#e08a46'] }[rank];
    const t = stickerText(word, { size: 96, cx: 326, baseline: 196, fill, gradientId: uid('rank'), outline: 0.12, ring: 0.05 });
    defs += t.defs;
    numberArt = t.body;
  }
  const body = `<g transform="translate(${(w - 440) / 2} ${(h - 200) / 2 + 8})">${inner}</g>` +
    `<g fill="#ffd76a">${capSvg.svg}</g>` + numberArt + m.body;
  return svgDocument(w, h, body, defs);
}

// The play button: the biggest, greenest thing on the menu.
export function playButton() {
  const w = 300 * PX, h = 130 * PX;
  const c = colours.green;
  const face = uid('face'), gloss = uid('gloss');
  let defs = linear(face, [[0, c.top], [1, c.bottom]]) + linear(gloss, [[0, '#ffffff', 0.8], [1, '#ffffff', 0]]);
  const o = 6, lip = 18, r = (h - 2 * o - lip) / 2;
  const fw = w - 2 * o, fh = h - 2 * o - lip;
  let body =
    roundRect(o, o, fw, fh, r, `fill="${ink}" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(o, o + lip, fw, fh, r, `fill="${ink}" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(o, o + lip, fw, fh, r, `fill="${c.lip}"`) +
    roundRect(o, o, fw, fh, r, `fill="url(#${face})"`) +
    roundRect(o + 30, o + 12, fw - 60, fh * 0.4, fh * 0.2, `fill="url(#${gloss})"`);
  const t = stickerText('PLAY', { size: 150, cx: 380, baseline: o + fh / 2 + 150 * capHeight.display / 2,
    fill: lettering.cream, gradientId: uid('play'), outline: 0.1, ring: 0, tracking: 6, maxWidth: 330 });
  defs += t.defs;
  body += icon('play', 62, o + fh / 2 - 60, 120, { outline: 8 }) + t.body;
  return svgDocument(w, h, body, defs);
}

