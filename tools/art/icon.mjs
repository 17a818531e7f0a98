// The application icon: one of the game's tiles with the fox on it, the
// first animal a board deals. Two drawings of the same tile: the full one
// for 48 px and up (and the scalable icon), and a plain one for 16 to 32 px,
// where the lip and bevel would only smear and the animal needs every pixel.
import { animal } from './noto.mjs';
import { cream, ink } from './palette.mjs';
import { linear, outlineFilter, roundRect, svgDocument, uid } from './svg.mjs';

const GRID = 128;
export const ANIMAL = 'fox';

// The game's tile, square, with a margin so it sits among other icons.
function fullTile() {
  const g = uid('face');
  const f = uid('outline');
  const defs = linear(g, [[0, cream.light], [1, cream.shade]]) + outlineFilter(f, 1.5, '#6b4a2e', 0.8);
  const x0 = 8, x1 = 120, top = 6, faceBottom = 112, lipBottom = 122, r = 18;
  const body =
    roundRect(x0, top + 5, x1 - x0, lipBottom - top - 5, r, `fill="${cream.lip}" stroke="${ink}" stroke-width="2.5"`) +
    roundRect(x0, top, x1 - x0, faceBottom - top, r, `fill="url(#${g})" stroke="${ink}" stroke-width="2.5"`) +
    roundRect(x0 + 6, top + 4, x1 - x0 - 12, 8, 4, 'fill="#ffffff" opacity="0.6"');
  const size = 92;
  const art = animal(ANIMAL, (GRID - size) / 2, (top + faceBottom) / 2 - size / 2, size, { filter: f });
  return { defs, body: body + art };
}

// Flat face, a border one pixel wide at 16 px, the animal as large as fits
// and a shade deeper, so that its fur stands off the face at 3:1.
function smallTile() {
  const deeper = uid('deeper');
  const defs = `<filter id="${deeper}"><feComponentTransfer>` +
    '<feFuncR type="linear" slope="0.9"/><feFuncG type="linear" slope="0.74"/><feFuncB type="linear" slope="0.74"/>' +
    '</feComponentTransfer></filter>';
  const body =
    roundRect(4, 4, 120, 120, 22, `fill="${cream.face}" stroke="${ink}" stroke-width="8"`);
  const size = 112;
  const art = animal(ANIMAL, (GRID - size) / 2, (GRID - size) / 2 + 2, size, { filter: deeper });
  return { defs, body: body + art };
}

// The icon at `pixels` square (the drawing is chosen by size); `pixels` 0 is
// the scalable icon.
export function appIcon(pixels) {
  const { defs, body } = pixels > 0 && pixels <= 32 ? smallTile() : fullTile();
  const out = pixels || GRID;
  return svgDocument(out, out, body, defs).replace(`viewBox="0 0 ${out} ${out}"`, `viewBox="0 0 ${GRID} ${GRID}"`);
}

export const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];
