// The business wallet: balances, the account customers pay into, the four
// lists, the PIN, bank accounts and withdrawals.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useSearchParams } from 'react-router-dom';
import styled from 'styled-components';
import { businessApi, walletApi } from '../cloud/endpoints';
import { queryScopeKey } from '../frame/query';
import { PageLayout } from '../frame/page-frame';
import { ActionButton, Button, IconButton } from '../ui/buttons';
import { copyText, CopyChip } from '../ui/copy';
import { DataTable, type Column, type DataTableProps } from '../ui/DataTable';
import { ReadError } from '../ui/read-view';
import { formatDateTime } from '../ui/format';
import { Copy, Eye, EyeOff, MoreHorizontal, Plus } from '../ui/icons';
import { Menu, MenuIconButton, MenuItem } from '../ui/menu';
import { Modal } from '../ui/Modal';
import { Skeleton } from '../ui/page';
import { EmptyState, OfflineStamp, StatusBadge } from '../ui/status';
import { TabStrip } from '../ui/TabStrip';
import { useToast } from '../ui/toast';
import { ListFilterMenu } from '../ui/toolbar';
import { Tooltip } from '../ui/tooltip';
import { cloudList, failureText, Muted, Tile, TileLabel, TileNote, Tiles, TileValue, useCloudRead, useCloudReach } from './shared';
import { AddAccountDialog, WithdrawDialog } from './wallet-money';
import {
  depositAccountText,
  formatWalletMoney,
  formatWalletMoneyExact,
  hiddenBalanceText,
  listTotal,
  maskAccount,
  parseDepositAccount,
  parseDeposits,
  parsePayoutAccounts,
  parseWalletSummary,
  parseWalletTaxes,
  parseWithdrawals,
  PAYOUT_KEYS,
  TAX_KEYS,
  walletStatusWord,
  WITHDRAWAL_KEYS,
  WITHDRAWAL_STATUS_FILTERS,
  DEPOSIT_KEYS,
  type PayoutAccount,
  type WalletDeposit,
  type WalletTaxEntry,
  type WalletWithdrawal,
} from './wallet-model';
import { ChangePinDialog, CreatePinDialog } from './wallet-pins';
import {
  readBalanceHidden,
  readPayInLook,
  readWalletShape,
  writeBalanceHidden,
  writePayInLook,
  writeWalletShape,
  type PayInLook,
} from './wallet-prefs';

export const WALLET_VIEWS = [
  { id: 'deposits', label: 'Deposits' },
  { id: 'withdrawals', label: 'Withdrawals' },
  { id: 'taxes', label: 'Taxes' },
  { id: 'accounts', label: 'Bank accounts' },
] as const;
export type WalletView = (typeof WALLET_VIEWS)[number]['id'];
export const WALLET_PAGE_SIZE = 20;

const isView = (v: string | null): v is WalletView => WALLET_VIEWS.some((w) => w.id === v);

const PayIn = styled.div<{ $look: PayInLook }>`
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.5rem 1rem;
  margin: ${(p) => (p.$look === 'b' ? '-1.75rem 0 1.75rem' : '-0.75rem 0 1.75rem')};
  padding: ${(p) => (p.$look === 'b' ? '0.75rem 1.125rem' : '0')};
  ${(p) => (p.$look === 'b' ? 'background: #EDEBE4; border: 1px solid #DFDED8; border-top: none; border-radius: 0 0 0.75rem 0.75rem;' : '')}
  font-size: 0.9375rem;
`;

const VIEW_LISTS: Record<WalletView, { path: (params: Record<string, unknown>) => Promise<unknown>; keys: readonly string[] }> = {
  deposits: { path: (p) => walletApi.deposits(p), keys: DEPOSIT_KEYS },
  withdrawals: { path: (p) => walletApi.withdrawals(p), keys: WITHDRAWAL_KEYS },
  taxes: { path: (p) => walletApi.taxes(p), keys: TAX_KEYS },
  accounts: { path: (p) => walletApi.payoutDetails(p), keys: PAYOUT_KEYS },
};

type Dialog = 'create-pin' | 'change-pin' | 'add-account' | 'withdraw' | null;

function inTextField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  return el.isContentEditable || ['INPUT', 'SELECT', 'TEXTAREA'].includes(el.tagName);
}

