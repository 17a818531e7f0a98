// The two full pictures: the meadow background and the start-up splash.
import { animal } from './noto.mjs';
import { colours, ink } from './palette.mjs';
import { fmt, linear, outlineFilter, radial, svgDocument, uid } from './svg.mjs';
import { logoWord, random } from './menu.mjs';

// A hill line across the picture through the given heights, closed at the bottom.
function hill(w, h, points) {
  let d = `M0 ${h}L0 ${points[0]}`;
  const step = w / (points.length - 1);
  for (let i = 1; i < points.length; i += 1) {
    const x0 = step * (i - 1), x1 = step * i;
    d += `C${fmt(x0 + step / 2)} ${points[i - 1]} ${fmt(x1 - step / 2)} ${points[i]} ${fmt(x1)} ${points[i]}`;
  }
  return `${d}L${w} ${h}Z`;
}

// Sky and meadow for 1280 x 768 units. The menu shows it bright; the play
// screen lays black at alpha 157 over it, so it is kept light and calm.
export function background() {
  const w = 2560, h = 1536;
  const sky = uid('sky'), sun = uid('sun'), far = uid('far'), mid = uid('mid'), near = uid('near'), haze = uid('haze');
  const defs =
    linear(sky, [[0, '#4fc3ff'], [0.55, '#a6e4ff'], [0.75, '#e3f7ff']]) +
    radial(sun, [[0, '#fffbe0'], [0.35, '#fff2a0'], [0.6, '#ffe680', 0.5], [1, '#ffe680', 0]]) +
    linear(far, [[0, '#a9dca0'], [1, '#86c97d']]) +
    linear(mid, [[0, '#8cd66a'], [1, '#5db546']]) +
    linear(near, [[0, '#74cc4c'], [1, '#3f9f34']]) +
    linear(haze, [[0, '#ffffff', 0.0], [1, '#ffffff', 0.35]]);
  const rnd = random(2024);
  let body = `<rect width="${w}" height="${h}" fill="url(#${sky})"/>`;
  body += `<circle cx="2230" cy="250" r="330" fill="url(#${sun})"/>`;
  // Long soft rays around the sun.
  for (let i = 0; i < 12; i += 1) {
    const a = (i * 30 * Math.PI) / 180;
    const x1 = 2230 + Math.cos(a) * 190, y1 = 250 + Math.sin(a) * 190;
    const x2 = 2230 + Math.cos(a) * 300, y2 = 250 + Math.sin(a) * 300;
    body += `<line x1="${fmt(x1)}" y1="${fmt(y1)}" x2="${fmt(x2)}" y2="${fmt(y2)}" stroke="#fff6b0" stroke-width="22" stroke-linecap="round" opacity="0.55"/>`;
  }
  body += `<circle cx="2230" cy="250" r="150" fill="#fff38a" stroke="#ffd23f" stroke-width="10"/>`;
  // Faint distant clouds painted into the sky; the moving ones are sprites.
  for (const [cx, cy, s] of [[420, 260, 1.0], [1250, 170, 0.8], [1700, 420, 0.6], [700, 520, 0.55]]) {
    body += `<g opacity="0.55" fill="#ffffff" transform="translate(${cx} ${cy}) scale(${s})">` +
      '<ellipse cx="0" cy="0" rx="170" ry="60"/><circle cx="-70" cy="-30" r="70"/><circle cx="40" cy="-50" r="90"/><circle cx="120" cy="-10" r="60"/></g>';
  }
  body += `<path d="${hill(w, h, [980, 900, 960, 870, 930, 890, 960])}" fill="url(#${far})"/>`;
  body += `<path d="${hill(w, h, [1080, 1010, 1060, 990, 1040, 1000])}" fill="url(#${mid})"/>`;
  // A few round trees on the middle hills.
  for (const [x, y, s] of [[330, 1010, 1.0], [420, 1030, 0.75], [2470, 1010, 1.1], [2550, 1035, 0.7]]) {
    body += `<g transform="translate(${x} ${y}) scale(${s})"><rect x="-12" y="-20" width="24" height="70" rx="8" fill="#8a5a34"/>` +
      `<circle cx="0" cy="-70" r="70" fill="#4fae3f"/><circle cx="-30" cy="-95" r="40" fill="#66c24f"/><circle cx="25" cy="-110" r="30" fill="#7fd263"/></g>`;
  }
  body += `<path d="${hill(w, h, [1200, 1150, 1190, 1140, 1180])}" fill="url(#${near})"/>`;
  body += `<rect y="850" width="${w}" height="300" fill="url(#${haze})" opacity="0.6"/>`;
  // Flowers and grass tufts scattered over the meadow, denser near the front.
  const petals = ['#ffffff', '#ffe14d', '#ff9cc4', '#ffb3a0', '#c9a7ff'];
  for (let i = 0; i < 260; i += 1) {
    const y = 1170 + Math.pow(rnd(), 0.7) * (h - 1170);
    const x = rnd() * w;
    const depth = (y - 1150) / (h - 1150);
    if (rnd() < 0.4) {
      const s = 8 + depth * 18;
      body += `<path d="M${fmt(x - s)} ${fmt(y)}Q${fmt(x - s * 0.4)} ${fmt(y - s * 1.6)} ${fmt(x)} ${fmt(y - s * 2)}Q${fmt(x + s * 0.1)} ${fmt(y - s)} ${fmt(x + s * 0.4)} ${fmt(y)}Z" fill="#3c9631" opacity="0.7"/>`;
      continue;
    }
    const r = 4 + depth * 10;
    const c = petals[Math.floor(rnd() * petals.length)];
    for (let k = 0; k < 5; k += 1) {
      const a = (k * 72 * Math.PI) / 180;
      body += `<circle cx="${fmt(x + Math.cos(a) * r)}" cy="${fmt(y + Math.sin(a) * r)}" r="${fmt(r * 0.72)}" fill="${c}"/>`;
    }
    body += `<circle cx="${fmt(x)}" cy="${fmt(y)}" r="${fmt(r * 0.55)}" fill="#ffb020"/>`;
  }
  return svgDocument(w, h, body, defs);
}

// The start-up picture, shown centred on white: the logo word over a row of
// three friends. 600 x 400 units.
export function splash() {
  const w = 1200, h = 800;
  const out = uid('o');
  let defs = outlineFilter(out, 5, ink, 1);
  const word = logoWord('Mirrapel', 250, w / 2, 360);
  defs += word.defs;
  let body = `<rect width="${w}" height="${h}" fill="#ffffff"/>`;
  body += word.body;
  const friends = ['fox', 'panda', 'frog', 'baby-chick', 'rabbit-face'];
  friends.forEach((name, i) => {
    body += animal(name, 130 + i * 195, 460, 170, { filter: out });
  });
  const g = uid('grass');
  defs += linear(g, [[0, colours.green.top], [1, colours.green.bottom]]);
  body += `<rect x="110" y="640" width="980" height="26" rx="13" fill="url(#${g})" stroke="${ink}" stroke-width="6"/>`;
  return svgDocument(w, h, body, defs);
}
