// The wallet's money dialogs: adding a bank account and sending a withdrawal,
// with the e-mailed code the cloud may ask for.

import { useMutation, useQuery, type UseQueryResult } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import styled from 'styled-components';
import { walletApi } from '../cloud/endpoints';
import { Button, TextButton } from '../ui/buttons';
import { Input, Select } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { useToast } from '../ui/toast';
import { useDebouncedValue } from '../ui/utils';
import { failureText, FormRow, FormStack, Muted } from './shared';
import {
  accountsForCurrency,
  AMOUNT_HELP_TEXT,
  formatWalletMoney,
  isCryptoAddress,
  isCryptoCurrency,
  maskAccount,
  exceedsBalance,
  parseWalletAmount,
  shortAddress,
  WALLET_PIN_LENGTH,
  type PayoutAccount,
  type WalletBalance,
} from './wallet-model';

const Summary = styled.dl`
  display: grid;
  grid-template-columns: 1fr auto;
  gap: 0.375rem 1rem;
  padding: 0.75rem 0.875rem;
  border-radius: 0.5rem;
  background: #f4f2eb;
  font-size: 0.875rem;
  & dd { text-align: right; font-variant-numeric: tabular-nums; }
`;

// ------------------------------------------------------------ add bank account

export interface AddAccountProps {
  open: boolean;
  onClose: () => void;
  /** The business has no bank account yet: this one becomes the default. */
  first: boolean;
  onAdded: (accountNumber: string) => void;
}

export function AddAccountDialog({ open, onClose, first, onAdded }: AddAccountProps) {
  const toast = useToast();
  const [bank, setBank] = useState('');
  const [number, setNumber] = useState('');
  const banks = useQuery({
    queryKey: ['wallet', 'banks'],
    queryFn: () => walletApi.banks() as Promise<Array<{ code: string; name: string }>>,
    enabled: open,
    staleTime: 3_600_000,
  });
  const ready = Boolean(bank) && number.length === 10;
  const resolve = useQuery({
    queryKey: ['wallet', 'resolve', bank, number],
    queryFn: () => walletApi.resolveBank(bank, number) as Promise<{ account_name?: string }>,
    enabled: open && ready,
    retry: false,
    staleTime: Number.POSITIVE_INFINITY,
  });
  const holder = ready && resolve.data?.account_name ? resolve.data.account_name : '';
  const bankList = Array.isArray(banks.data) ? banks.data : [];
  const bankName = bankList.find((b) => b.code === bank)?.name ?? '';
  const reset = () => {
    setBank('');
    setNumber('');
  };
  const add = useMutation({
    mutationFn: () =>
      walletApi.addPayoutDetail({
        currency: 'NGN',
        bank_code: bank,
        bank_name: bankName,
        account_number: number,
        beneficiary_name: holder,
        is_default: first,
      }),
    onSuccess: () => {
      toast.success(`${bankName} ${maskAccount(number)} added.`);
      const added = number;
      reset();
      onAdded(added);
    },
    onError: (error) => toast.error(failureText(error, 'Could not add the account. Try again.')),
  });

  let lookup = <>{number.length === 10 ? null : '10 digits.'}</>;
  if (ready && resolve.isFetching) lookup = <>Asking the bank whose account this is...</>;
  else if (ready && resolve.isError) lookup = <>{failureText(resolve.error, "The bank doesn't know this number. Check it and the bank.")}</>;
  else if (holder) lookup = <strong>{holder}</strong>;

  return (
    <Modal
      open={open}
      onClose={add.isPending ? () => undefined : () => { reset(); onClose(); }}
      title="Add bank account"
      description="Withdrawals go to the accounts you add here."
      width={480}
      dirty={bank !== '' || number !== ''}
      footer={
        <Button type="button" disabled={!holder || add.isPending} onClick={() => add.mutate()}>
          {add.isPending ? 'Adding...' : 'Add account'}
        </Button>
      }
    >
      <FormStack>
        <FormRow label="Bank" error={banks.isError ? 'Could not get the list of banks. Close this and try again.' : undefined}>
          <Select value={bank} onChange={(e) => setBank(e.target.value)}>
            <option value="">{banks.isPending ? 'Getting the banks...' : 'Choose the bank'}</option>
            {bankList.map((b) => (
              <option key={b.code} value={b.code}>
                {b.name}
              </option>
            ))}
          </Select>
        </FormRow>
        <FormRow label="Account number" hint={lookup}>
          <Input
            inputMode="numeric"
            placeholder="0123456789"
            value={number}
            onChange={(e) => setNumber(e.target.value.replace(/\D/g, '').slice(0, 10))}
          />
        </FormRow>
        {first ? <Muted>It will be your default account for withdrawals. You can change that under Bank accounts.</Muted> : null}
      </FormStack>
    </Modal>
  );
}

