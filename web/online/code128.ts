// A Code 128 barcode drawn on this computer (code set B: printable ASCII),
// for product and order codes when no barcode image service is configured.
// The drawing is an SVG data address, so it shows and saves like any image.

// Bar and space widths of each symbol value 0 to 105, then the stop symbol.
const PATTERNS = [
  '212222', '222122', '222221', '121223', '121322', '131222', '122213', '122312', '132212', '221213',
  '221312', '231212', '112232', '122132', '122231', '113222', '123122', '123221', '223211', '221132',
  '221231', '213212', '223112', '312131', '311222', '321122', '321221', '312212', '322112', '322211',
  '212123', '212321', '232121', '111323', '131123', '131321', '112313', '132113', '132311', '211313',
  '231113', '231311', '112133', '112331', '132131', '113123', '113321', '133121', '313121', '211331',
  '231131', '213113', '213311', '213131', '311123', '311321', '331121', '312113', '312311', '332111',
  '314111', '221411', '431111', '111224', '111422', '121124', '121421', '141122', '141221', '112214',
  '112412', '122114', '122411', '142112', '142211', '241211', '221114', '413111', '241112', '134111',
  '111242', '121142', '121241', '114212', '124112', '124211', '411212', '421112', '421211', '212141',
  '214121', '412121', '111143', '111341', '131141', '114113', '114311', '411113', '411311', '113141',
  '114131', '311141', '411131', '211412', '211214', '211232', '2331112',
];
export const CODE128_PATTERNS: readonly string[] = PATTERNS;

const START_B = 104;
const STOP = 106;
const QUIET = 10;
const HEIGHT = 60;

/** The symbol values of a text in code set B, with its check symbol; null for a character set B lacks. */
export function code128Values(text: string): number[] | null {
  const values = [START_B];
  for (const char of text) {
    const code = char.charCodeAt(0);
    if (char.length !== 1 || code < 32 || code > 127) return null;
    values.push(code - 32);
  }
  const check = values.reduce((sum, value, i) => sum + value * Math.max(1, i), 0) % 103;
  return [...values, check, STOP];
}

/** The barcode of the text as an SVG image address, or '' when it cannot be drawn. */
export function code128Svg(text: string): string {
  const values = code128Values(text);
  if (!values || text === '') return '';
  const bars: string[] = [];
  let x = QUIET;
  for (const value of values) {
    [...PATTERNS[value]].forEach((width, i) => {
      const w = Number(width);
      if (i % 2 === 0) bars.push(`<rect x="${x}" y="0" width="${w}" height="${HEIGHT}"/>`);
      x += w;
    });
  }
  const width = x + QUIET;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${HEIGHT}" width="${width * 2}" height="${HEIGHT * 2}" shape-rendering="crispEdges">` +
    `<rect width="${width}" height="${HEIGHT}" fill="#fff"/><g fill="#000">${bars.join('')}</g></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
