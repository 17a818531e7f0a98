// Draws the screens of the game from the finished assets (atlases with their
// property lists, the bitmap fonts, the TrueType font, the textures) at the
// positions the game uses, so that sizes and overlaps can be judged by eye.
//
//   node preview.mjs ASSETS_DIR OUT_DIR      writes OUT_DIR/NAME.svg per screen
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fonts, shape } from './text.mjs';
import { fmt } from './svg.mjs';

const [assets, outDir] = process.argv.slice(2);
const W = 1280, H = 768;
fonts.score = join(assets, 'fonts/font-4.ttf');
let textureSerial = 0;

const dataUri = (path, type) => `data:${type};base64,${readFileSync(path).toString('base64')}`;

// Frames of the three atlases: name -> {atlas, x, y, w, h} in pixels.
const frames = new Map();
const atlasDefs = [];
for (const atlas of ['objs0', 'objs1', 'objs2']) {
  const plist = readFileSync(join(assets, 'drawable/objs', `${atlas}.plist`), 'utf8');
  const re = /<key>([^<]+)\.png<\/key>\s*<dict>\s*<key>frame<\/key>\s*<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}<\/string>/g;
  for (const m of plist.matchAll(re)) {
    frames.set(m[1], { atlas, x: +m[2], y: +m[3], w: +m[4], h: +m[5] });
  }
  const size = /<key>size<\/key>\s*<string>\{(\d+),(\d+)\}<\/string>/.exec(plist);
  atlasDefs.push(`<image id="${atlas}" width="${size[1]}" height="${size[2]}" href="${dataUri(join(assets, 'drawable/objs', `${atlas}.png`), 'image/png')}"/>`);
}
const textures = {
  background: { href: dataUri(join(assets, 'drawable/textures/background.jpg'), 'image/jpeg'), w: 2560, h: 1536 },
  bar: { href: dataUri(join(assets, 'drawable/textures/loading-bar.png'), 'image/png'), w: 896, h: 78 },
  splash: { href: dataUri(join(assets, 'drawable/textures/ic-splash.jpg'), 'image/jpeg'), w: 1200, h: 800 },
};

function readFnt(name) {
  const text = readFileSync(join(assets, 'fonts', `${name}.fnt`), 'utf8');
  const num = (line, key) => +new RegExp(`\\b${key}=(-?\\d+)`).exec(line)[1];
  const common = text.split('\n').find((l) => l.startsWith('common '));
  const page = /file="([^"]+)"/.exec(text)[1];
  const chars = new Map(), kern = new Map();
  for (const line of text.split('\n')) {
    if (line.startsWith('char ')) {
      chars.set(num(line, 'id'), ['x', 'y', 'width', 'height', 'xoffset', 'yoffset', 'xadvance'].reduce((o, k) => ({ ...o, [k]: num(line, k) }), {}));
    } else if (line.startsWith('kerning ')) {
      kern.set(`${num(line, 'first')},${num(line, 'second')}`, num(line, 'amount'));
    }
  }
  const id = `page-${name}`;
  atlasDefs.push(`<image id="${id}" width="${num(common, 'scaleW')}" height="${num(common, 'scaleH')}" href="${dataUri(join(assets, 'fonts', page), 'image/png')}"/>`);
  return { id, lineHeight: num(common, 'lineHeight'), chars, kern };
}
const bitmapFonts = { 'font-1': readFnt('font-1'), 'font-3': readFnt('font-3') };

// A piece of a bitmap in scene units; (x, y) is the lower left corner in the
// game's coordinates (y up).
function piece(href, sx, sy, sw, sh, x, y, w, h, extra = '') {
  return `<svg x="${fmt(x)}" y="${fmt(H - y - h)}" width="${fmt(w)}" height="${fmt(h)}" viewBox="${sx} ${sy} ${sw} ${sh}" preserveAspectRatio="none" overflow="hidden"${extra}><use href="#${href}"/></svg>`;
}