function BalanceTile({
  label,
  amount,
  currency,
  hidden,
  extra,
}: {
  label: string;
  amount: number;
  currency: string;
  hidden: boolean;
  extra?: ReactNode;
}) {
  const figure = hidden ? hiddenBalanceText(currency) : formatWalletMoney(amount, currency);
  const exact = formatWalletMoneyExact(amount, currency);
  const size = `clamp(1.125rem, calc(100cqi / (0.6 * ${Math.max(figure.length, 6)})), 1.875rem)`;
  const tile = (
    <Tile tabIndex={0} aria-label={`${label}: ${hidden ? 'hidden' : exact}`} style={{ containerType: 'inline-size' }}>
      <TileLabel>{label}</TileLabel>
      <TileValue style={{ fontSize: size }}>{figure}</TileValue>
      {extra}
    </Tile>
  );
  return hidden ? tile : <Tooltip label={exact} side="bottom">{tile}</Tooltip>;
}

export function WalletScreen() {
  const { online, asks } = useCloudReach();
  const client = useQueryClient();
  const toast = useToast();
  const [params, setParams] = useSearchParams();
  const view: WalletView = isView(params.get('view')) ? (params.get('view') as WalletView) : 'deposits';
  const [page, setPage] = useState(1);
  const [statusFilter, setStatusFilter] = useState('');
  const [dialog, setDialog] = useState<Dialog>(null);
  const [fromWithdraw, setFromWithdraw] = useState(false);
  const [preselect, setPreselect] = useState<string | null>(null);
  const [removing, setRemoving] = useState<PayoutAccount | null>(null);
  const [hidden, setHidden] = useState(readBalanceHidden);
  const [look, setLook] = useState<PayInLook>(readPayInLook);
  const scope = queryScopeKey();
  const shape = useMemo(() => readWalletShape(scope), [scope]);

  const detail = useQuery({ queryKey: ['wallet', 'detail'], queryFn: () => walletApi.get(), ...cloudList(online) });
  const deposit = useQuery({
    queryKey: ['wallet', 'deposit-account'],
    queryFn: () => businessApi.paystackVirtualAccount(),
    retry: false,
    ...cloudList(asks),
  });
  const accounts = useQuery({
    queryKey: ['wallet', 'accounts', 'all'],
    queryFn: async () => parsePayoutAccounts(await walletApi.payoutDetails({ per_page: 100 })),
    ...cloudList(asks),
  });
  const list = useQuery({
    queryKey: ['wallet', 'list', view, statusFilter, page],
    queryFn: () =>
      VIEW_LISTS[view].path({
        page,
        per_page: WALLET_PAGE_SIZE,
        ...(view === 'withdrawals' && statusFilter ? { status: statusFilter } : {}),
      }),
    ...cloudList(asks),
  });

  const summary = detail.data !== undefined ? parseWalletSummary(detail.data) : null;
  const account = deposit.data !== undefined ? parseDepositAccount(deposit.data) : null;
  const hasPin = summary ? summary.hasPin : shape.hasPin;
  const loaded = summary !== null;

  useEffect(() => {
    if (!summary || deposit.isFetching) return;
    writeWalletShape(scope, { balances: summary.balances.map((b) => b.currency), payIn: account !== null, hasPin: summary.hasPin });
  }, [summary, account, deposit.isFetching, scope]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.code !== 'Digit1' && e.code !== 'Digit2') return;
      if (inTextField(document.activeElement) || document.querySelector('[role="dialog"]')) return;
      const next: PayInLook = e.code === 'Digit1' ? 'a' : 'b';
      e.preventDefault();
      setLook(next);
      writePayInLook(next);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const refreshWallet = () => void client.invalidateQueries({ queryKey: ['wallet'] });

  const chooseView = (next: string) => {
    const copy = new URLSearchParams(params);
    if (next === 'deposits') copy.delete('view');
    else copy.set('view', next);
    setParams(copy, { replace: true });
    setPage(1);
    setStatusFilter('');
  };

  const toggleHidden = () => {
    setHidden((was) => {
      writeBalanceHidden(!was);
      return !was;
    });
  };

  const makeDefault = useMutation({
    mutationFn: (a: PayoutAccount) => walletApi.makeDefaultPayout(a.number),
    onSuccess: (_r, a) => {
      toast.success(`${a.bank} ${maskAccount(a.number)} is the default account now.`);
      refreshWallet();
    },
    onError: (error) => toast.error(failureText(error, 'Could not change the default account. Try again.')),
  });
  const remove = useMutation({
    mutationFn: (a: PayoutAccount) => walletApi.removePayout(a.number),
    onSuccess: (_r, a) => {
      toast.success(`${a.bank} ${maskAccount(a.number)} removed.`);
      setRemoving(null);
      refreshWallet();
    },
    onError: (error) => toast.error(failureText(error, 'Could not remove the account. Try again.')),
  });

  const onCopyAccount = async () => {
    if (account && (await copyText(depositAccountText(account)))) toast.success('Account details copied.');
    else toast.error('Could not copy the account details.');
  };

  const showActions = loaded || online;
  const actionsOff = !online || !loaded;
  const header = showActions ? (
    <>
      {!online && loaded ? <OfflineStamp at={detail.dataUpdatedAt} /> : null}
      {hasPin ? (
        <>
          <Menu trigger={<MenuIconButton aria-label="More" disabled={actionsOff}><MoreHorizontal size={18} /></MenuIconButton>}>
            <MenuItem onSelect={() => { setFromWithdraw(false); setDialog('add-account'); }}>Add bank account</MenuItem>
            <MenuItem onSelect={() => setDialog('change-pin')}>Change PIN</MenuItem>
          </Menu>
          <ActionButton disabled={actionsOff} onClick={() => setDialog('withdraw')}>
            Withdraw funds
          </ActionButton>
        </>
      ) : (
        <ActionButton disabled={actionsOff} onClick={() => setDialog('create-pin')}>
          <Plus size={16} /> Create PIN
        </ActionButton>
      )}
    </>
  ) : null;

  const detailRead = useCloudRead(detail, 'the wallet');
  let balances: ReactNode = null;
  if (detail.isError && !loaded) {
    balances = <ReadError read={detail} options={detailRead} />;
  } else if (summary) {
    const rows = summary.balances.length ? summary.balances : [{ currency: 'NGN', amount: 0 }];
    balances = (
      <Tiles role="group" aria-label="Your balances">
        {rows.map((b, i) => (
          <BalanceTile
            key={b.currency}
            label={rows.length === 1 ? 'Balance' : `${b.currency} balance`}
            amount={b.amount}
            currency={b.currency}
            hidden={hidden}
            extra={
              i === 0 ? (
                <>
                  <Tooltip label={hidden ? 'Show balance' : 'Hide balance'}>
                    <IconButton
                      type="button"
                      aria-label={hidden ? 'Show balance' : 'Hide balance'}
                      aria-pressed={hidden}
                      onClick={toggleHidden}
                      style={{ position: 'absolute', top: '0.5rem', right: '0.5rem' }}
                    >
                      {hidden ? <Eye size={16} /> : <EyeOff size={16} />}
                    </IconButton>
                  </Tooltip>
                  {!summary.hasPin ? <TileNote>Create a PIN to withdraw.</TileNote> : null}
                </>
              ) : null
            }
          />
        ))}
      </Tiles>
    );
  } else if (online) {
    balances = (
      <Tiles role="group" aria-label="Your balances" aria-busy="true">
        {shape.balances.map((code) => (
          <Tile key={code}>
            <Skeleton $height="3.25rem" $radius="0.375rem" />
          </Tile>
        ))}
      </Tiles>
    );
  }

  const payInExpected = account !== null || (online && deposit.isPending && shape.payIn);
  const payIn =
    !detail.isError && (online || deposit.data !== undefined) && payInExpected ? (
      <PayIn $look={look}>
        {account ? (
          <>
            <span>Pay in by transfer</span>
            <strong style={{ fontVariantNumeric: 'tabular-nums' }}>{account.number}</strong>
            <Tooltip label="Copy account details">
              <IconButton type="button" aria-label="Copy account details" onClick={() => void onCopyAccount()}>
                <Copy size={16} />
              </IconButton>
            </Tooltip>
            <Muted>{[account.bank, account.name].filter(Boolean).join(' · ')}</Muted>
          </>
        ) : (
          <Skeleton $height="1.25rem" $width="18rem" />
        )}
      </PayIn>
    ) : null;

  const viewLabel = WALLET_VIEWS.find((v) => v.id === view)?.label ?? '';
  const keys = VIEW_LISTS[view].keys;
  const total = list.data !== undefined ? listTotal(list.data, keys) : 0;
  const empty = emptyFor(view, statusFilter !== '', account !== null, hasPin, () => {
    setFromWithdraw(false);
    setDialog('add-account');
  });
  const listRead = useCloudRead(list, viewLabel.toLowerCase(), `${viewLabel} need the internet`);
  const table = (
    <WalletTable
      view={view}
      data={list.data}
      total={total}
      page={page}
      onPage={setPage}
      read={listRead}
      offline={!online}
      empty={empty}
      tools={
        view === 'withdrawals' ? (
          <ListFilterMenu
            label="Status"
            anyLabel="Every status"
            value={statusFilter}
            options={WITHDRAWAL_STATUS_FILTERS}
            onChange={(v) => {
              setStatusFilter(v);
              setPage(1);
            }}
          />
        ) : undefined
      }
      accountMenu={(a) => (
        <Menu
          trigger={
            <MenuIconButton aria-label={`More for ${a.bank} ${maskAccount(a.number)}`} disabled={!online}>
              <MoreHorizontal size={18} />
            </MenuIconButton>
          }
        >
          {!a.isDefault ? <MenuItem onSelect={() => makeDefault.mutate(a)}>Make default</MenuItem> : null}
          <MenuItem $tone="destructive" onSelect={() => setRemoving(a)}>
            Remove
          </MenuItem>
        </Menu>
      )}
    />
  );

  const allAccounts = accounts.data ?? [];
  return (
    <PageLayout title="Wallet" actions={header}>
      {asks || loaded ? balances : null}
      {payIn}
      <TabStrip label="Wallet lists" tabs={WALLET_VIEWS.map((v) => ({ id: v.id, label: v.label }))} value={view} onChange={chooseView} />
      {table}

      <CreatePinDialog open={dialog === 'create-pin'} onClose={() => setDialog(null)} onDone={refreshWallet} />
      <ChangePinDialog open={dialog === 'change-pin'} onClose={() => setDialog(null)} />
      <AddAccountDialog
        open={dialog === 'add-account'}
        first={accounts.isSuccess && allAccounts.length === 0}
        onClose={() => setDialog(fromWithdraw ? 'withdraw' : null)}
        onAdded={(number) => {
          refreshWallet();
          if (fromWithdraw) {
            setPreselect(number);
            setDialog('withdraw');
          } else setDialog(null);
        }}
      />
      {dialog === 'withdraw' && summary ? (
        <WithdrawDialog
          open
          onClose={() => {
            setPreselect(null);
            setDialog(null);
          }}
          balances={summary.balances}
          accounts={accounts}
          preselect={preselect}
          onAddAccount={() => {
            setFromWithdraw(true);
            setDialog('add-account');
          }}
          onSent={() => {
            refreshWallet();
            setDialog(null);
            chooseView('withdrawals');
          }}
        />
      ) : null}
      <Modal
        open={removing !== null}
        onClose={remove.isPending ? () => undefined : () => setRemoving(null)}
        title="Remove this bank account?"
        width={440}
        footer={
          <>
            <Button type="button" $variant="secondary" disabled={remove.isPending} onClick={() => setRemoving(null)}>
              Keep it
            </Button>
            <Button type="button" $tone="destructive" disabled={remove.isPending} onClick={() => removing && remove.mutate(removing)}>
              {remove.isPending ? 'Removing...' : 'Remove'}
            </Button>
          </>
        }
      >
        {removing
          ? `${removing.bank} ${maskAccount(removing.number)}${removing.name ? `, ${removing.name}` : ''}. You can add it again later; money already on its way still arrives.`
          : null}
      </Modal>
    </PageLayout>
  );
}

