// Notes are synthesised by sox, one small file per distinct note, and laid
// into a stereo mix here. Everything is deterministic: sox runs in repeatable
// mode (fixed noise seeds) and the mix is plain arithmetic.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const RATE = 44100;

export const midiToHz = (m) => 440 * 2 ** ((m - 69) / 12);

// A layer of a sound: {wave, hz, to (sweep end, hz), seconds, attack,
// shape (sox fade type), effects (sox effects applied after the fade)}.
function soxArgs(layer) {
  const { wave, hz, to, seconds, attack = 0.003, shape = 'l', effects = [] } = layer;
  const freq = wave === 'noise' || wave === 'brownnoise' || wave === 'pinknoise' ? [] : [to ? `${hz.toFixed(3)}:${to.toFixed(3)}` : hz.toFixed(3)];
  const s = seconds.toFixed(4);
  return ['synth', s, wave, ...freq, 'fade', shape, attack.toFixed(4), s, (seconds - attack).toFixed(4), ...effects.map(String)];
}

// Renders one layer with sox into the cache directory; returns its samples.
export function renderLayer(cacheDir, layer) {
  const args = soxArgs(layer);
  const key = createHash('sha1').update(args.join(' ')).digest('hex').slice(0, 16);
  const path = join(cacheDir, `${key}.wav`);
  if (!existsSync(path)) {
    mkdirSync(cacheDir, { recursive: true });
    execFileSync('sox', ['-R', '-n', '-r', String(RATE), '-c', '1', '-b', '16', path, ...args]);
  }
  return readWav(path);
}

// Reads a 16-bit PCM WAV file into floats of its first channel.
export function readWav(path) {
  const b = readFileSync(path);
  let offset = 12, channels = 1;
  while (offset + 8 <= b.length) {
    const id = b.toString('ascii', offset, offset + 4);
    const size = b.readUInt32LE(offset + 4);
    if (id === 'fmt ') channels = b.readUInt16LE(offset + 10);
    if (id === 'data') {
      const frames = Math.floor(size / (2 * channels));
      const out = new Float32Array(frames);
      for (let i = 0; i < frames; i += 1) out[i] = b.readInt16LE(offset + 8 + i * 2 * channels) / 32768;
      return out;
    }
    offset += 8 + size + (size % 2);
  }
  throw new Error(`${path}: no data chunk`);
}

// A stereo mix of a fixed length; with `wrap` set, sound that runs past the
// end continues at the start, so the mix loops without a seam.
export class Mix {
  constructor(seconds, { wrap = false } = {}) {
    this.length = Math.round(seconds * RATE);
    this.left = new Float32Array(this.length);
    this.right = new Float32Array(this.length);
    this.wrap = wrap;
  }

  // Adds samples at `seconds` with a gain in dB and a pan from -1 to 1.
  add(samples, seconds, gainDb = 0, pan = 0) {
    const g = 10 ** (gainDb / 20);
    const a = ((pan + 1) * Math.PI) / 4;
    const gl = g * Math.cos(a) * Math.SQRT2, gr = g * Math.sin(a) * Math.SQRT2;
    const start = Math.round(seconds * RATE);
    for (let i = 0; i < samples.length; i += 1) {
      let j = start + i;
      if (j >= this.length) {
        if (!this.wrap) break;
        j %= this.length;
      }
      this.left[j] += samples[i] * gl;
      this.right[j] += samples[i] * gr;
    }
  }

  // Scales the mix so that its loudest sample sits at `peakDb` below full scale.
  normalise(peakDb) {
    let peak = 0;
    for (let i = 0; i < this.length; i += 1) peak = Math.max(peak, Math.abs(this.left[i]), Math.abs(this.right[i]));
    if (peak === 0) return;
    const g = 10 ** (peakDb / 20) / peak;
    for (let i = 0; i < this.length; i += 1) {
      this.left[i] *= g;
      this.right[i] *= g;
    }
  }

  // Cuts the quiet end: keeps 20 ms after the last sample above `floorDb`.
  trimTail(floorDb = -60) {
    const floor = 10 ** (floorDb / 20);
    let last = 0;
    for (let i = 0; i < this.length; i += 1) {
      if (Math.abs(this.left[i]) > floor || Math.abs(this.right[i]) > floor) last = i;
    }
    this.length = Math.min(this.length, last + Math.round(0.02 * RATE));
    this.left = this.left.slice(0, this.length);
    this.right = this.right.slice(0, this.length);
  }

  // Writes a 16-bit WAV, stereo or (left and right averaged) mono, the whole
  // mix `repeat` times over.
  write(path, { mono = false, repeat = 1 } = {}) {
    const channels = mono ? 1 : 2;
    const frames = this.length * repeat;
    const b = Buffer.alloc(44 + frames * channels * 2);
    b.write('RIFF', 0, 'ascii');
    b.writeUInt32LE(36 + frames * channels * 2, 4);
    b.write('WAVEfmt ', 8, 'ascii');
    b.writeUInt32LE(16, 16);
    b.writeUInt16LE(1, 20);
    b.writeUInt16LE(channels, 22);
    b.writeUInt32LE(RATE, 24);
    b.writeUInt32LE(RATE * channels * 2, 28);
    b.writeUInt16LE(channels * 2, 32);
    b.writeUInt16LE(16, 34);
    b.write('data', 36, 'ascii');
    b.writeUInt32LE(frames * channels * 2, 40);
    const q = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
    let o = 44;
    for (let r = 0; r < repeat; r += 1) {
      for (let i = 0; i < this.length; i += 1) {
        if (mono) {
          b.writeInt16LE(q((this.left[i] + this.right[i]) / 2), o);
          o += 2;
        } else {
          b.writeInt16LE(q(this.left[i]), o);
          b.writeInt16LE(q(this.right[i]), o + 2);
          o += 4;
        }
      }
    }
    writeFileSync(path, b);
  }
}
