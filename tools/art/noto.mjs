// Animal artwork from the Noto emoji set (Apache-2.0), read from the
// @iconify-json/noto package: each icon is an SVG body on a 128 x 128 grid.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fmt, uid } from './svg.mjs';

const require = createRequire(import.meta.url);
const set = JSON.parse(readFileSync(require.resolve('@iconify-json/noto/icons.json'), 'utf8'));
const chars = JSON.parse(readFileSync(require.resolve('@iconify-json/noto/chars.json'), 'utf8'));

// Reads tools/animals.txt: [{codepoint, name, outline}] in kind order.
export function readAnimalList(path) {
  return readFileSync(path, 'utf8').split('\n')
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => {
      const [codepoint, name, outline] = line.split(/\s+/);
      return { codepoint, name, outline };
    });
}

// Checks that the list's code point and name agree with the icon set.
export function checkAnimal({ codepoint, name }) {
  const cp = codepoint.toLowerCase();
  const listed = chars[cp] ?? chars[`${cp}-fe0f`] ?? chars[cp.replace(/(-200d-[0-9a-f]+)$/, '$1-fe0f')];
  if (listed !== name) throw new Error(`animal ${codepoint}: the icon set names it ${listed}, the list ${name}`);
}

function body(name) {
  const icon = set.icons[name];
  if (!icon) throw new Error(`no Noto icon named ${name}`);
  // Ids inside a body must stay unique when several icons share one picture.
  const prefix = uid('n');
  return icon.body
    .replace(/id="([^"]+)"/g, `id="${prefix}$1"`)
    .replace(/url\(#([^)]+)\)/g, `url(#${prefix}$1)`)
    .replace(/href="#([^"]+)"/g, `href="#${prefix}$1"`);
}

// The icon `name` drawn in the square (x, y, size); `flip` mirrors it. The
// icon is clipped to its 128 x 128 grid: some bodies carry shapes far outside
// it (the gorilla has a second, shifted copy of itself below), which would
// otherwise show up on whatever lies beneath the square.
export function animal(name, x, y, size, { flip = false, filter = '' } = {}) {
  const s = size / 128;
  const t = flip ? `translate(${fmt(x + size)} ${fmt(y)}) scale(${fmt(-s)} ${fmt(s)})` : `translate(${fmt(x)} ${fmt(y)}) scale(${fmt(s)})`;
  const f = filter ? ` filter="url(#${filter})"` : '';
  const clip = uid('grid');
  return `<g${f}><g transform="${t}"><clipPath id="${clip}"><rect width="128" height="128"/></clipPath>` +
    `<g clip-path="url(#${clip})">${body(name)}</g></g></g>`;
}