function emptyFor(view: WalletView, filtered: boolean, hasAccount: boolean, hasPin: boolean, addAccount: () => void) {
  switch (view) {
    case 'deposits':
      return (
        <EmptyState
          title="No deposits yet"
          description={hasAccount ? 'Transfers to your account number above show up here.' : 'Transfers into the wallet show up here.'}
        />
      );
    case 'withdrawals':
      return filtered ? (
        <EmptyState title="No withdrawals like this" description="Try another status." />
      ) : (
        <EmptyState title="No withdrawals yet" description="Money you send to your bank shows up here, with how it is going." />
      );
    case 'taxes':
      return <EmptyState title="No taxes yet" description="The tax taken on each online sale shows up here." />;
    default:
      return (
        <EmptyState
          title="No bank accounts yet"
          description="Add the account you want your money sent to. Kavra checks its name with the bank first."
          action={hasPin ? <Button type="button" $variant="secondary" onClick={addAccount}>Add bank account</Button> : undefined}
        />
      );
  }
}

interface TableProps {
  view: WalletView;
  data: unknown;
  total: number;
  page: number;
  onPage: (page: number) => void;
  read: DataTableProps<unknown>['read'];
  offline: boolean;
  empty: ReactNode;
  tools?: ReactNode;
  accountMenu: (account: PayoutAccount) => ReactNode;
}

