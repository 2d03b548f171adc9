// What the engine benchmarks share: the median of timed runs, and their table
// of engine time beside the floor read in the same run.

export const now = () => process.hrtime.bigint();
export const msSince = (start) => Number(now() - start) / 1e6;
export const median = (list) => [...list].sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];

/** The median of `runs` timed calls after one untimed call, and the last call's result. */
export async function timeIt(call, runs) {
  let result = await call();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = now();
    result = await call();
    times.push(msSince(start));
  }
  return { ms: median(times), result };
}

/**
 * Prints rows of {label, ms, floor, target?, note?}: the engine's time, the
 * floor's, their ratio, and whether the target was met.
 */
export function printTable(rows, { width = 72, digits = 1 } = {}) {
  const num = (value) => value.toFixed(digits).padStart(9);
  console.log(`${''.padEnd(width)}   engine ms  floor ms   ratio  target`);
  for (const row of rows) {
    const verdict = row.target === undefined ? '' : row.ms <= row.target ? `<= ${row.target} ok` : `> ${row.target} MISSED`;
    console.log(`${String(row.label).padEnd(width)} ${num(row.ms)} ${num(row.floor)} ${(row.ms / row.floor).toFixed(1).padStart(7)}  ${verdict}${row.note ?? ''}`);
  }
}
