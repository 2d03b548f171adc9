// Device-local wallet preferences and the remembered shape of the wallet
// that lets the screen draw the right placeholders before the cloud answers.

export const BALANCE_HIDDEN_KEY = 'kavra.wallet.balanceHidden';
export const PAY_IN_LOOK_KEY = 'kavra.wallet.payInLook';
export const WALLET_SHAPE_PREFIX = 'kavra.wallet.shape:';

export type PayInLook = 'a' | 'b';

export interface WalletShape {
  balances: string[];
  payIn: boolean;
  hasPin: boolean;
}

const DEFAULT_SHAPE: WalletShape = { balances: ['NGN'], payIn: false, hasPin: true };

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A full or refused storage only loses a display preference.
  }
}

export const readBalanceHidden = (): boolean => read(BALANCE_HIDDEN_KEY) === '1';
export const writeBalanceHidden = (hidden: boolean): void => write(BALANCE_HIDDEN_KEY, hidden ? '1' : '0');
export const readPayInLook = (): PayInLook => (read(PAY_IN_LOOK_KEY) === '"b"' || read(PAY_IN_LOOK_KEY) === 'b' ? 'b' : 'a');
export const writePayInLook = (look: PayInLook): void => write(PAY_IN_LOOK_KEY, JSON.stringify(look));

export function readWalletShape(scope: string): WalletShape {
  try {
    const parsed = JSON.parse(read(WALLET_SHAPE_PREFIX + scope) ?? '') as Partial<WalletShape>;
    if (!Array.isArray(parsed.balances) || !parsed.balances.every((c) => typeof c === 'string')) return DEFAULT_SHAPE;
    return { balances: parsed.balances, payIn: parsed.payIn === true, hasPin: parsed.hasPin !== false };
  } catch {
    return DEFAULT_SHAPE;
  }
}

export function writeWalletShape(scope: string, shape: WalletShape): void {
  write(WALLET_SHAPE_PREFIX + scope, JSON.stringify({ ...shape, balances: shape.balances.length ? shape.balances : ['NGN'] }));
}
