// The picture drop zone of the product form, and the hidden-input pickers of
// the logo fields.

import { useRef, useState, type ChangeEvent, type DragEvent, type KeyboardEvent, type ReactElement } from 'react';
import styled from 'styled-components';
import { Button } from '../ui/buttons';
import { toImageSrc } from '../ui/files';
import { Upload } from '../ui/icons';
import { Spinner } from '../ui/status';
import { useToast } from '../ui/toast';
import { PHOTO_LATER, PRODUCT_PICTURE_FOLDER, takeLogo, takePhoto } from './pictures';

const Zone = styled.div<{ $over: boolean }>`
  display: flex;
  align-items: center;
  gap: 0.875rem;
  padding: 0.875rem;
  border: 1px dashed ${(p) => (p.$over ? '#1A56DB' : '#DFDED8')};
  border-radius: 0.75rem;
  cursor: pointer;
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 2px; }
`;

const Sub = styled.div`
  font-size: 0.8125rem;
  color: #625849;
`;

export interface ImageDropProps {
  value: string;
  onChange: (url: string) => void;
  label?: string;
  folder?: string;
}

export function ImageDrop({ value, onChange, label, folder = PRODUCT_PICTURE_FOLDER }: ImageDropProps) {
  const toast = useToast();
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const [busy, setBusy] = useState(false);

  const take = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    try {
      const { url, notice } = await takePhoto(file, folder);
      onChange(url);
      if (notice) toast.info(notice);
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : PHOTO_LATER);
    } finally {
      setBusy(false);
    }
  };
  const open = () => input.current?.click();
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    open();
  };
  const onDrop = (e: DragEvent<HTMLDivElement>) => {
    e.preventDefault();
    setOver(false);
    void take(e.dataTransfer.files[0]);
  };
  const src = toImageSrc(value);

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: '0.375rem' }}>
      {label ? <div style={{ fontSize: '0.8125rem', fontWeight: 500 }}>{label}</div> : null}
      <Zone
        role="button"
        tabIndex={0}
        aria-label={label ? `${label}: choose a photo` : 'Choose a photo'}
        $over={over}
        onClick={open}
        onKeyDown={onKey}
        onDragOver={(e) => {
          e.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={onDrop}
      >
        {busy ? (
          <>
            <Spinner size={20} />
            <span>Adding photo...</span>
          </>
        ) : src ? (
          <>
            <img src={src} alt="Preview" style={{ width: '5rem', height: '5rem', objectFit: 'cover', borderRadius: '0.5rem' }} />
            <div style={{ flex: 1 }}>
              <div>Image uploaded</div>
              <Sub>Click or drag new image to replace</Sub>
            </div>
            <Button
              type="button"
              $variant="secondary"
              $size="s"
              onClick={(e) => {
                e.stopPropagation();
                open();
              }}
            >
              Change image
            </Button>
            <Button
              type="button"
              $variant="secondary"
              $tone="destructive"
              $size="s"
              onClick={(e) => {
                e.stopPropagation();
                onChange('');
              }}
            >
              Remove
            </Button>
          </>
        ) : (
          <>
            <Upload size={20} aria-hidden="true" />
            <div>
              <div>Click to upload or drag &amp; drop</div>
              <Sub>PNG, JPG, WebP or SVG, up to 5 MB</Sub>
            </div>
          </>
        )}
      </Zone>
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        data-testid="image-drop-input"
        onChange={(e: ChangeEvent<HTMLInputElement>) => void take(e.target.files?.[0])}
      />
    </div>
  );
}

interface Picker {
  input: ReactElement;
  pick: () => void;
  loading: boolean;
}

function usePicker(accept: string, handle: (file: File) => Promise<void>): Picker {
  const ref = useRef<HTMLInputElement>(null);
  const [loading, setLoading] = useState(false);
  const onChange = async (e: ChangeEvent<HTMLInputElement>) => {
    const target = e.currentTarget;
    const file = target.files?.[0];
    if (!file) return;
    setLoading(true);
    try {
      await handle(file);
    } finally {
      setLoading(false);
      // Cleared so the same file can be picked again.
      target.value = '';
    }
  };
  return {
    input: <input ref={ref} type="file" accept={accept} hidden onChange={(e) => void onChange(e)} />,
    pick: () => ref.current?.click(),
    loading,
  };
}

/** A picture checked and stored for the online business settings. */
export function useImagePicker(onPicked: (url: string) => void, folder = PRODUCT_PICTURE_FOLDER): Picker {
  const toast = useToast();
  return usePicker('image/*', async (file) => {
    try {
      const { url, notice } = await takePhoto(file, folder);
      onPicked(url);
      if (notice) toast.info(notice);
    } catch (error) {
      const message = error instanceof Error ? error.message : '';
      toast.error(message === PHOTO_LATER || !message ? "The picture wasn't added. Try again." : message);
    }
  });
}

/** A logo kept with the store on this computer. */
export function useLogoPicker(onPicked: (url: string) => void): Picker {
  const toast = useToast();
  return usePicker('image/png,image/jpeg', async (file) => {
    try {
      onPicked(await takeLogo(file));
    } catch (error) {
      toast.error(error instanceof Error ? error.message : 'That picture could not be read. Try another one.');
    }
  });
}
