// The instruments of the music and the effects, each a few sox layers per note.
// A function takes (midi note, seconds held) and returns [{layer, gain}].
import { midiToHz } from './synth.mjs';

export const instruments = {
  // Wooden mallet: a decaying sine with a short bright knock on top.
  marimba: (m, held) => [
    { layer: { wave: 'sine', hz: midiToHz(m), seconds: Math.max(0.35, Math.min(held + 0.25, 0.9)) }, gain: 0 },
    { layer: { wave: 'sine', hz: midiToHz(m) * 4, seconds: 0.09 }, gain: -13 },
    { layer: { wave: 'triangle', hz: midiToHz(m), seconds: 0.3 }, gain: -9 },
  ],
  // Plucked string for the off-beat chords.
  pluck: (m, held) => [
    { layer: { wave: 'pluck', hz: midiToHz(m), seconds: held + 0.2, shape: 'q', effects: ['lowpass', 3000] }, gain: 0 },
  ],
  // Round bass: triangle with a sine underneath, soft edges.
  bass: (m, held) => [
    { layer: { wave: 'triangle', hz: midiToHz(m), seconds: held, shape: 'q', attack: 0.006 }, gain: 0 },
    { layer: { wave: 'sine', hz: midiToHz(m), seconds: held, shape: 'q', attack: 0.006 }, gain: -2 },
  ],
  // Glassy bell for sparkles and chimes; overtones above 16 kHz are left out
  // (they would fold back below the Nyquist frequency as noise).
  bell: (m, held) => [
    { layer: { wave: 'sine', hz: midiToHz(m), seconds: Math.max(held, 0.5) }, gain: 0 },
    { layer: { wave: 'sine', hz: midiToHz(m) * 2.76, seconds: 0.25 }, gain: -12 },
    { layer: { wave: 'sine', hz: midiToHz(m) * 5.4, seconds: 0.08 }, gain: -18 },
  ].filter(({ layer }) => layer.hz <= 16000),
  // Soft brass for the fanfare: sawtooth through a low-pass, slow attack.
  brass: (m, held) => [
    { layer: { wave: 'sawtooth', hz: midiToHz(m), seconds: held, shape: 'q', attack: 0.03, effects: ['lowpass', 1800, 'lowpass', 2400] }, gain: 0 },
    { layer: { wave: 'square', hz: midiToHz(m) / 2, seconds: held, shape: 'q', attack: 0.04, effects: ['lowpass', 900] }, gain: -10 },
  ],
  // The sad trombone of the fail sting: sawtooth with a wobble.
  trombone: (m, held) => [
    { layer: { wave: 'sawtooth', hz: midiToHz(m), seconds: held, shape: 'q', attack: 0.02, effects: ['lowpass', 1200, 'tremolo', 6, 30] }, gain: 0 },
  ],
  // Dull buzz of a refused pair.
  buzz: (m, held) => [
    { layer: { wave: 'square', hz: midiToHz(m), seconds: held, shape: 'q', attack: 0.004, effects: ['lowpass', 700, 'lowpass', 900] }, gain: 0 },
    { layer: { wave: 'sine', hz: midiToHz(m) / 2, seconds: held, shape: 'q', attack: 0.004 }, gain: -4 },
  ],
  kick: () => [
    { layer: { wave: 'sine', hz: 160, to: 42, seconds: 0.3, shape: 'q', attack: 0.001 }, gain: 0 },
    { layer: { wave: 'noise', seconds: 0.012, attack: 0.001, effects: ['lowpass', 2000] }, gain: -16 },
  ],
  clap: () => [
    { layer: { wave: 'noise', seconds: 0.16, attack: 0.001, effects: ['bandpass', 1600, 900] }, gain: 0 },
    { layer: { wave: 'sine', hz: 190, seconds: 0.08, attack: 0.001 }, gain: -8 },
  ],
  hat: () => [
    { layer: { wave: 'noise', seconds: 0.045, attack: 0.001, effects: ['highpass', 7000] }, gain: 0 },
  ],
  // The clock's warning in the last seconds: a bright, buzzing beep (a
  // square wave keeps its overtones, softened above 5 kHz) that cuts through the
  // music and sounds like neither a button nor a tile.
  alarm: (m, held) => [
    { layer: { wave: 'square', hz: midiToHz(m), seconds: held, shape: 'q', attack: 0.003, effects: ['lowpass', 5000, 'lowpass', 7000] }, gain: 0 },
    { layer: { wave: 'sine', hz: midiToHz(m) / 2, seconds: held, shape: 'q', attack: 0.003 }, gain: -8 },
  ],
  // Rising blip of a touched tile.
  pop: () => [
    { layer: { wave: 'sine', hz: 380, to: 1500, seconds: 0.09, attack: 0.002, shape: 'q' }, gain: 0 },
    { layer: { wave: 'triangle', hz: 760, to: 3000, seconds: 0.05, attack: 0.002 }, gain: -12 },
  ],
  // Soft button click: a falling blip.
  click: () => [
    { layer: { wave: 'sine', hz: 1500, to: 600, seconds: 0.055, attack: 0.001 }, gain: 0 },
    { layer: { wave: 'noise', seconds: 0.008, attack: 0.0005, effects: ['bandpass', 4000, 2000] }, gain: -14 },
  ],
};
