// One form for Nigerian phone numbers, so "+234 805 111 2222", "0805-111-2222"
// and "08051112222" are the same number wherever numbers are compared.

/** Digits only, with the country code 234 written as a leading 0. */
export function normalizePhone(phone: string | null | undefined): string {
  const digits = (phone ?? '').replace(/\D/g, '');
  if (digits.length === 13 && digits.startsWith('234')) return `0${digits.slice(3)}`;
  if (digits.length === 10 && /^[789]/.test(digits)) return `0${digits}`;
  return digits;
}

/** A search text made only of what phone numbers are written with, holding at least one digit. */
export function looksLikePhone(text: string): boolean {
  return /\d/.test(text) && /^[\d\s+\-().]+$/.test(text.trim());
}

const SEPARATORS = [' ', '-', '+', '(', ')', '.'];

/** The SQL form of normalizePhone for a stored number written with the usual separators. */
export function normalizedPhoneSql(expr: string): string {
  const digits = SEPARATORS.reduce((inner, char) => `replace(${inner}, '${char}', '')`, `COALESCE(${expr}, '')`);
  return (
    `(CASE WHEN length(${digits}) = 13 AND substr(${digits}, 1, 3) = '234' THEN '0' || substr(${digits}, 4)` +
    ` WHEN length(${digits}) = 10 AND substr(${digits}, 1, 1) IN ('7', '8', '9') THEN '0' || ${digits}` +
    ` ELSE ${digits} END)`
  );
}
