// One palette for every picture of the game: warm ink outlines, cream faces,
// and a few saturated button colours that stay apart for colour-blind players
// (blue, orange, green and pink differ in lightness as well as hue).
export const ink = '#4a2c17';
export const white = '#ffffff';

export const cream = { light: '#fffbef', face: '#fff4d9', shade: '#f1ddb2', border: '#d3a766', lip: '#b98348' };

// Each button colour: top and bottom of the face, and the lip below it.
export const colours = {
  green: { top: '#8fe063', bottom: '#4bb43a', lip: '#2f8228' },
  orange: { top: '#ffc14d', bottom: '#ff8f1f', lip: '#c45f07' },
  blue: { top: '#6fd0ff', bottom: '#2b95e0', lip: '#1a66a8' },
  pink: { top: '#ff9cc4', bottom: '#f0518e', lip: '#b22e63' },
  purple: { top: '#c49bff', bottom: '#8a56e8', lip: '#5d32b0' },
  red: { top: '#ff8a7a', bottom: '#ee4040', lip: '#a82424' },
  gold: { top: '#ffe680', bottom: '#ffb420', lip: '#c27a00' },
  grey: { top: '#d6d6dc', bottom: '#a4a4ae', lip: '#6f6f7a' },
  tileBack: { top: '#8fd47e', bottom: '#5cae55', lip: '#3b7f3a' },
};

// Dark plates that carry white numbers.
export const plate = { top: '#7a4c2c', bottom: '#5a341c', rim: '#e8bf7a', inner: '#3f2412' };

// Fills of the big lettering, top to bottom.
export const lettering = {
  sun: ['#fff27a', '#ffb31f'],
  sky: ['#bff3ff', '#36aef0'],
  leaf: ['#e4ff8a', '#4cc23a'],
  berry: ['#ffc4f0', '#d84fd0'],
  fire: ['#ffe45c', '#ff4d2e'],
  cream: ['#ffffff', '#ffe9b8'],
};
