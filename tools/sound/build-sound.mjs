// Renders the music loop and the eleven effects as WAV files.
//
//   node build-sound.mjs OUT_DIR
//
// OUT_DIR/mu-common.wav holds the loop three times over (the encoder script
// adds the reverb and keeps the middle copy, so the tail wraps round too) and
// OUT_DIR/mu-common.frames the loop's length in sample frames;
// OUT_DIR/so-*.wav are the effects, mono.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { effects } from './effects.mjs';
import { instruments } from './instruments.mjs';
import { BARS, BPM, score } from './music.mjs';
import { Mix, renderLayer } from './synth.mjs';

const [outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node build-sound.mjs OUT_DIR');
  process.exit(2);
}
const cache = join(outDir, 'notes');
mkdirSync(cache, { recursive: true });

function play(mix, instrument, note, seconds, held, gain, pan) {
  const make = instruments[instrument];
  if (!make) throw new Error(`no instrument ${instrument}`);
  for (const { layer, gain: layerGain } of make(note, held)) {
    mix.add(renderLayer(cache, layer), seconds, gain + layerGain, pan);
  }
}

for (const [name, fx] of Object.entries(effects)) {
  const mix = new Mix(fx.seconds);
  for (const [instrument, note, at, held, gain, pan = 0] of fx.events) play(mix, instrument, note, at, held, gain, pan);
  mix.normalise(fx.peakDb);
  mix.trimTail();
  mix.write(join(outDir, `${name}.wav`), { mono: true });
}

const beat = 60 / BPM;
const music = new Mix(BARS * 4 * beat, { wrap: true });
for (const [instrument, note, at, held, gain, pan] of score()) play(music, instrument, note, at * beat, held * beat, gain, pan);
music.normalise(-3);
music.write(join(outDir, 'mu-common.wav'), { repeat: 3 });
writeFileSync(join(outDir, 'mu-common.frames'), `${music.length}\n`);
console.log(`${Object.keys(effects).length} effects, music ${BARS * 4 * beat} s`);
