// Writes the SVG source of every atlas frame and texture, and the lists the
// rest of the pipeline reads.
//
//   node build-art.mjs ANIMAL_LIST OUT_DIR
//
// OUT_DIR/svg/NAME.svg for each picture, OUT_DIR/frames.tsv with one line per
// atlas frame ("NAME ATLAS"), OUT_DIR/textures.tsv with one line per texture
// ("NAME FILE" relative to assets/drawable/textures).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { border, connector, keyCursor, tile, tileBack } from './board.mjs';
import { checkAnimal, readAnimalList } from './noto.mjs';
import { lettering } from './palette.mjs';
import { comboWords, hintBadge, timerFill, timerGround } from './play.mjs';
import { bee, cloud, logo, menuAnimals, playButton, rankBadge } from './menu.mjs';
import { rulePictures } from './rules.mjs';
import { background, splash } from './textures.mjs';
import { focusFrame, padBack, padButton, padDirections, padStart, padStick } from './pad.mjs';
import { blackArea, darkPlate, inkText, panel, PX, rectButton, roundButton, switchButton, wordArt } from './ui.mjs';
import { takeSmallestLettering } from './text.mjs';

const [animalList, outDir] = process.argv.slice(2);
if (!animalList || !outDir) {
  console.error('usage: node build-art.mjs ANIMAL_LIST OUT_DIR');
  process.exit(2);
}

const animals = readAnimalList(animalList);
if (animals.length !== 48) throw new Error(`the animal list names ${animals.length} animals, the board needs 48`);
animals.forEach(checkAnimal);

// Atlas of every frame, grouped by where it is seen as far as the 2048 pixel
// pages allow: objs0 the board, the play header and the wide dialog texts,
// objs1 the menu and the buttons of its dialogs, objs2 both dialog panels,
// the sound and music switches and the contents of the play dialog.
const frames = [
  ['item', 'objs0', tileBack],
  ...animals.map((a, i) => [`item-${i + 1}`, 'objs0', () => tile(a.name, a.outline === 'strong')]),
  ['border', 'objs0', border],
  ['key-cursor', 'objs0', keyCursor],
  ['ic-connect', 'objs0', connector],
  ['lb-level', 'objs0', () => darkPlate(220, 54, { label: 'Level', labelRight: 80 })],
  ['lb-point', 'objs0', () => darkPlate(240, 54, { studs: true })],
  ['loading-bar-ground', 'objs0', timerGround],
  ['bt-change', 'objs0', () => roundButton(80, 'purple', 'bulb', 0.6)],
  ['bt-pause', 'objs0', () => roundButton(80, 'blue', 'pause', 0.52)],
  ['bt-change-red', 'objs0', hintBadge],
  ...comboWords.map(([name, word, fill]) => [name, 'objs0', () => wordArt(300, 80, word, fill)]),

  ['logo', 'objs1', logo],
  ['black-area', 'objs1', () => blackArea(40)],
  ['menu-animals', 'objs1', menuAnimals],
  ['menu-bee', 'objs1', bee],
  ['menu-cloud-1', 'objs1', () => cloud(300, 150, 3)],
  ['menu-cloud-2', 'objs1', () => cloud(240, 120, 8)],
  ['rank-text', 'objs1', () => rankBadge(0)],
  ['rank-1', 'objs1', () => rankBadge(1)],
  ['rank-2', 'objs1', () => rankBadge(2)],
  ['rank-3', 'objs1', () => rankBadge(3)],
  ['bt-play', 'objs1', playButton],
  ['bt-highscore', 'objs1', () => roundButton(110, 'orange', 'trophy')],
  ['bt-rate', 'objs1', () => roundButton(110, 'pink', 'star', 0.6)],
  ['bt-setting', 'objs1', () => roundButton(110, 'blue', 'gear', 0.58)],

  ['dg-setting', 'objs2', () => panel(620, 380)],
  ['dg-final', 'objs2', () => panel(640, 440, { band: 80 })],
  ['lb-exit', 'objs0', () => inkText(540, 80, ['Leave the game?'])],
  ['bt-ok', 'objs1', () => rectButton(170, 84, 'green', { word: 'OK' })],
  ['lb-rate', 'objs0', () => inkText(540, 150, ['Enjoying Mirrapel?', 'Rate us!'])],
  ['bt-exit', 'objs1', () => roundButton(110, 'red', 'door', 0.54)],
  ['bt-share', 'objs1', () => roundButton(110, 'blue', 'share', 0.54)],
  ['lb-sound', 'objs0', () => inkText(200, 56, ['Sound'])],
  ['lb-music', 'objs0', () => inkText(200, 56, ['Music'])],
  ['bt-sound-o', 'objs2', () => switchButton(100, 'speaker', true)],
  ['bt-sound-f', 'objs2', () => switchButton(100, 'speaker', false)],
  ['bt-music-o', 'objs2', () => switchButton(100, 'note', true)],
  ['bt-music-f', 'objs2', () => switchButton(100, 'note', false)],
  ['text-pause', 'objs2', () => wordArt(360, 70, 'Paused', lettering.sun)],
  ['text-win', 'objs2', () => wordArt(360, 70, 'Level Clear!', lettering.sun)],
  ['text-lose', 'objs2', () => wordArt(360, 70, 'Time Up!', lettering.fire)],
  ['lb-score', 'objs2', () => darkPlate(360, 70, { label: 'SCORE', labelRight: 166 })],
  ['lb-best', 'objs2', () => darkPlate(360, 70, { label: 'BEST', labelRight: 166 })],
  ['bt-back', 'objs2', () => rectButton(112, 92, 'orange', { iconName: 'home' })],
  ['bt-replay', 'objs2', () => rectButton(112, 92, 'blue', { iconName: 'replay' })],
  ['bt-conti', 'objs2', () => rectButton(112, 92, 'green', { iconName: 'play' })],
  ['bt-submit', 'objs2', () => rectButton(112, 92, 'purple', { iconName: 'podium' })],
  ['bt-next', 'objs2', () => rectButton(112, 92, 'green', { iconName: 'next' })],

  // The focus frame around a button, and the controller's buttons of the key help.
  ['focus-frame', 'objs1', focusFrame],
  ['pad-a', 'objs1', () => padButton('A', 'green')],
  ['pad-b', 'objs1', () => padButton('B', 'red')],
  ['pad-x', 'objs1', () => padButton('X', 'blue')],
  ['pad-y', 'objs1', () => padButton('Y', 'gold')],
  ['pad-start', 'objs1', padStart],
  ['pad-back', 'objs1', padBack],
  ['pad-dpad', 'objs1', padDirections],
  ['pad-stick', 'objs1', padStick],
];

