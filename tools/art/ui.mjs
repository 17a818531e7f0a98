// The interface family: raised buttons, switches, dark plates for numbers,
// cream panels and sticker lettering. Sizes are given in game units and drawn
// at two pixels per unit.
import { paw } from './board.mjs';
import { icon, slash } from './icons.mjs';
import { colours, cream, ink, lettering, plate } from './palette.mjs';
import { fmt, linear, roundRect, svgDocument, uid } from './svg.mjs';
import { stickerText, textPath, fitSize, capHeight } from './text.mjs';

export const PX = 2;  // pixels per unit

// The raised body of every button: an ink outline around face and lip, the lip
// a darker band below, a glossy face. `shape` is 'round' or 'rounded'.
function raisedBody(w, h, colour, shape, corner) {
  const c = colours[colour];
  const face = uid('face'), gloss = uid('gloss');
  const defs = linear(face, [[0, c.top], [1, c.bottom]]) + linear(gloss, [[0, '#ffffff', 0.75], [1, '#ffffff', 0]]);
  const o = 5;  // outline
  const lip = Math.round(h * 0.07);
  const x = o, y = o, fw = w - 2 * o, fh = h - 2 * o - lip;
  let body;
  if (shape === 'round') {
    // The lip below the face must fit inside the picture too.
    const r = (h - 2 * o - lip) / 2, cx = w / 2, cy = y + r;
    body =
      `<circle cx="${cx}" cy="${cy}" r="${r}" fill="${ink}" stroke="${ink}" stroke-width="${o * 2}"/>` +
      `<circle cx="${cx}" cy="${cy + lip}" r="${r}" fill="${ink}" stroke="${ink}" stroke-width="${o * 2}"/>` +
      `<circle cx="${cx}" cy="${cy + lip}" r="${r}" fill="${c.lip}"/>` +
      `<circle cx="${cx}" cy="${cy}" r="${r}" fill="url(#${face})"/>` +
      `<ellipse cx="${cx}" cy="${fmt(cy - r * 0.5)}" rx="${fmt(r * 0.68)}" ry="${fmt(r * 0.36)}" fill="url(#${gloss})"/>`;
    return { defs, body, face: { x: cx - r, y, w: 2 * r, h: 2 * r } };
  }
  const r = corner ?? Math.min(fw, fh) * 0.3;
  body =
    roundRect(x, y, fw, fh, r, `fill="${ink}" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(x, y + lip, fw, fh, r, `fill="${ink}" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(x, y + lip, fw, fh, r, `fill="${c.lip}"`) +
    roundRect(x, y, fw, fh, r, `fill="url(#${face})"`) +
    roundRect(x + fw * 0.08, y + fh * 0.06, fw * 0.84, fh * 0.42, Math.max(4, r * 0.7), `fill="url(#${gloss})"`);
  return { defs, body, face: { x, y, w: fw, h: fh } };
}

// A round button `size` units across with an icon.
export function roundButton(size, colour, iconName, iconScale = 0.56) {
  const w = size * PX, h = size * PX;
  const { defs, body, face } = raisedBody(w, h, colour, 'round');
  const s = face.w * iconScale;
  return svgDocument(w, h, body + icon(iconName, face.x + (face.w - s) / 2, face.y + (face.h - s) / 2, s, { outline: 8 }), defs);
}

// A rounded-rectangle button with an icon or a word.
export function rectButton(wu, hu, colour, { iconName, word, iconScale = 0.62, wordSize } = {}) {
  const w = wu * PX, h = hu * PX;
  const { defs, body, face } = raisedBody(w, h, colour, 'rounded');
  let content = '';
  let extraDefs = '';
  if (iconName) {
    const s = face.h * iconScale;
    content = icon(iconName, face.x + (face.w - s) / 2, face.y + (face.h - s) / 2, s, { outline: 8 });
  }
  if (word) {
    const size = wordSize ?? face.h * 0.62;
    const t = stickerText(word, { size, cx: w / 2, baseline: face.y + face.h / 2 + size * capHeight.display / 2,
      fill: lettering.cream, maxWidth: face.w * 0.8, gradientId: uid('w'), outline: 0.09, ring: 0.0 });
    extraDefs = t.defs;
    content = t.body;
  }
  return svgDocument(w, h, body + content, defs + extraDefs);
}

// A two-state switch: on is green with the icon, off is grey with a red slash.
export function switchButton(size, iconName, on) {
  const w = size * PX, h = size * PX;
  const { defs, body, face } = raisedBody(w, h, on ? 'green' : 'grey', 'rounded', size * 0.5);
  const s = face.h * 0.64;
  const ix = face.x + (face.w - s) / 2, iy = face.y + (face.h - s) / 2;
  const mark = on ? '' : slash(ix - s * 0.06, iy - s * 0.06, s * 1.12);
  return svgDocument(w, h, body + icon(iconName, ix, iy, s, { colour: on ? '#ffffff' : '#eeeef2', outline: 8 }) + mark, defs);
}

// A dark rounded plate for white numbers, with a light rim. `label` is drawn
// in gold on the left, ending at `labelRight` units from the plate's left.
export function darkPlate(wu, hu, { label, labelRight, studs = false } = {}) {
  const w = wu * PX, h = hu * PX;
  const g = uid('plate');
  const defs = linear(g, [[0, plate.top], [1, plate.bottom]]);
  const o = 4, r = (h - 2 * o) / 2;
  let body =
    roundRect(o, o, w - 2 * o, h - 2 * o, r, `fill="url(#${g})" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(o + 3, o + 3, w - 2 * o - 6, h - 2 * o - 6, r - 3, `fill="none" stroke="${plate.rim}" stroke-width="3"`) +
    roundRect(o + 10, o + 8, w - 2 * o - 20, (h - 2 * o) * 0.3, (h - 2 * o) * 0.15, 'fill="#ffffff" opacity="0.12"');
  if (studs) {
    for (const cx of [o + r * 0.8, w - o - r * 0.8]) {
      body += `<circle cx="${fmt(cx)}" cy="${h / 2}" r="${fmt(h * 0.1)}" fill="${plate.rim}" stroke="${ink}" stroke-width="3"/>`;
    }
  }
  let extra = '';
  if (label) {
    const right = labelRight * PX;
    const left = o + r * 0.7;
    const size = fitSize(label, h * 0.58, right - left);
    const t = textPath(label, size, 0, 0);
    const x = right - t.width;
    const base = h / 2 + size * capHeight.display / 2;
    const placed = textPath(label, size, x, base);
    const lg = uid('label');
    extra = `<defs>${linear(lg, [[0, '#fff3a0'], [1, '#ffc233']])}</defs>` +
      `<g fill="${ink}" stroke="${ink}" stroke-width="${fmt(size * 0.16)}" stroke-linejoin="round">${placed.solid}</g>` +
      `<g fill="url(#${lg})">${placed.svg}</g>`;
  }
  return svgDocument(w, h, body + extra, defs);
}

// A cream panel with a thick tan frame; `band` (units) adds a coloured title
// band across the top.
export function panel(wu, hu, { band = 0, bandColour = 'orange' } = {}) {
  const w = wu * PX, h = hu * PX;
  const fill = uid('panel'), bandFill = uid('band');
  const c = colours[bandColour];
  const defs = linear(fill, [[0, cream.light], [1, cream.face]]) + linear(bandFill, [[0, c.top], [1, c.bottom]]);
  const o = 6, r = 56, frame = 14;
  const inner = { x: o + frame, y: o + frame, w: w - 2 * (o + frame), h: h - 2 * (o + frame) - 8 };
  let body =
    roundRect(o, o + 8, w - 2 * o, h - 2 * o - 8, r, `fill="${cream.lip}" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(o, o, w - 2 * o, h - 2 * o - 8, r, `fill="${cream.border}" stroke="${ink}" stroke-width="${o * 2}"`) +
    roundRect(inner.x, inner.y, inner.w, inner.h, r - frame, `fill="url(#${fill})" stroke="${cream.lip}" stroke-width="3"`);
  if (band > 0) {
    const bh = band * PX - (o + frame);
    const clip = uid('clip');
    body += `<clipPath id="${clip}">${roundRect(inner.x, inner.y, inner.w, inner.h, r - frame)}</clipPath>` +
      `<g clip-path="url(#${clip})"><rect x="${inner.x}" y="${inner.y}" width="${inner.w}" height="${bh}" fill="url(#${bandFill})"/>` +
      `<rect x="${inner.x}" y="${inner.y + bh - 4}" width="${inner.w}" height="6" fill="${c.lip}"/>` +
      `<rect x="${inner.x}" y="${inner.y + 6}" width="${inner.w}" height="${bh * 0.3}" fill="#ffffff" opacity="0.25"/>` +
      // A paw at each end of the band, clear of the centred title.
      [inner.x + 40, inner.x + inner.w - 40 - bh * 0.6].map((x) =>
        `<g transform="translate(${fmt(x)} ${fmt(inner.y + bh * 0.2)}) scale(${fmt(bh * 0.006)})" opacity="0.45">${paw('#ffffff')}</g>`).join('') +
      '</g>';
  } else {
    body += roundRect(inner.x + 14, inner.y + 14, inner.w - 28, inner.h - 28, r - frame - 10,
      `fill="none" stroke="${cream.border}" stroke-width="4" stroke-dasharray="14 10"`);
    // Faint paw prints in the corners, where no dialog puts its content.
    const s = 56;
    for (const [x, y, turn] of [[inner.x + 34, inner.y + 30, -20], [inner.x + inner.w - 34 - s, inner.y + 30, 20]]) {
      body += `<g transform="translate(${fmt(x)} ${fmt(y)}) rotate(${turn} ${s / 2} ${s / 2}) scale(${fmt(s / 100)})" opacity="0.18">${paw(cream.lip)}</g>`;
    }
  }
  return svgDocument(w, h, body, defs);
}

// Sticker lettering filling a picture of wu x hu units.
export function wordArt(wu, hu, text, fill, { sizeFraction = 0.74, font = 'display', outline, ring } = {}) {
  const w = wu * PX, h = hu * PX;
  const size = h * sizeFraction;
  const t = stickerText(text, { size, cx: w / 2, baseline: h / 2 + size * capHeight[font] / 2, fill,
    maxWidth: w * 0.86, gradientId: uid('art'), font, outline, ring });
  return svgDocument(w, h, t.body, t.defs);
}

// Lines of plain ink lettering, centred, for dialog texts and captions.
export function inkText(wu, hu, lines, { sizeFraction = 0.7, colour = ink, font = 'display' } = {}) {
  const w = wu * PX, h = hu * PX;
  const lineHeight = h / lines.length;
  let size = lineHeight * sizeFraction;
  for (const line of lines) size = Math.min(size, fitSize(line, size, w * 0.94, font));
  let body = '';
  lines.forEach((line, i) => {
    const t = textPath(line, size, 0, 0, font);
    const base = lineHeight * i + lineHeight / 2 + size * capHeight[font] / 2;
    const placed = textPath(line, size, (w - t.width) / 2, base, font);
    body += `<g fill="#ffffff" stroke="#ffffff" stroke-width="${fmt(size * 0.12)}" stroke-linejoin="round" opacity="0.8">${placed.solid}</g>` +
      `<g fill="${colour}">${placed.svg}</g>`;
  });
  return svgDocument(w, h, body);
}

// The translucent black panel the engine stretches as a nine-slice; its
// corners stay inside the outer thirds.
export function blackArea(su) {
  const s = su * PX;
  return svgDocument(s, s, roundRect(0, 0, s, s, s * 0.3, 'fill="#000000" fill-opacity="0.7"'));
}

