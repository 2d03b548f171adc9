// The names the store API takes: cleaned as the store keeps them, not blank
// where one is needed, and within the bound. The planners hold the same bound
// for every other way in; these checks answer first, in the form's words.
import { cleanName, NAME_LIMITS, nameTooLong, variantNamesProblem } from '../engine';

const cleaned = (value: unknown): string => {
  const clean = cleanName(value);
  return typeof clean === 'string' ? clean : '';
};

/** A product's name and its variations' names; `required` when the name must be there (a new product). */
export function checkProductNames(form: { name?: unknown; variations?: unknown; variant_combinations?: unknown }, required: boolean): void {
  if (required || form.name !== undefined) {
    const name = cleaned(form.name);
    if (name === '') throw new Error('Enter the product name.');
    if (nameTooLong(name)) throw new Error(NAME_LIMITS.product);
  }
  const variants = variantNamesProblem(form);
  if (variants) throw new Error(variants);
}

/** A customer's name, required. */
export function checkCustomerName(value: unknown): void {
  const name = cleaned(value);
  if (name === '') throw new Error("Enter the customer's name.");
  if (nameTooLong(name)) throw new Error(NAME_LIMITS.customer);
}

/** A category name as stored: cleaned, trimmed, in lower case. */
export function categoryName(input: unknown): string {
  const name = cleaned(input).toLowerCase();
  if (name === '') throw new Error('Enter a category name.');
  if (nameTooLong(name)) throw new Error(NAME_LIMITS.category);
  return name;
}
