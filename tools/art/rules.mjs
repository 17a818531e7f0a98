// The small pictures of the rules page in the key help (F1, then the right
// arrow): each a corner of a board drawn with the game's own tiles, link bar
// and buttons, 150 x 90 units. Letters in a picture's rows are tiles (the
// same letter, the same animal), "." an empty cell.
import { tile } from './board.mjs';
import { icon } from './icons.mjs';
import { colours, ink, lettering } from './palette.mjs';
import { fmt, roundRect, svgDocument, uid } from './svg.mjs';
import { stickerText } from './text.mjs';
import { roundButton } from './ui.mjs';

const W = 300, H = 180;  // pixels: 150 x 90 units
const CELL = 40;

// The animals the pictures use, by letter (names as in animals.txt).
const ANIMALS = { F: 'fox', T: 'tiger-face', C: 'crab', O: 'octopus', P: 'pig-face', R: 'rabbit-face', B: 'bear',
  M: 'monkey-face', K: 'koala', L: 'lion', Z: 'frog', D: 'dog-face' };

// An SVG document placed as an element at (x, y), `size` pixels square.
function place(document, x, y, size) {
  return document.replace('<svg ', `<svg x="${fmt(x)}" y="${fmt(y)}" `)
    .replace(/width="\d+" height="\d+"/, `width="${fmt(size)}" height="${fmt(size)}"`);
}

// Pale animals get the board's wider outline, as in animals.txt.
const STRONG = new Set(['rabbit-face', 'dog-face']);

const tiles = new Map();
function miniTile(letter, x, y) {
  if (!tiles.has(letter)) tiles.set(letter, tile(ANIMALS[letter], STRONG.has(ANIMALS[letter])));
  return place(tiles.get(letter), x, y, CELL);
}

// A board corner: rows top first, its top left cell at (x0, y0). `grey`
// lists the cells ("c,r") that show grey, as a hint blinks them.
function board(rows, x0, y0, { grey = [] } = {}) {
  let body = '';
  rows.forEach((row, r) => {
    [...row].forEach((ch, c) => {
      if (ch === '.') return;
      body += miniTile(ch, x0 + c * CELL, y0 + r * CELL);
      if (grey.includes(`${c},${r}`)) {
        body += roundRect(x0 + c * CELL + 1, y0 + r * CELL + 1, CELL - 2, CELL - 3, 6, 'fill="#5a5a5a" opacity="0.45"');
      }
    });
  });
  return body;
}

// The link bar through cell centres [[c, r], ...] of a board at (x0, y0):
// the game's warm glow around a hot core.
function link(points, x0, y0) {
  const d = points.map(([c, r], i) => `${i ? 'L' : 'M'}${fmt(x0 + (c + 0.5) * CELL)} ${fmt(y0 + (r + 0.5) * CELL)}`).join(' ');
  const stroke = (colour, width, opacity = 1) =>
    `<path d="${d}" fill="none" stroke="${colour}" stroke-width="${width}" stroke-opacity="${opacity}" stroke-linecap="round" stroke-linejoin="round"/>`;
  return stroke('#ff7a00', 13, 0.45) + stroke('#ffb000', 8) + stroke('#fffde8', 3);
}

// A bold arrow from (x1, y1) to (x2, y2).
function arrow(x1, y1, x2, y2, colour = colours.blue.bottom) {
  const a = Math.atan2(y2 - y1, x2 - x1), h = 14;
  const p = (ang) => `${fmt(x2 - h * Math.cos(a + ang))} ${fmt(y2 - h * Math.sin(a + ang))}`;
  const line = `M${fmt(x1)} ${fmt(y1)} L${fmt(x2 - 6 * Math.cos(a))} ${fmt(y2 - 6 * Math.sin(a))}`;
  const head = `M${p(0.6)} L${fmt(x2)} ${fmt(y2)} L${p(-0.6)} Z`;
  return `<path d="${line}" fill="none" stroke="${ink}" stroke-width="9" stroke-linecap="round"/>` +
    `<path d="${head}" fill="${ink}" stroke="${ink}" stroke-width="5" stroke-linejoin="round"/>` +
    `<path d="${line}" fill="none" stroke="${colour}" stroke-width="4" stroke-linecap="round"/>` +
    `<path d="${head}" fill="${colour}"/>`;
}

