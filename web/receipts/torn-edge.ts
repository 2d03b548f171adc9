// The torn edge of a strip of till roll, drawn by the customer display and the
// receipt settings preview.

const round3 = (n: number): number => Math.round(n * 1000) / 1000;

/**
 * The torn edge under a finished receipt: white teeth pointing down. The
 * settings preview draws the same edge in pixels.
 */
export function tornEdgeBackground(tooth: string, height: string, toothRatio = 0.75 / 0.5): string {
  // Each tooth is a wedge from the middle of its tile's top edge to its bottom corners.
  const half = (Math.atan(toothRatio / 2) * 180) / Math.PI;
  const wedge = `conic-gradient(from ${round3(180 - half)}deg at 50% 0, #fff ${round3(2 * half)}deg, transparent 0)`;
  return `${wedge} 0 0 / ${tooth} ${height} repeat-x`;
}
