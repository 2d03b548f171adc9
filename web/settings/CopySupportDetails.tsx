// The "Copy details for support" button: builds the support text at the moment
// of the click and puts it on the clipboard.

import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { Button, TextButton, type ButtonStyleProps } from '../ui/buttons';
import { copyText } from '../ui/copy';
import { Copy } from '../ui/icons';
import { useToast } from '../ui/toast';
import { useSupportDetails } from './useSupportDetails';

export const COPIED_TEXT = 'Copied. Paste it into your message to Kavra support.';
export const COPIED_POINTER = ' It is also in Settings › Help and support.';
export const COPY_REFUSED_TEXT = 'Could not copy. Open Settings › Help and support and copy the lines by hand.';

export interface CopySupportDetailsProps
  extends ButtonStyleProps,
    Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick' | 'children'> {
  label?: ReactNode;
  look?: 'button' | 'text';
  /** Adds where else the details are found to the notice. */
  pointToSettings?: boolean;
}

export function CopySupportDetails({
  label = 'Copy details for support',
  look = 'button',
  pointToSettings = true,
  ...buttonProps
}: CopySupportDetailsProps) {
  const details = useSupportDetails();
  const toast = useToast();
  const copy = async () => {
    if (await copyText(details.text(new Date()))) toast.info(COPIED_TEXT + (pointToSettings ? COPIED_POINTER : ''));
    else toast.error(COPY_REFUSED_TEXT);
  };
  const content = (
    <>
      <Copy size={16} aria-hidden="true" style={{ verticalAlign: '-0.15em', marginRight: '0.25rem' }} />
      {label}
    </>
  );
  if (look === 'text') {
    const { $variant: _variant, $tone: _tone, $size: _size, $fullWidth: _full, ...rest } = buttonProps;
    return (
      <TextButton {...rest} onClick={() => void copy()}>
        {content}
      </TextButton>
    );
  }
  return (
    <Button type="button" {...buttonProps} onClick={() => void copy()}>
      {content}
    </Button>
  );
}