export function sprite(name, x, y, { ax = 0.5, ay = 0.5, scale = 1, opacity = 1 } = {}) {
  const f = frames.get(name);
  if (!f) throw new Error(`no frame ${name}`);
  const w = (f.w / 2) * scale, h = (f.h / 2) * scale;
  return `<g opacity="${opacity}">${piece(f.atlas, f.x, f.y, f.w, f.h, x - ax * w, y - ay * h, w, h)}</g>`;
}

function frameSize(name) {
  const f = frames.get(name);
  return { w: f.w / 2, h: f.h / 2 };
}

// A nine-slice sprite: the frame cut in thirds, corners kept, edges stretched.
function nine(name, x, y, w, h, { ax = 0.5, ay = 0.5, opacity = 1, rotate = 0 } = {}) {
  const f = frames.get(name);
  const cx = [0, f.w / 3, (2 * f.w) / 3, f.w], cy = [0, f.h / 3, (2 * f.h) / 3, f.h];
  const left = x - ax * w, bottom = y - ay * h;
  const dx = [0, f.w / 6, w - f.w / 6, w], dy = [0, f.h / 6, h - f.h / 6, h];
  let out = '';
  for (let i = 0; i < 3; i += 1) {
    for (let j = 0; j < 3; j += 1) {
      // Rows of the frame run from the top; the scene's y runs up.
      out += piece(f.atlas, f.x + cx[i], f.y + cy[j], cx[i + 1] - cx[i], cy[j + 1] - cy[j],
        left + dx[i], bottom + h - dy[j + 1], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
    }
  }
  // The engine turns clockwise about the node's anchor point.
  return `<g opacity="${opacity}" transform="rotate(${rotate} ${fmt(x)} ${fmt(H - y)})">${out}</g>`;
}

// A bitmap-font label; its box is the pen width by the line height.
function label(fontName, text, x, y, { ax = 0.5, ay = 0.5, scale = 1 } = {}) {
  const font = bitmapFonts[fontName];
  const codes = [...text].map((c) => c.codePointAt(0)).filter((c) => font.chars.has(c));
  let width = 0;
  codes.forEach((c, i) => {
    width += font.chars.get(c).xadvance + (i > 0 ? font.kern.get(`${codes[i - 1]},${c}`) ?? 0 : 0);
  });
  const s = scale / 2;
  const left = x - ax * width * s, top = y + (1 - ay) * font.lineHeight * s;
  let pen = 0, out = '';
  codes.forEach((c, i) => {
    if (i > 0) pen += font.kern.get(`${codes[i - 1]},${c}`) ?? 0;
    const g = font.chars.get(c);
    if (g.width > 0) {
      out += piece(font.id, g.x, g.y, g.width, g.height, left + (pen + g.xoffset) * s,
        top - (g.yoffset + g.height) * s, g.width * s, g.height * s);
    }
    pen += g.xadvance;
  });
  return out;
}

// A TrueType label in font-4 (white, with the game's black shadow).
function ttf(text, size, x, y, { ax = 0.5, ay = 0.5, shadow = true } = {}) {
  const s = shape(text, size, 'score');
  const h = s.ascent + s.descent;
  const left = x - ax * s.width, baseline = H - (y - ay * h + s.descent);
  const paths = s.glyphs.map((g) => `<path transform="translate(${fmt(left + g.x)} ${fmt(baseline)})" d="${g.d}"/>`).join('');
  return (shadow ? `<g fill="#000000" transform="translate(2 2)">${paths}</g>` : '') + `<g fill="#ffffff">${paths}</g>`;
}

function texture(t, x, y, w, h, cropW = t.w) {
  textureSerial += 1;
  const id = `texture${textureSerial}`;
  atlasDefs.push(`<image id="${id}" width="${t.w}" height="${t.h}" href="${t.href}"/>`);
  return piece(id, 0, 0, cropW, t.h, x, y, (w * cropW) / t.w, h);
}

const shade = (alpha) => `<rect width="${W}" height="${H}" fill="#000000" opacity="${fmt(alpha / 255)}"/>`;

function menu() {
  const bgScale = Math.max(W / 1280, H / 768);
  let s = texture(textures.background, 0, 0, 1280 * bgScale, 768 * bgScale);
  s += sprite('menu-cloud-1', 120, 540, { ax: 0, ay: 0.5 }) + sprite('menu-cloud-2', 760, 420, { ax: 0, ay: 0.5 }) + sprite('menu-cloud-1', 980, 600, { ax: 0, ay: 0.5 });
  s += sprite('logo', 31, 350, { ax: 0, ay: 0, scale: 0.8 });
  s += nine('black-area', W / 2, H - 100, W, 100, { ax: 0.5, ay: 0 });
  s += label('font-1', 'Welcome to Mirrapel ! Wish you enjoy our games. Déjà vu? Ça va ! 0123456789', 320, H - 50, { ax: 0, ay: 0.5 });
  s += sprite('menu-animals', 160, -50, { ax: 0, ay: 0 });
  s += sprite('menu-bee', 660, 690);
  s += sprite('rank-text', 0, 0, { ax: 0, ay: 0 }) + ttf('???', 45, 163, 5, { ax: 0.5, ay: 0, shadow: false });
  s += sprite('bt-play', 830, 370, { ax: 0, ay: 0 });
  s += sprite('bt-highscore', 790, 220, { ax: 1, ay: 0 });
  s += sprite('bt-rate', 920, 220, { ax: 0.5, ay: 0 });
  s += sprite('bt-setting', 1050, 220, { ax: 0, ay: 0 });
  return s;
}

function dialog(frame, build) {
  const { w, h } = frameSize(frame);
  const left = W / 2 - w / 2, bottom = H / 2 - h / 2;
  // Dialog content is laid out in the dialog's own coordinates.
  const at = (name, x, y, o = {}) => sprite(name, left + x, bottom + y, o);
  return shade(157) + sprite(frame, W / 2, H / 2) + build({ at, w, h, left, bottom });
}

function play({ level = 12, score = 1234 } = {}) {
  const bgScale = Math.max(W / 1280, H / 768);
  let s = texture(textures.background, 0, 0, 1280 * bgScale, 768 * bgScale) + shade(157);
  s += sprite('loading-bar-ground', 600, 690, { ax: 0, ay: 0 }) + texture(textures.bar, 600, 690, 448, 39, Math.round(896 * 0.7));
  const boardY = 84;
  for (let c = 0; c < 16; c += 1) {
    for (let r = 0; r < 8; r += 1) {
      if ((c === 7 && r >= 3 && r <= 5) || (r === 5 && c >= 8 && c <= 10)) continue;
      const kind = ((c * 8 + r) * 7) % 48;
      const name = (c === 15 && r < 2) ? 'item' : `item-${kind + 1}`;
      s += sprite(name, 68 + 76 * c, boardY + 76 * r);
    }
  }
  s += sprite('border', 68 + 76 * 3, boardY + 76 * 4);
  // A link path with one turn: bars are 5 wide.
  // A link path with one turn, drawn as the game does: bars 5 wide, centred
  // between two cell centres, rotated to point from one to the other.
  const cell = (c, r) => [68 + 76 * c, boardY + 76 * r];
  for (const [[c0, r0], [c1, r1]] of [[[7, 3], [7, 5]], [[7, 5], [10, 5]]]) {
    const [px, py] = cell(c0, r0), [qx, qy] = cell(c1, r1);
    const length = Math.trunc(Math.hypot(qx - px, qy - py));
    const angle = Math.atan2(qx - px, qy - py) * 57.29578;
    s += nine('ic-connect', (px + qx) / 2, (py + qy) / 2, 5, length, { rotate: angle });
  }
  s += sprite('lb-level', 150, H - 63) + label('font-3', String(level), 135, H - 68, { ax: 0, ay: 0.5, scale: 0.5 });
  s += sprite('lb-point', 430, H - 63) + ttf(String(score), 52, 430, H - 63);
  s += sprite('bt-change', 1110, H - 58) + sprite('bt-pause', 1220, H - 58);
  s += sprite('bt-change-red', 1085, H - 88) + label('font-1', '10', 1085, H - 88 + 1, { scale: 0.8 });
  s += sprite('text-excellent', 830, H - 58);
  return s;
}

function toast(text) {
  return nine('black-area', W / 2, H / 2, W, 200) + ttf(text, 90, W / 2, H / 2);
}

const screens = {
  menu: () => menu(),
  'menu-setting': () => menu() + dialog('dg-setting', ({ at }) =>
    at('lb-sound', 140, 260, { ay: 0 }) + at('bt-sound-o', 95, 140, { ax: 0, ay: 0 }) +
    at('lb-music', 455, 260, { ay: 0 }) + at('bt-music-f', 405, 140, { ax: 0, ay: 0 })),
  'menu-exit': () => menu() + dialog('dg-setting', ({ at, w, h }) => at('lb-exit', w / 2, h / 2) + at('bt-ok', w / 2, 30)),
  'menu-rate': () => menu() + dialog('dg-setting', ({ at, w, h }) =>
    at('lb-rate', w / 2, h / 2 + 20) + at('bt-exit', w / 2, 30) + at('bt-rate', w / 2 - 200, 30) + at('bt-share', w / 2 + 200, 30)),
  play: () => play(),
  'play-toast': () => play() + toast('LEVEL : 12'),
  'play-pause': () => play() + dialog('dg-final', ({ at, w, h, left, bottom }) =>
    at('text-pause', w / 2, h - 40) + at('bt-sound-o', 140, 260, { ax: 0, ay: 0 }) + at('bt-music-f', 455, 260, { ax: 0, ay: 0 }) +
    at('lb-best', w / 2, h / 2 - 80) + ttf('4560', 50, left + w / 2 + 0, bottom + h / 2 - 80, { ax: 0, ay: 0.5 }) +
    at('bt-back', 90, 40) + at('bt-replay', w / 2, 40) + at('bt-conti', w - 110, 40)),
  'play-win': () => play() + dialog('dg-final', ({ at, w, h, left, bottom }) =>
    at('lb-score', w / 2, h / 2 + 50) + ttf('1234', 50, left + w / 2, bottom + h / 2 + 50, { ax: 0, ay: 0.5 }) +
    at('lb-best', w / 2, h / 2 - 50) + ttf('4560', 50, left + w / 2, bottom + h / 2 - 50, { ax: 0, ay: 0.5 }) +
    at('bt-back', 90, 40) + at('bt-submit', w / 2, 40) + at('text-win', w / 2, h - 40) + at('bt-next', w - 110, 40)),
  'play-lose': () => play() + dialog('dg-final', ({ at, w, h, left, bottom }) =>
    at('lb-score', w / 2, h / 2 + 50) + ttf('980', 50, left + w / 2, bottom + h / 2 + 50, { ax: 0, ay: 0.5 }) +
    at('lb-best', w / 2, h / 2 - 50) + ttf('4560', 50, left + w / 2, bottom + h / 2 - 50, { ax: 0, ay: 0.5 }) +
    at('bt-back', 90, 40) + at('bt-submit', w / 2, 40) + at('text-lose', w / 2, h - 40) + at('bt-replay', w - 110, 40)),
  splash: () => `<rect width="${W}" height="${H}" fill="#ffffff"/>` + texture(textures.splash, W / 2 - 300, H / 2 - 200, 600, 400),
  ranks: () => menu() + sprite('rank-1', 0, 0, { ax: 0, ay: 0 }) + sprite('rank-2', 250, 0, { ax: 0, ay: 0 }) +
    sprite('rank-3', 500, 0, { ax: 0, ay: 0 }) + sprite('rank-text', 750, 0, { ax: 0, ay: 0 }) + ttf('17', 45, 913, 5, { ax: 0.5, ay: 0, shadow: false }),
};

mkdirSync(outDir, { recursive: true });
for (const [name, build] of Object.entries(screens)) {
  atlasDefs.length = Math.min(atlasDefs.length, 5);
  const body = build();
  writeFileSync(join(outDir, `${name}.svg`),
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">` +
    `<defs>${atlasDefs.join('')}</defs>${body}</svg>\n`);
}
console.log(`${Object.keys(screens).length} preview screens`);
