// What the payment side asks the cloud: the bank transfers that may pay an
// open sale (and which sale each one matches), the transfer account to show
// the customer, and whether a card slip's reference was used before.

import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { businessApi, salesApi, walletApi } from '../cloud/endpoints';
import type { TaxConfig } from '../engine/tax';
import { parseDeposit, type BankDeposit } from './open-sales';
import { findMatchingDeposit, heldReferences, isValidCardRef, isWaitingOnTransfer, normaliseCardRef } from './payment';
import type { OpenSalesHook } from './useOpenSales';

export function usePaymentLookups(open: OpenSalesHook, matching: boolean, online: boolean, taxConfig: TaxConfig | null) {
  const { pay } = open;
  const anyTransfer = open.sales.some((s) => s.pay.method === 'transfer');
  const anyWaiting = open.sales.some((s) => isWaitingOnTransfer(s, matching));
  const deposits = useQuery({
    queryKey: ['wallet', 'deposits'],
    queryFn: () => walletApi.deposits({ per_page: 100 }),
    enabled: online && matching && anyTransfer,
    refetchInterval: anyWaiting ? 15_000 : false,
  });
  const received = useMemo(() => {
    const data = (deposits.data as { data?: unknown } | undefined)?.data;
    const list = Array.isArray(data) ? data.map(parseDeposit).filter((d): d is BankDeposit => d !== null) : [];
    return list.sort((a, b) => new Date(b.created_at ?? 0).getTime() - new Date(a.created_at ?? 0).getTime());
  }, [deposits.data]);
  // A deposit that paid a completed sale is never offered again. The key starts with "sales", so
  // saving a sale refreshes it before the sale leaves the till.
  const receivedRefs = useMemo(() => received.map((d) => d.reference), [received]);
  const used = useQuery({
    queryKey: ['sales', 'deposit-refs', receivedRefs],
    queryFn: () => salesApi.usedDepositReferences(receivedRefs),
    enabled: receivedRefs.length > 0,
  });
  const depositList = useMemo(() => {
    // Until the check has answered, no deposit is offered: one of them may have paid a sale already.
    if (receivedRefs.length > 0 && !used.data) return [];
    const taken = new Set(used.data ?? []);
    return received.filter((d) => !taken.has(d.reference));
  }, [received, receivedRefs, used.data]);
  const otherWaiting = open.sales.some((s) => s.id !== open.currentId && isWaitingOnTransfer(s, matching));
  const depositAccount = useQuery({
    queryKey: ['wallet', 'deposit-account'],
    queryFn: () => businessApi.paystackVirtualAccount(),
    enabled: online && (pay.method === 'transfer' || otherWaiting),
    retry: false,
    staleTime: 10 * 60_000,
  });
  
  const matches = useMemo(() => {
    const found = new Map<string, BankDeposit>();
    if (!matching) return found;
    for (const sale of open.sales) {
      const deposit = findMatchingDeposit(sale, depositList, heldReferences(open.sales, sale.id), taxConfig);
      if (deposit) found.set(sale.id, deposit);
    }
    return found;
  }, [matching, open.sales, depositList, taxConfig]);
  
  useEffect(() => {
    const match = matches.get(open.currentId);
    if (!match) return;
    open.setPay((p) => (p.deposit || p.method !== 'transfer' ? p : { ...p, deposit: match }));
  }, [matches, open]);
  
  const normalisedRef = normaliseCardRef(pay.cardRef);
  const refValid = pay.method === 'card' && isValidCardRef(normalisedRef);
  const cardRefUses = useQuery({
    queryKey: ['sales', 'card-ref', normalisedRef],
    queryFn: () => salesApi.byCardReference(normalisedRef),
    enabled: refValid,
    staleTime: 0,
    gcTime: 0,
  });
  const refUsedHere = open.sales.some(
    (s) => s.id !== open.currentId && s.pay.method === 'card' && normaliseCardRef(s.pay.cardRef) === normalisedRef,
  );
  const refUsed = refValid && (refUsedHere || (cardRefUses.data?.length ?? 0) > 0);

  return { anyWaiting, deposits, depositList, depositAccount, matches, normalisedRef, refUsed };
}
