import { createContext, useContext } from 'react';
import { LAYERS } from './theme';

/**
 * Stacking levels of overlays. Each open dialog sits one step above the
 * overlays that were open when it appeared, and every pop-up opened inside
 * it (menu, picker, popover, keypad) sits between that dialog and the next
 * step, so a pop-up is always above its own dialog and a dialog opened on top
 * is above that pop-up. Tooltips stay above all of them.
 */
const DIALOG_STEP = 40;
const POPUP_ABOVE_DIALOG = LAYERS.popupInDialog - LAYERS.dialog;
const DEEPEST = Math.floor((LAYERS.tooltip - LAYERS.dialog) / DIALOG_STEP) - 1;

/** The level of a dialog that opens while `below` overlays are already open. */
export function dialogLayer(below: number): number {
  return LAYERS.dialog + Math.min(Math.max(below, 0), DEEPEST) * DIALOG_STEP;
}

/** The level of the pop-ups opened inside a dialog drawn at `dialog`. */
export function popupLayerOver(dialog: number): number {
  return dialog + POPUP_ABOVE_DIALOG;
}

/** The level of the dialog this part of the page is drawn in; null outside any dialog. */
export const DialogLayerContext = createContext<number | null>(null);

export function useDialogLayer(): number | null {
  return useContext(DialogLayerContext);
}

/** The stacking level for a pop-up opened here: above the dialog it is in, if any. */
export function usePopupLayer(): number {
  const dialog = useDialogLayer();
  return dialog === null ? LAYERS.popup : popupLayerOver(dialog);
}
