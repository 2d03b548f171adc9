// The business picture: the business record's photo, else the given fallback,
// else (or when the picture will not load) the built-in logo.

import { useState } from 'react';
import { useBusinessRecord } from '../contracts/business';

export const BUILT_IN_LOGO = '/kavra.jpg';

export function BusinessLogo({ size, fallbackUrl }: { size: number; fallbackUrl?: string | null }) {
  const business = useBusinessRecord();
  const wanted = business?.profile_photo_url || fallbackUrl || null;
  // Only the address that failed falls back; another address is tried again.
  const [failed, setFailed] = useState<string | null>(null);
  const picture = wanted && wanted !== failed ? wanted : null;
  return (
    <img
      src={picture ?? BUILT_IN_LOGO}
      alt=""
      width={size}
      height={size}
      onError={picture ? () => setFailed(picture) : undefined}
      style={{
        width: size,
        height: size,
        flex: 'none',
        borderRadius: size >= 36 ? '0.625rem' : '0.5rem',
        objectFit: picture ? 'cover' : 'contain',
        background: '#fff',
      }}
    />
  );
}