const money = (amount: number, currency: string) => formatWalletMoney(amount, currency);
const cut = (text: string) => (
  <Tooltip label={text} whenCut>
    <span style={{ display: 'block', overflow: 'hidden', textOverflow: 'ellipsis' }}>{text}</span>
  </Tooltip>
);

function WalletTable({ view, data, total, page, onPage, read, offline, empty, tools, accountMenu }: TableProps) {
  const common = { total, page, onPageChange: onPage, pageSize: WALLET_PAGE_SIZE, read, offline, emptyState: empty, tools };
  if (view === 'deposits') {
    const columns: Column<WalletDeposit>[] = [
      { key: 'date', header: 'Date', width: '11rem', render: (r) => formatDateTime(r.date) },
      { key: 'from', header: 'From', width: '14rem', render: (r) => cut(r.from) },
      { key: 'amount', header: 'Amount', width: '10rem', align: 'right', render: (r) => money(r.amount, r.currency) },
      { key: 'ref', header: 'Reference', render: (r) => (r.reference ? <CopyChip value={r.reference} /> : '—') },
    ];
    return <DataTable columns={columns} data={parseDeposits(data)} rowKey={(r) => r.id} {...common} />;
  }
  if (view === 'withdrawals') {
    const columns: Column<WalletWithdrawal>[] = [
      { key: 'date', header: 'Date', width: '11rem', render: (r) => formatDateTime(r.date) },
      { key: 'to', header: 'To', width: '14rem', render: (r) => cut(r.to) },
      { key: 'amount', header: 'Amount', width: '9rem', align: 'right', render: (r) => money(r.amount, r.currency) },
      { key: 'fee', header: 'Fee', width: '7rem', align: 'right', render: (r) => (r.fee ? money(r.fee, r.currency) : '—') },
      {
        key: 'status',
        header: 'Status',
        width: '9rem',
        render: (r) => {
          const word = walletStatusWord(r.status);
          const badge = <StatusBadge status={word.word} tone={word.tone} />;
          return r.failure ? <Tooltip label={r.failure}><span>{badge}</span></Tooltip> : badge;
        },
      },
      { key: 'ref', header: 'Reference', render: (r) => (r.reference ? <CopyChip value={r.reference} /> : '—') },
    ];
    return <DataTable columns={columns} data={parseWithdrawals(data)} rowKey={(r) => r.id} {...common} />;
  }
  if (view === 'taxes') {
    const columns: Column<WalletTaxEntry>[] = [
      { key: 'date', header: 'Date', width: '11rem', render: (r) => formatDateTime(r.date) },
      { key: 'order', header: 'Order', render: (r) => (r.order ? <CopyChip value={r.order} what="Order number" /> : '—') },
      { key: 'sale', header: 'Sale', width: '10rem', align: 'right', render: (r) => money(r.sale, r.currency) },
      { key: 'tax', header: 'Tax', width: '10rem', align: 'right', render: (r) => money(r.tax, r.currency) },
    ];
    return <DataTable columns={columns} data={parseWalletTaxes(data)} rowKey={(r) => r.id} {...common} />;
  }
  const columns: Column<PayoutAccount>[] = [
    { key: 'bank', header: 'Bank', render: (r) => cut(r.bank) },
    { key: 'name', header: 'Account name', render: (r) => <Muted>{r.name}</Muted> },
    {
      key: 'number',
      header: 'Account number',
      width: '10rem',
      render: (r) => <CopyChip value={r.number} short={maskAccount(r.number)} what="Account number" />,
    },
    { key: 'default', header: '', width: '6rem', render: (r) => (r.isDefault ? <StatusBadge status="Default" tone="green" /> : null) },
    { key: 'menu', header: '', width: '3.5rem', align: 'right', render: (r) => accountMenu(r) },
  ];
  return <DataTable columns={columns} data={parsePayoutAccounts(data)} rowKey={(r) => r.number} {...common} />;
}
