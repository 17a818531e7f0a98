// Writes the application icon's SVG sources: one per raster size and the
// scalable one, and the sheet that shows it at 16, 48 and 256 px.
//
//   node build-icon.mjs OUT_DIR
//
// OUT_DIR/icon/mirrapel-N.svg for each size N, OUT_DIR/icon/mirrapel.svg,
// and OUT_DIR/icon/sheet.svg, which links the rendered PNGs by name.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { appIcon, ICON_SIZES } from './icon.mjs';

const [outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node build-icon.mjs OUT_DIR');
  process.exit(2);
}
const dir = join(outDir, 'icon');
mkdirSync(dir, { recursive: true });
for (const size of ICON_SIZES) writeFileSync(join(dir, `mirrapel-${size}.svg`), appIcon(size));
writeFileSync(join(dir, 'mirrapel.svg'), appIcon(0));

// The sheet: each size at one pixel per pixel on a light and a dark panel
// (desktops have both), and the 16 px one magnified eight times.
const shown = [16, 48, 256];
const pad = 24, panelH = 256 + 2 * pad, magnified = 16 * 8;
const panelW = shown.reduce((w, s) => w + s + pad, pad) + magnified + pad;
let body = '';
['#f4f4f2', '#2b2b2e'].forEach((bg, row) => {
  const y0 = row * panelH;
  body += `<rect x="0" y="${y0}" width="${panelW}" height="${panelH}" fill="${bg}"/>`;
  let x = pad;
  for (const s of shown) {
    body += `<image x="${x}" y="${y0 + (panelH - s) / 2}" width="${s}" height="${s}" xlink:href="mirrapel-${s}.png"/>`;
    x += s + pad;
  }
  body += `<image x="${x}" y="${y0 + (panelH - magnified) / 2}" width="${magnified}" height="${magnified}" ` +
    `xlink:href="mirrapel-16-x8.png"/>`;
});
writeFileSync(join(dir, 'sheet.svg'),
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${panelW}" ` +
  `height="${2 * panelH}" viewBox="0 0 ${panelW} ${2 * panelH}">${body}</svg>\n`);
console.log(`icon: ${ICON_SIZES.length} sizes and the scalable one`);
