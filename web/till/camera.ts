// The camera's barcode reader. The reader library is loaded only when the code
// dialog opens the camera, so the main script does not carry it.

export interface CameraScan {
  stop(): void;
}

export const CAMERA_BLOCKED_TEXT =
  "Camera access is blocked. Allow camera access for Kavra Desktop in your computer's privacy settings, then reopen this dialog.";
export const CAMERA_MISSING_TEXT = 'The camera is off or not available on this computer.';

/** The text to show when the camera could not start. */
export function cameraErrorText(error: unknown): string {
  const name = error instanceof Error || (typeof error === 'object' && error !== null) ? (error as { name?: unknown }).name : '';
  return name === 'NotAllowedError' || name === 'SecurityError' || name === 'PermissionDeniedError'
    ? CAMERA_BLOCKED_TEXT
    : CAMERA_MISSING_TEXT;
}

/** Decodes the video continuously (1D and 2D codes), asking for the rear camera; each text found goes to onText. */
export async function startCameraScan(video: HTMLVideoElement, onText: (text: string) => void): Promise<CameraScan> {
  const { BrowserMultiFormatReader } = await import('@zxing/browser');
  const reader = new BrowserMultiFormatReader();
  const controls = await reader.decodeFromConstraints({ video: { facingMode: { ideal: 'environment' } } }, video, (result) => {
    if (result) onText(result.getText());
  });
  return { stop: () => controls.stop() };
}
