// Typing or scanning a code by hand: the camera reads barcodes while the
// dialog is open, and a typed code can be added the same way.

import { useEffect, useRef, useState, type RefObject } from 'react';
import { Button } from '../ui/buttons';
import { Field, Input, Label } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { cameraErrorText, startCameraScan, type CameraScan } from './camera';
import { Hint } from './parts';

export interface CodeEntry {
  codeText: string;
  setCodeText: (text: string) => void;
  cameraError: string | null;
  videoRef: RefObject<HTMLVideoElement | null>;
}

/** The code field's text and the camera, which scans while `open` holds. */
export function useCodeEntry(open: boolean, onScanned: (code: string) => void): CodeEntry {
  const [codeText, setCodeText] = useState('');
  const [cameraError, setCameraError] = useState<string | null>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const scanned = useRef(onScanned);
  scanned.current = onScanned;
  useEffect(() => {
    if (!open) return undefined;
    setCameraError(null);
    let stopped = false;
    let scan: CameraScan | null = null;
    let taken = false;
    const video = videoRef.current;
    if (!video) return undefined;
    startCameraScan(video, (text) => {
      const code = text.trim();
      if (!code || taken) return;
      taken = true;
      scan?.stop();
      setCodeText(code);
      scanned.current(code);
    })
      .then((started) => {
        scan = started;
        if (stopped || taken) started.stop();
      })
      .catch((error: unknown) => {
        if (!stopped) setCameraError(cameraErrorText(error));
      });
    return () => {
      stopped = true;
      scan?.stop();
    };
  }, [open]);
  return { codeText, setCodeText, cameraError, videoRef };
}

export function CodeDialog({
  open,
  entry,
  onClose,
  onSubmit,
}: {
  open: boolean;
  entry: CodeEntry;
  onClose: () => void;
  onSubmit: (code: string) => void;
}) {
  const { codeText, setCodeText, cameraError, videoRef } = entry;
  return (
    <Modal open={open} onClose={onClose} title="Type or scan a code" footer={<Button type="button" $variant="secondary" onClick={onClose}>Close</Button>}>
      <video ref={videoRef} muted playsInline style={{ width: '100%', borderRadius: 12, background: '#000', aspectRatio: '4 / 3' }} />
      {cameraError ? (
        <div role="alert">
          <p>{cameraError}</p>
          <Hint>Use your barcode scanner, or type the code below.</Hint>
        </div>
      ) : (
        <Hint>Point a product barcode at the camera.</Hint>
      )}
      <form
        onSubmit={(e) => {
          e.preventDefault();
          const code = codeText.trim();
          if (!code) return;
          onSubmit(code);
        }}
        style={{ display: 'flex', gap: '0.5rem', alignItems: 'flex-end' }}
      >
        <Field>
          <Label htmlFor="till-code">Barcode or product code</Label>
          <Input id="till-code" autoFocus placeholder="Scan or type the code..." value={codeText} onChange={(e) => setCodeText(e.target.value)} />
        </Field>
        <Button type="submit">Add</Button>
      </form>
    </Modal>
  );
}