// The card every picture sits on, so it reads on the help's dark panel.
function card(body, defs = '') {
  const back = roundRect(2, 2, W - 4, H - 4, 18, `fill="#dff3fb" stroke="${ink}" stroke-width="3"`);
  return svgDocument(W, H, back + body, defs);
}

function sticker(text, cx, baseline, size, fill, maxWidth) {
  return stickerText(text, { size, cx, baseline, fill, maxWidth, gradientId: uid('rules') });
}

// Two equal tiles joined by a line with two turns around the others.
export function ruleLink() {
  const x0 = 30, y0 = 10;
  const rows = ['FTCO..', '.PRB..', '.MKLF.', '......'];
  return card(board(rows, x0, y0) + link([[0, 0], [0, 3], [4, 3], [4, 2]], x0, y0));
}

// The line may run outside the board, through the ring around it.
export function ruleRing() {
  const x0 = 30, y0 = 50;
  const rows = ['FTCOPF', 'RBMKLZ', '.DT.C.'];
  const edge = roundRect(x0 - 4, y0 - 4, 6 * CELL + 8, 3 * CELL + 8, 8,
    `fill="none" stroke="${ink}" stroke-width="3" stroke-dasharray="8 6" opacity="0.7"`);
  return card(edge + board(rows, x0, y0) + link([[0, 0], [0, -1], [5, -1], [5, 0]], x0, y0));
}

// After a match the tiles slide into the gap, in the level's direction.
export function ruleSlide() {
  const x0 = 30, y0 = 30;
  const rows = ['FT..CO', 'PRBMKL', 'Z..DTC'];
  const gaps = [[2, 0], [3, 0], [1, 2], [2, 2]].map(([c, r]) =>
    roundRect(x0 + c * CELL + 3, y0 + r * CELL + 3, CELL - 6, CELL - 6, 6,
      `fill="none" stroke="${ink}" stroke-width="2" stroke-dasharray="5 4" opacity="0.5"`)).join('');
  const y1 = y0 + 0.5 * CELL, y3 = y0 + 2.5 * CELL;
  return card(gaps + board(rows, x0, y0) +
    arrow(x0 + 4.6 * CELL, y1, x0 + 2.6 * CELL, y1) + arrow(x0 + 3.6 * CELL, y3, x0 + 1.6 * CELL, y3));
}

// Matches in quick succession: a combo and its bonus.
export function ruleCombo() {
  const x0 = 24, y0 = 50;
  const rows = ['F.F', 'C.C'];
  const word = sticker('Combo!', 218, 84, 52, lettering.sun, 140);
  const bonus = sticker('+ bonus', 218, 138, 34, lettering.leaf, 140);
  return card(board(rows, x0, y0) + link([[0, 0], [2, 0]], x0, y0) + link([[0, 1], [2, 1]], x0, y0) +
    word.body + bonus.body, word.defs + bonus.defs);
}

// No pair can be linked: the board is shuffled anew.
export function ruleNotMove() {
  const x0 = 18, y0 = 30;
  const rows = ['FTCO', 'COFT', 'TFOC'];
  const top = sticker('NOT', 236, 112, 40, lettering.fire, 110);
  const bottom = sticker('MOVE', 236, 156, 40, lettering.fire, 110);
  const shuffle = icon('replay', 212, 18, 48, { colour: colours.orange.bottom, outline: 6 });
  return card(board(rows, x0, y0) + shuffle + top.body + bottom.body, top.defs + bottom.defs);
}

// A hint shows a pair that links, and costs one of the hints left.
export function ruleHint() {
  const x0 = 18, y0 = 30;
  const rows = ['TCPO', 'F..F', 'KMLZ'];
  const button = place(roundButton(80, 'purple', 'bulb', 0.6), 196, 18, 84);
  const cost = sticker('-1', 238, 158, 44, lettering.fire, 90);
  // The pair blinks grey, as in play.
  return card(board(rows, x0, y0, { grey: ['0,1', '3,1'] }) + button + cost.body, cost.defs);
}

// Name, texture file and maker of each picture, in the page's order.
export const rulePictures = [
  ['rules-link', 'rules-link.png', ruleLink],
  ['rules-ring', 'rules-ring.png', ruleRing],
  ['rules-slide', 'rules-slide.png', ruleSlide],
  ['rules-combo', 'rules-combo.png', ruleCombo],
  ['rules-notmove', 'rules-notmove.png', ruleNotMove],
  ['rules-hint', 'rules-hint.png', ruleHint],
];
