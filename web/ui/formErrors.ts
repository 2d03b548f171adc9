// A form that refuses shows why where the eye and the keyboard are: after a
// submit, the first error message of the form is scrolled into view (inside
// the dialog's scrolling body) and takes the focus, so a screen reader reads
// it and the person is not left on a button that seems to do nothing.

/** Marks the kit's error messages (field errors, error notices). */
export const FORM_ERROR_ATTRIBUTE = 'data-form-error';

const ERROR_SELECTOR = `[${FORM_ERROR_ATTRIBUTE}]`;

/** The first error message shown inside `scope`, if any. */
export function firstFormError(scope: ParentNode): HTMLElement | null {
  return scope.querySelector<HTMLElement>(ERROR_SELECTOR);
}

/** Brings an error message into view and gives it the focus; false when there is none. */
export function revealFirstError(scope: ParentNode): boolean {
  const error = firstFormError(scope);
  if (!error) return false;
  if (!error.hasAttribute('tabindex')) error.setAttribute('tabindex', '-1');
  error.scrollIntoView?.({ block: 'nearest' });
  error.focus({ preventScroll: true });
  return true;
}

/**
 * Reveals the first error of a submitted form once the page has drawn the
 * outcome of the submit (its own handler may only just have set the message).
 * The error is looked for in the form, else in `fallback` (a dialog whose
 * footer holds the message). Returns a cancel function.
 */
export function revealErrorAfterSubmit(form: HTMLFormElement, fallback: ParentNode | null): () => void {
  const frame = requestAnimationFrame(() => {
    if (!form.isConnected) return;
    if (!revealFirstError(form) && fallback) revealFirstError(fallback);
  });
  return () => cancelAnimationFrame(frame);
}
