// The money texts of the shift screens come from the till's helpers, so a
// drawer and a receipt never write the same amount two ways.
export { formatNaira, parseNaira, plainKobo } from '../till/money';
export { countWithNoun } from '../reports/money';
