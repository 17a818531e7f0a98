// The menu and play music: 16 bars at 120 beats a minute (32 s) in C major,
// a bouncy marimba tune over plucked off-beat chords, bass and light drums.
// The last bar turns round to the first, and notes that ring past the end are
// mixed into the start, so the file loops without a seam.
export const BPM = 120;
export const BARS = 16;

// Chord per bar: [bass root, voicing].
const C = [36, [60, 64, 67]], Am = [45, [57, 60, 64]], F = [41, [57, 60, 65]], G = [43, [59, 62, 67]], Em = [40, [59, 64, 67]];
export const chords = [C, Am, F, G, C, Am, F, G, F, G, Em, Am, F, G, C, G];

// Melody per bar: [note, beat, beats held].
export const melody = [
  [[76, 0, 0.5], [79, 0.5, 0.5], [84, 1, 1], [79, 2, 0.5], [76, 2.5, 0.5], [79, 3, 1]],
  [[81, 0, 0.5], [79, 0.5, 0.5], [76, 1, 1], [72, 2, 0.5], [74, 2.5, 0.5], [76, 3, 1]],
  [[77, 0, 0.5], [81, 0.5, 0.5], [84, 1, 0.5], [81, 1.5, 0.5], [79, 2, 1], [77, 3, 0.5], [76, 3.5, 0.5]],
  [[74, 0, 1], [79, 1, 0.5], [81, 1.5, 0.5], [83, 2, 1], [86, 3, 1]],
  [[76, 0, 0.5], [79, 0.5, 0.5], [84, 1, 1], [86, 2, 0.5], [84, 2.5, 0.5], [79, 3, 1]],
  [[81, 0, 1], [84, 1, 0.5], [81, 1.5, 0.5], [79, 2, 1], [76, 3, 1]],
  [[77, 0, 0.5], [79, 0.5, 0.5], [81, 1, 0.5], [84, 1.5, 0.5], [81, 2, 0.5], [79, 2.5, 0.5], [77, 3, 1]],
  [[79, 0, 1.5], [71, 1.5, 0.5], [74, 2, 0.5], [79, 2.5, 0.5], [83, 3, 1]],
  [[81, 0, 1.5], [79, 1.5, 0.5], [77, 2, 0.5], [81, 2.5, 0.5], [84, 3, 1]],
  [[83, 0, 1.5], [81, 1.5, 0.5], [79, 2, 0.5], [83, 2.5, 0.5], [86, 3, 1]],
  [[88, 0, 1], [86, 1, 0.5], [83, 1.5, 0.5], [79, 2, 1], [83, 3, 1]],
  [[84, 0, 1], [83, 1, 0.5], [81, 1.5, 0.5], [76, 2, 2]],
  [[77, 0, 0.5], [81, 0.5, 0.5], [84, 1, 0.5], [89, 1.5, 0.5], [88, 2, 0.5], [86, 2.5, 0.5], [84, 3, 1]],
  [[86, 0, 0.5], [84, 0.5, 0.5], [83, 1, 0.5], [81, 1.5, 0.5], [79, 2, 1], [74, 3, 1]],
  [[76, 0, 0.5], [79, 0.5, 0.5], [84, 1, 0.5], [88, 1.5, 0.5], [91, 2, 1], [88, 3, 1]],
  [[86, 0, 1], [83, 1, 0.5], [79, 1.5, 0.5], [81, 2, 0.5], [83, 2.5, 0.5], [86, 3, 0.5]],
];

// Every note of the piece as [instrument, note, beat from the start, beats
// held, gain dB, pan].
export function score() {
  const events = [];
  chords.forEach(([root, voicing], bar) => {
    const b = bar * 4;
    // Bass: root, octave, fifth, octave.
    for (const [beat, step] of [[0, 0], [1, 12], [2, 7], [3, 12]]) events.push(['bass', root + step, b + beat, 0.45, -3, 0]);
    // Chords on the off-beats.
    for (const beat of [0.5, 1.5, 2.5, 3.5]) {
      voicing.forEach((n, i) => events.push(['pluck', n, b + beat, 0.25, -9, -0.35 + i * 0.1]));
    }
    // Drums: kick on 1 and 3, clap on 2 and 4, hats on every eighth.
    for (const beat of [0, 2]) events.push(['kick', 0, b + beat, 0.3, -2, 0]);
    if (bar % 4 === 3) events.push(['kick', 0, b + 2.5, 0.3, -5, 0]);
    for (const beat of [1, 3]) events.push(['clap', 0, b + beat, 0.15, -9, 0.1]);
    for (let e = 0; e < 8; e += 1) events.push(['hat', 0, b + e * 0.5, 0.05, e % 2 === 0 ? -17 : -21, 0.3]);
  });
  melody.forEach((notes, bar) => {
    for (const [n, beat, held] of notes) {
      events.push(['marimba', n, bar * 4 + beat, held, -1, -0.1]);
      // The second half doubles the tune an octave up on a bell.
      if (bar >= 8) events.push(['bell', n + 12, bar * 4 + beat, held, -15, 0.25]);
    }
  });
  return events;
}
