// Lettering as outlines: the text_path tool turns a string into glyph paths
// with the font's kerning, so pictures never depend on installed fonts.
import { execFileSync } from 'node:child_process';
import { fmt } from './svg.mjs';

export const fonts = {
  display: '/usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf',
  text: '/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf',
};

const cache = new Map();

// Glyph outlines of `text` at `size` pixels per em: {glyphs: [{x, advance, d}],
// width, ascent, descent}, y downward from the baseline.
export function shape(text, size, font = 'display') {
  const key = `${font}\t${size}\t${text}`;
  if (!cache.has(key)) {
    const bin = process.env.TEXT_PATH ?? 'text_path';
    const out = execFileSync(bin, [fonts[font]], { input: `${size}\t${text}\n` }).toString();
    cache.set(key, JSON.parse(out));
  }
  return cache.get(key);
}

// Visible height of capitals and digits, a fraction of the em for each font.
export const capHeight = { display: 0.7, text: 0.7 };

// The smallest lettering drawn since the last call of takeSmallestLettering:
// its capitals' height in pixels and its text. The build checks every
// picture's against the smallest text a handheld's screen can show.
let smallest = null;
export function takeSmallestLettering() {
  const s = smallest;
  smallest = null;
  return s;
}

// One path for the whole string, its left end at x and its baseline at y,
// with `tracking` extra pixels between letters.
export function textPath(text, size, x, y, font = 'display', tracking = 0) {
  const cap = size * capHeight[font];
  if (text.trim() !== '' && (!smallest || cap < smallest.cap)) smallest = { cap, text };
  const s = shape(text, size, font);
  const place = (g, i) => `translate(${fmt(x + g.x + i * tracking)} ${fmt(y)})`;
  return {
    svg: s.glyphs.map((g, i) => `<path transform="${place(g, i)}" d="${g.d}"/>`).join(''),
    // Without the letters' holes: for outlines, which would fill small
    // holes only partly and leave specks.
    solid: s.glyphs.map((g, i) => `<path transform="${place(g, i)}" d="${g.solid}"/>`).join(''),
    width: s.width + tracking * Math.max(0, s.glyphs.length - 1),
    ascent: s.ascent,
    descent: s.descent,
  };
}

// Largest size up to `size` whose text is at most `maxWidth` wide.
export function fitSize(text, size, maxWidth, font = 'display', tracking = 0) {
  const w = shape(text, size, font).width + tracking * Math.max(0, text.length - 1);
  return w <= maxWidth ? size : Math.floor(size * maxWidth / w);
}

// Sticker lettering centred at (cx, baseline): a thick ink outline, a white
// ring inside it and a gradient fill. Returns defs and body.
export function stickerText(text, { size, cx, baseline, fill, font = 'display', ink = '#4a2c17',
  outline = 0.16, ring = 0.07, tracking = 0, maxWidth = Infinity, gradientId }) {
  const fitted = fitSize(text, size, maxWidth, font, tracking);
  const measured = textPath(text, fitted, 0, 0, font, tracking);
  const x = cx - measured.width / 2;
  const t = textPath(text, fitted, x, baseline, font, tracking);
  // Each glyph path is placed by its own transform, so the gradient runs in
  // glyph coordinates: from the cap height down to the baseline.
  const defs = `<linearGradient id="${gradientId}" gradientUnits="userSpaceOnUse" x1="0" y1="${fmt(-fitted * capHeight[font])}" x2="0" y2="0">` +
    `<stop offset="0" stop-color="${fill[0]}"/><stop offset="1" stop-color="${fill[1]}"/></linearGradient>`;
  const o = fitted * outline, r = fitted * ring;
  const body =
    `<g fill="${ink}" stroke="${ink}" stroke-width="${fmt(o * 2)}" stroke-linejoin="round" transform="translate(0 ${fmt(fitted * 0.03)})">${t.solid}</g>` +
    `<g fill="${ink}" stroke="${ink}" stroke-width="${fmt(o * 2)}" stroke-linejoin="round">${t.solid}</g>` +
    `<g fill="#ffffff" stroke="#ffffff" stroke-width="${fmt(r * 2)}" stroke-linejoin="round">${t.solid}</g>` +
    `<g fill="url(#${gradientId})">${t.svg}</g>`;
  return { defs, body, size: fitted, width: t.width };
}