const textures = [
  ['background', 'background.jpg', background],
  ['loading-bar', 'loading-bar.png', timerFill],
  ['ic-splash', 'ic-splash.jpg', splash],
  ...rulePictures,
];

// A handheld shows the 1280 x 768 game area at one pixel a unit (1280 x 800
// with bands): no lettering may have capitals shorter than 9 pixels there,
// which is 18 pixels of these pictures.
const MIN_CAP_UNITS = 9;
mkdirSync(join(outDir, 'svg'), { recursive: true });
const seen = new Set();
let smallestLettering = null;
for (const [name, , make] of [...frames, ...textures.map(([n, f, m]) => [n, f, m])]) {
  if (seen.has(name)) throw new Error(`picture ${name} is listed twice`);
  seen.add(name);
  takeSmallestLettering();
  writeFileSync(join(outDir, 'svg', `${name}.svg`), make());
  const lettering = takeSmallestLettering();
  if (lettering && (!smallestLettering || lettering.cap < smallestLettering.cap)) smallestLettering = { ...lettering, name };
}
if (smallestLettering) {
  const units = smallestLettering.cap / PX;
  console.log(`smallest lettering: capitals ${units.toFixed(1)} units high ("${smallestLettering.text}" in ${smallestLettering.name})`);
  if (units < MIN_CAP_UNITS) throw new Error(`lettering below ${MIN_CAP_UNITS} units: "${smallestLettering.text}" in ${smallestLettering.name}`);
}
writeFileSync(join(outDir, 'frames.tsv'), frames.map(([name, atlas]) => `${name}\t${atlas}\n`).join(''));
writeFileSync(join(outDir, 'textures.tsv'), textures.map(([name, file]) => `${name}\t${file}\n`).join(''));
console.log(`${frames.length} frames, ${textures.length} textures`);
