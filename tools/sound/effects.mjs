// The eleven effects: what plays when, in (instrument, note, start, held,
// gain dB, pan) events, with the length and loudness of each file.
const arpeggio = (notes, step, held, gain = 0) => notes.flatMap((n, i) => [
  ['bell', n, i * step, held, gain],
  ['marimba', n, i * step, held, gain - 6],
]);

export const effects = {
  'so-button': { seconds: 0.1, peakDb: -6, events: [['click', 0, 0, 0.05, 0]] },
  'so-touch': { seconds: 0.14, peakDb: -4, events: [['pop', 0, 0, 0.09, 0]] },
  'so-link-true': {
    seconds: 0.75, peakDb: -2,
    events: [...arpeggio([88, 95], 0.07, 0.45), ['bell', 100, 0.14, 0.4, -8]],
  },
  'so-link-false': {
    seconds: 0.4, peakDb: -4,
    events: [['buzz', 52, 0, 0.11, 0], ['buzz', 47, 0.13, 0.22, 0]],
  },
  'so-combo-1': { seconds: 0.7, peakDb: -2, events: arpeggio([84, 88, 91], 0.06, 0.3) },
  'so-combo-2': { seconds: 0.75, peakDb: -2, events: arpeggio([86, 90, 93, 98], 0.06, 0.3) },
  'so-combo-3': { seconds: 0.8, peakDb: -2, events: arpeggio([88, 92, 95, 100], 0.055, 0.3) },
  'so-combo-4': {
    seconds: 0.95, peakDb: -2,
    events: [...arpeggio([91, 95, 98, 103, 107], 0.05, 0.32), ['bell', 110, 0.3, 0.4, -10], ['bell', 103, 0.36, 0.4, -10]],
  },
  'so-win': {
    seconds: 2.4, peakDb: -2,
    events: [
      ['brass', 67, 0.0, 0.11, 0], ['brass', 72, 0.13, 0.11, 0], ['brass', 76, 0.26, 0.11, 0],
      ['brass', 79, 0.39, 0.28, 0], ['brass', 76, 0.7, 0.12, 0], ['brass', 79, 0.84, 1.2, 0],
      ['brass', 72, 0.84, 1.2, -4], ['brass', 64, 0.84, 1.2, -6], ['bass', 48, 0.84, 1.1, -2],
      ['bell', 96, 0.9, 0.6, -8], ['bell', 100, 1.0, 0.6, -8], ['bell', 103, 1.1, 0.8, -8],
    ],
  },
  'so-fail': {
    seconds: 2.3, peakDb: -3,
    events: [
      ['trombone', 67, 0.0, 0.34, 0], ['trombone', 66, 0.38, 0.34, 0], ['trombone', 65, 0.76, 0.34, 0],
      ['trombone', 64, 1.14, 1.05, 0], ['bass', 40, 1.14, 1.0, -4],
    ],
  },
  // Two beeps, the second higher: a warning that time runs out.
  'so-timing': { seconds: 0.3, peakDb: -1, events: [['alarm', 86, 0, 0.07, 0], ['alarm', 91, 0.12, 0.1, 0]] },
};
