// Button icons, drawn in a 100 x 100 box as white shapes with an ink outline.
// Each icon is a list of parts: a filled path, or a line of some width.
import { ink } from './palette.mjs';
import { fmt } from './svg.mjs';

const rad = (deg) => (deg * Math.PI) / 180;

function starPath(cx, cy, outer, inner, points = 5) {
  const pts = [];
  for (let i = 0; i < points * 2; i += 1) {
    const r = i % 2 === 0 ? outer : inner;
    const a = rad(-90 + (i * 180) / points);
    pts.push(`${fmt(cx + r * Math.cos(a))} ${fmt(cy + r * Math.sin(a))}`);
  }
  return `M${pts.join('L')}Z`;
}

function gearPath(cx, cy, teeth, outer, body, hole) {
  const pts = [];
  const step = 360 / teeth;
  for (let i = 0; i < teeth; i += 1) {
    const a = -90 + i * step;
    // Each tooth: rise at a - 11, top from a - 8 to a + 8, fall at a + 11.
    for (const [da, r] of [[-step / 2 + 2, body], [-11, body], [-8, outer], [8, outer], [11, body]]) {
      pts.push(`${fmt(cx + r * Math.cos(rad(a + da)))} ${fmt(cy + r * Math.sin(rad(a + da)))}`);
    }
  }
  const h = `M${fmt(cx + hole)} ${cy}a${hole} ${hole} 0 1 0 ${-2 * hole} 0a${hole} ${hole} 0 1 0 ${2 * hole} 0Z`;
  return `M${pts.join('L')}Z${h}`;
}

function arcPoint(cx, cy, r, deg) {
  return [cx + r * Math.cos(rad(deg)), cy + r * Math.sin(rad(deg))];
}

function arc(cx, cy, r, from, to) {
  const [x0, y0] = arcPoint(cx, cy, r, from);
  const [x1, y1] = arcPoint(cx, cy, r, to);
  const large = Math.abs(to - from) > 180 ? 1 : 0;
  const sweep = to > from ? 1 : 0;
  return `M${fmt(x0)} ${fmt(y0)}A${r} ${r} 0 ${large} ${sweep} ${fmt(x1)} ${fmt(y1)}`;
}

// The replay arrow: three quarters of a ring with a head at its start.
function replayParts() {
  const cx = 50, cy = 52, r = 28, start = -60, end = 200;
  const [px, py] = arcPoint(cx, cy, r, start);
  const t = [Math.sin(rad(start)), -Math.cos(rad(start))];  // toward smaller angles
  const n = [Math.cos(rad(start)), Math.sin(rad(start))];
  const tip = [px + t[0] * 20, py + t[1] * 20];
  const a = [px + n[0] * 17 - t[0] * 2, py + n[1] * 17 - t[1] * 2];
  const b = [px - n[0] * 17 - t[0] * 2, py - n[1] * 17 - t[1] * 2];
  return [
    { line: arc(cx, cy, r, start + 8, end), width: 13 },
    { fill: `M${fmt(tip[0])} ${fmt(tip[1])}L${fmt(a[0])} ${fmt(a[1])}L${fmt(b[0])} ${fmt(b[1])}Z` },
  ];
}

export const icons = {
  star: [{ fill: starPath(50, 54, 46, 21) }],
  gear: [{ fill: gearPath(50, 50, 8, 46, 35, 13) }],
  trophy: [
    { line: 'M30 26H16C16 44 24 50 34 52M70 26H84C84 44 76 50 66 52', width: 8 },
    { fill: 'M26 14H74V36C74 56 62 64 50 64C38 64 26 56 26 36Z' },
    { fill: 'M44 62H56V76H44Z' },
    { fill: 'M30 76H70V90H30Z' },
  ],
  pause: [{ fill: 'M26 20H43V80H26Z' }, { fill: 'M57 20H74V80H57Z' }],
  bulb: [
    { fill: 'M50 8C68 8 80 21 80 38C80 50 73 57 67 64V70H33V64C27 57 20 50 20 38C20 21 32 8 50 8Z' },
    { fill: 'M35 75H65V84H35Z' },
    { fill: 'M40 87H60C60 93 56 96 50 96C44 96 40 93 40 87Z' },
  ],
  home: [{ fill: 'M50 12L90 48H78V88H58V66H42V88H22V48H10Z' }],
  replay: replayParts(),
  play: [{ fill: 'M32 16L84 50L32 84Z' }],
  next: [{ fill: 'M18 18L58 50L18 82Z' }, { fill: 'M62 18H80V82H62Z' }],
  podium: [
    { fill: 'M10 56H36V90H10Z' },
    { fill: 'M37 38H63V90H37Z' },
    { fill: 'M64 66H90V90H64Z' },
    { fill: starPath(50, 18, 15, 7) },
  ],
  share: [
    { line: 'M72 24L28 50L72 76', width: 9 },
    { fill: 'M84 24a12 12 0 1 0 -24 0a12 12 0 1 0 24 0Z' },
    { fill: 'M40 50a12 12 0 1 0 -24 0a12 12 0 1 0 24 0Z' },
    { fill: 'M84 76a12 12 0 1 0 -24 0a12 12 0 1 0 24 0Z' },
  ],
  door: [
    { fill: 'M14 10H58V90H14Z' },
    { line: 'M46 50H80', width: 12 },
    { fill: 'M76 34L96 50L76 66Z' },
  ],
  speaker: [
    { fill: 'M10 36H30L54 14V86L30 64H10Z' },
    { line: arc(54, 50, 18, -50, 50), width: 9 },
    { line: arc(54, 50, 34, -50, 50), width: 9 },
  ],
  note: [
    { fill: 'M38 24L86 12V26L38 38Z' },
    { line: 'M40 26V74M84 14V64', width: 9 },
    { fill: 'M42 76a14 11 -20 1 0 -28 0a14 11 -20 1 0 28 0Z' },
    { fill: 'M86 66a14 11 -20 1 0 -28 0a14 11 -20 1 0 28 0Z' },
  ],
};

// Draws icon `name` into the box (x, y, size) in `colour` with an ink outline
// of `outline` box units.
export function icon(name, x, y, size, { colour = '#ffffff', outline = 7, shadow = true } = {}) {
  const parts = icons[name];
  if (!parts) throw new Error(`no icon ${name}`);
  const layer = (fill, grow, extra = '') => parts.map((p) => (p.fill
    ? `<path d="${p.fill}" fill="${fill}" fill-rule="evenodd" stroke="${fill}" stroke-width="${grow * 2}" stroke-linejoin="round"${extra}/>`
    : `<path d="${p.line}" fill="none" stroke="${fill}" stroke-width="${p.width + grow * 2}" stroke-linecap="round" stroke-linejoin="round"${extra}/>`)).join('');
  const s = size / 100;
  const drop = shadow ? `<g transform="translate(0 4)" opacity="0.35">${layer(ink, outline)}</g>` : '';
  return `<g transform="translate(${fmt(x)} ${fmt(y)}) scale(${fmt(s)})">${drop}${layer(ink, outline)}${layer(colour, 0.01)}</g>`;
}

// A red slash across the box, for switches that are off.
export function slash(x, y, size) {
  const s = size / 100;
  return `<g transform="translate(${fmt(x)} ${fmt(y)}) scale(${fmt(s)})">` +
    `<path d="M16 16L84 84" stroke="${ink}" stroke-width="24" stroke-linecap="round"/>` +
    '<path d="M16 16L84 84" stroke="#ff4a3d" stroke-width="12" stroke-linecap="round"/></g>';
}