// ------------------------------------------------------------ withdraw

export interface WithdrawProps {
  open: boolean;
  onClose: () => void;
  balances: WalletBalance[];
  accounts: UseQueryResult<PayoutAccount[]>;
  preselect: string | null;
  onAddAccount: () => void;
  onSent: () => void;
}

function startCurrency(balances: WalletBalance[]): string {
  return balances.some((b) => b.currency === 'NGN') || balances.length === 0 ? 'NGN' : balances[0].currency;
}

const pinDigits = (typed: string): string => typed.replace(/\D/g, '').slice(0, WALLET_PIN_LENGTH);

export function WithdrawDialog({ open, onClose, balances, accounts, preselect, onAddAccount, onSent }: WithdrawProps) {
  const toast = useToast();
  const [currency, setCurrency] = useState(() => startCurrency(balances));
  const [amountText, setAmountText] = useState('');
  const [address, setAddress] = useState('');
  const [accountNumber, setAccountNumber] = useState(preselect ?? '');
  const [reason, setReason] = useState('');
  const [pin, setPin] = useState('');
  const [tried, setTried] = useState(false);
  const [challenge, setChallenge] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [codeError, setCodeError] = useState('');

  const crypto = isCryptoCurrency(currency);
  const balance = balances.find((b) => b.currency === currency)?.amount ?? 0;
  const amount = parseWalletAmount(amountText);
  const debounced = useDebouncedValue(amount, 600);
  const choices = accountsForCurrency(accounts.data ?? [], currency);
  const chosen = choices.find((a) => a.number === accountNumber) ?? choices[0] ?? null;

  useEffect(() => {
    if (preselect) setAccountNumber(preselect);
  }, [preselect]);

  const quoteWanted = open && !crypto && debounced !== null && debounced > 0 && !exceedsBalance(debounced, balance);
  const fee = useQuery({
    queryKey: ['wallet', 'fee', debounced, currency],
    queryFn: () => walletApi.feeQuote(debounced ?? 0, currency) as Promise<{ currency?: string; total_fee?: number; total_deduction?: number }>,
    enabled: quoteWanted,
    retry: 1,
  });
  const quote =
    fee.data && String(fee.data.currency ?? '').toUpperCase() === currency && debounced === amount ? fee.data : null;
  const money = (n: number) => formatWalletMoney(n, currency);

  let amountError = '';
  let amountHint = `${money(balance)} in the wallet.`;
  if (amountText.trim() && amount === null) amountError = AMOUNT_HELP_TEXT;
  else if (amount !== null && exceedsBalance(amount, balance)) amountError = `That is more than the ${money(balance)} in the wallet.`;
  else if (quote && exceedsBalance(Number(quote.total_deduction), balance)) {
    amountError = `With the ${money(Number(quote.total_fee))} fee that comes to ${money(Number(quote.total_deduction))}, more than the wallet holds.`;
  } else if (tried && !amountText.trim()) amountError = 'Type how much to send.';
  if (amountError) amountHint = '';

  const destinationError = crypto
    ? tried && !isCryptoAddress(address) ? 'Paste a BSC (BEP-20) address: 0x and 40 letters or digits.' : ''
    : tried && !chosen ? 'Choose the account.' : '';
  const pinError = tried && pin.length !== WALLET_PIN_LENGTH ? `Type your ${WALLET_PIN_LENGTH}-digit PIN.` : '';
  const destination = crypto ? `${currency} wallet ${shortAddress(address.trim())}` : chosen ? `${chosen.bank} ${maskAccount(chosen.number)}` : '';

  const reset = () => {
    setAmountText('');
    setAddress('');
    setReason('');
    setPin('');
    setTried(false);
    setChallenge(null);
    setCode('');
    setCodeError('');
  };
  const close = () => {
    reset();
    onClose();
  };

  const request = (twoFactor?: string): Record<string, unknown> => {
    const base = crypto
      ? { amount, currency, crypto_address: address.trim(), network: 'BSC', pin, reason: reason.trim() || 'Crypto withdrawal' }
      : { amount, currency, account_number: chosen?.number, pin, reason: reason.trim() || 'Bank withdrawal' };
    return twoFactor ? { ...base, two_factor_code: twoFactor } : base;
  };

  const send = useMutation({
    mutationFn: (twoFactor?: string) => walletApi.withdraw(request(twoFactor)),
    onSuccess: (outcome) => {
      if (outcome.kind === 'challenge') {
        const message = typeof outcome.challenge.message === 'string' && outcome.challenge.message ? outcome.challenge.message : 'We emailed you a code.';
        setChallenge(message);
        setCodeError('');
        return;
      }
      const w = outcome.withdrawal;
      const ref = typeof w.paystack_reference === 'string' && w.paystack_reference ? w.paystack_reference : typeof w._id === 'string' ? w._id : '';
      toast.success(`${money(amount ?? 0)} is on its way.${ref ? ` Reference ${ref}.` : ''}`);
      reset();
      onSent();
    },
    onError: (error) => {
      const text = failureText(error, 'Could not send the money. Nothing left the wallet; try again.');
      if (challenge !== null) setCodeError(text);
      else toast.error(text);
    },
  });

  const submit = () => {
    setTried(true);
    if (amount === null || amountError || destinationError || pin.length !== WALLET_PIN_LENGTH) return;
    if (crypto ? !isCryptoAddress(address) : !chosen) return;
    send.mutate(undefined);
  };
  const submitCode = () => {
    const typed = code.replace(/\s/g, '');
    if (typed.length < 4) {
      setCodeError('Type the code from the email.');
      return;
    }
    send.mutate(typed);
  };

  const noAccounts = !crypto && accounts.isSuccess && choices.length === 0;
  const submitLabel = send.isPending ? 'Sending...' : amount !== null ? `Withdraw ${money(amount)}` : 'Withdraw';

  if (challenge !== null) {
    return (
      <Modal
        open={open}
        onClose={send.isPending ? () => undefined : close}
        title="Check your email"
        description={`${challenge} Type it to send ${money(amount ?? 0)} to ${destination}.`}
        width={480}
        dirty
        footer={
          <>
            <Button type="button" $variant="secondary" disabled={send.isPending} onClick={() => setChallenge(null)}>
              Back
            </Button>
            <Button type="button" disabled={send.isPending} onClick={submitCode}>
              {submitLabel}
            </Button>
          </>
        }
      >
        <FormRow label="Code from the email" error={codeError || undefined}>
          <Input autoComplete="one-time-code" value={code} onChange={(e) => setCode(e.target.value.replace(/\s/g, ''))} />
        </FormRow>
        <Muted as="p" style={{ marginTop: '0.5rem' }}>
          No email?{' '}
          <TextButton type="button" disabled={send.isPending} onClick={() => send.mutate(undefined)}>
            Send a new code
          </TextButton>
        </Muted>
      </Modal>
    );
  }

  return (
    <Modal
      open={open}
      onClose={send.isPending ? () => undefined : close}
      title="Withdraw funds"
      width={480}
      dirty={amountText !== '' || pin !== '' || address !== ''}
      footer={
        noAccounts ? (
          <Button type="button" onClick={() => { setPin(''); onAddAccount(); }}>
            Add bank account
          </Button>
        ) : (
          <Button type="button" disabled={send.isPending} onClick={submit}>
            {submitLabel}
          </Button>
        )
      }
    >
      <FormStack>
        {balances.length > 1 ? (
          <FormRow label="From">
            <Select value={currency} onChange={(e) => { setCurrency(e.target.value); setAmountText(''); }}>
              {balances.map((b) => (
                <option key={b.currency} value={b.currency}>
                  {`${b.currency} balance, ${formatWalletMoney(b.amount, b.currency)}`}
                </option>
              ))}
            </Select>
          </FormRow>
        ) : null}
        {noAccounts ? (
          <Muted as="p">There is no bank account to send it to yet. Add one first; Kavra checks its name with the bank.</Muted>
        ) : (
          <>
            {crypto ? (
              <FormRow
                label={`${currency} wallet address`}
                error={destinationError || undefined}
                hint="On the BSC (BEP-20) network. Money sent to a wrong address can't come back."
              >
                <Input placeholder="0x..." spellCheck={false} value={address} onChange={(e) => setAddress(e.target.value)} />
              </FormRow>
            ) : (
              <FormRow
                label="To"
                error={
                  accounts.isError ? 'Could not get your bank accounts. Close this and try again.' : destinationError || undefined
                }
                hint={
                  <>
                    Only to the accounts you added. Another one?{' '}
                    <TextButton type="button" onClick={() => { setPin(''); onAddAccount(); }}>
                      Add bank account
                    </TextButton>
                  </>
                }
              >
                <Select value={chosen?.number ?? ''} onChange={(e) => setAccountNumber(e.target.value)}>
                  {accounts.isPending ? <option value="">Getting your accounts...</option> : null}
                  {choices.map((a) => (
                    <option key={a.number} value={a.number}>
                      {`${a.bank} ${maskAccount(a.number)}${a.name ? `, ${a.name}` : ''}`}
                    </option>
                  ))}
                </Select>
              </FormRow>
            )}
            <FormRow label={`Amount (${currency})`} error={amountError || undefined} hint={amountHint}>
              <Input inputMode="decimal" value={amountText} onChange={(e) => setAmountText(e.target.value)} />
            </FormRow>
            {!crypto && amount !== null && !exceedsBalance(amount, balance) ? (
              <Summary aria-label="What it comes to">
                <dt>You send</dt>
                <dd>{money(amount)}</dd>
                <dt>Fee</dt>
                <dd>{quote ? money(Number(quote.total_fee)) : fee.isError ? "Worked out when it's sent" : '...'}</dd>
                <dt>Taken from the wallet</dt>
                <dd>{quote ? money(Number(quote.total_deduction)) : '...'}</dd>
              </Summary>
            ) : null}
            <FormRow label="What it's for (optional)">
              <Input placeholder="Rent for November" maxLength={120} value={reason} onChange={(e) => setReason(e.target.value)} />
            </FormRow>
            <Muted style={{ fontWeight: 500, color: '#000' }}>Confirm it&apos;s you</Muted>
            <FormRow
              label="PIN"
              error={pinError || undefined}
              hint={`The ${WALLET_PIN_LENGTH}-digit PIN you made for the wallet.`}
            >
              <Input
                type="password"
                inputMode="numeric"
                autoComplete="off"
                value={pin}
                onChange={(e) => setPin(pinDigits(e.target.value))}
              />
            </FormRow>
          </>
        )}
      </FormStack>
    </Modal>
  );
}
