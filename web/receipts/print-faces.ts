// The two type faces of a printed receipt, from the files the build ships
// (the same files the page's own font faces use), so a printout never asks
// for a face file that is not there. Each face comes in two files, basic Latin
// and Latin Extended, which carries the naira sign.

import bodyLatinExt from '@fontsource-variable/inter/files/inter-latin-ext-wght-normal.woff2?url';
import bodyLatin from '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2?url';
import displayLatinExt from '@fontsource-variable/plus-jakarta-sans/files/plus-jakarta-sans-latin-ext-wght-normal.woff2?url';
import displayLatin from '@fontsource-variable/plus-jakarta-sans/files/plus-jakarta-sans-latin-wght-normal.woff2?url';

const LATIN_EXT =
  'U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF';
const LATIN =
  'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';

interface PrintFace {
  family: string;
  file: string;
  weights: string;
  range: string;
}

export const PRINT_FACES: readonly PrintFace[] = [
  { family: 'General Sans', file: bodyLatinExt, weights: '200 700', range: LATIN_EXT },
  { family: 'General Sans', file: bodyLatin, weights: '200 700', range: LATIN },
  { family: 'Satoshi', file: displayLatinExt, weights: '300 900', range: LATIN_EXT },
  { family: 'Satoshi', file: displayLatin, weights: '300 900', range: LATIN },
];

function assetUrl(path: string, base: string): string {
  try {
    return new URL(path, base).href;
  } catch {
    return path;
  }
}

/** The faces' rules, each file's address resolved against the document's base. */
export function printFaceRules(base: string): string {
  return PRINT_FACES.map(
    (face) =>
      `@font-face { font-family: "${face.family}"; src: url("${assetUrl(face.file, base)}") format("woff2"); ` +
      `font-weight: ${face.weights}; font-display: block; unicode-range: ${face.range}; }`,
  ).join('\n');
}
