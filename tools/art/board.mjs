// The board: tile faces with their animals, the face-down back, the selection
// marker and the bar of the link path.
import { animal } from './noto.mjs';
import { cream, colours, ink } from './palette.mjs';
import { linear, outlineFilter, roundRect, svgDocument, uid } from './svg.mjs';

const TILE = 152;  // 76 units
// The tile body leaves a 2 px gutter so that neighbours read as separate tiles.
const X0 = 3, X1 = 149, TOP = 3, FACE_BOTTOM = 139, LIP_BOTTOM = 150, R = 20;

function tileBody(face, lip, border, faceTopColour, faceBottomColour) {
  const g = uid('face');
  const defs = linear(g, [[0, faceTopColour], [1, faceBottomColour]]);
  const body =
    roundRect(X0, TOP + 6, X1 - X0, LIP_BOTTOM - TOP - 6, R, `fill="${lip}" stroke="${border}" stroke-width="2"`) +
    roundRect(X0, TOP, X1 - X0, FACE_BOTTOM - TOP, R, `fill="url(#${g})" stroke="${border}" stroke-width="3"`) +
    // A thin light line under the top edge gives the face its bevel.
    roundRect(X0 + 6, TOP + 4, X1 - X0 - 12, 10, 5, `fill="#ffffff" opacity="${face === 'back' ? 0.22 : 0.55}"`);
  return { defs, body };
}

// A tile face with the Noto icon `name`; `strong` gives pale animals a
// wider outline so they stand off the cream. Every outline is dark enough to
// carry the animal's shape to players who tell colours apart poorly: pale
// animals would otherwise fade into the face in grey.
export function tile(name, strong) {
  const { defs, body } = tileBody('face', cream.lip, cream.border, cream.light, cream.shade);
  const f = uid('outline');
  const filter = strong ? outlineFilter(f, 3, '#6b4a2e', 0.9) : outlineFilter(f, 2.5, '#6b4a2e', 0.85);
  const size = 112;
  const art = animal(name, (TILE - size) / 2, (TOP + FACE_BOTTOM) / 2 - size / 2, size, { filter: f });
  return svgDocument(TILE, TILE, body + art, defs + filter);
}

// A paw print in a 100 x 100 box.
export function paw(fill) {
  return `<g fill="${fill}">` +
    '<ellipse cx="50" cy="66" rx="24" ry="20"/>' +
    '<ellipse cx="22" cy="40" rx="10" ry="13" transform="rotate(-20 22 40)"/>' +
    '<ellipse cx="40" cy="24" rx="10" ry="13" transform="rotate(-6 40 24)"/>' +
    '<ellipse cx="60" cy="24" rx="10" ry="13" transform="rotate(6 60 24)"/>' +
    '<ellipse cx="78" cy="40" rx="10" ry="13" transform="rotate(20 78 40)"/>' +
    '</g>';
}

// The face-down tile: green with a stitched inner line and a paw.
export function tileBack() {
  const c = colours.tileBack;
  const { defs, body } = tileBody('back', c.lip, '#3d7d39', c.top, c.bottom);
  const stitch = roundRect(X0 + 12, TOP + 12, X1 - X0 - 24, FACE_BOTTOM - TOP - 24, 12,
    'fill="none" stroke="#ffffff" stroke-opacity="0.7" stroke-width="3" stroke-dasharray="9 6"');
  const p = `<g transform="translate(40 35) scale(0.72)">${paw('#ffffff')}</g>`;
  return svgDocument(TILE, TILE, body + stitch + p, defs);
}

// The selection marker: a glowing golden frame a little larger than a tile.
export function border() {
  const W = 172;
  const glow = uid('glow');
  const defs = `<filter id="${glow}" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="4"/></filter>`;
  const frame = (attrs) => roundRect(12, 12, W - 24, W - 24, 26, `fill="none" ${attrs}`);
  const body =
    `<g filter="url(#${glow})">${frame('stroke="#fff27a" stroke-width="14"')}</g>` +
    frame(`stroke="${ink}" stroke-width="12"`) +
    frame('stroke="#ffd21f" stroke-width="8"') +
    frame('stroke="#fffbd0" stroke-width="3"');
  return svgDocument(W, W, body, defs);
}

// The keyboard's cursor: cool corner brackets around a tile, unlike the
// golden selection marker, so the two read apart when they meet.
export function keyCursor() {
  const W = 172;
  const glow = uid('glow');
  const defs = `<filter id="${glow}" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="3"/></filter>`;
  // Each corner: an L of two strokes, drawn once per look.
  const a = 14, b = W - 14, l = 46;
  const corners = [
    `M${a} ${a + l} L${a} ${a} L${a + l} ${a}`,
    `M${b - l} ${a} L${b} ${a} L${b} ${a + l}`,
    `M${b} ${b - l} L${b} ${b} L${b - l} ${b}`,
    `M${a + l} ${b} L${a} ${b} L${a} ${b - l}`,
  ].join(' ');
  const path = (attrs) => `<path d="${corners}" fill="none" stroke-linecap="round" stroke-linejoin="round" ${attrs}/>`;
  const body =
    `<g filter="url(#${glow})">${path('stroke="#9be7ff" stroke-width="14"')}</g>` +
    path(`stroke="${ink}" stroke-width="13"`) +
    path('stroke="#2fb4f0" stroke-width="8"') +
    path('stroke="#ffffff" stroke-width="3"') +
    roundRect(22, 22, W - 44, W - 44, 22, 'fill="none" stroke="#ffffff" stroke-opacity="0.8" stroke-width="3" stroke-dasharray="10 8"');
  return svgDocument(W, W, body, defs);
}

// One slice of the link path's bar, seen across: glow, warm edge, hot core.
// The picture is the same at every height so it stretches cleanly.
export function connector() {
  const w = 12, h = 24;
  const g = uid('bar');
  const defs = linear(g, [[0, '#ff7a00', 0.35], [0.18, '#ff9d00', 0.95], [0.34, '#ffd21f'], [0.5, '#fffde8'],
    [0.66, '#ffd21f'], [0.82, '#ff9d00', 0.95], [1, '#ff7a00', 0.35]], 0, 0, 1, 0);
  return svgDocument(w, h, `<rect x="0" y="0" width="${w}" height="${h}" fill="url(#${g})"/>`, defs);
}
