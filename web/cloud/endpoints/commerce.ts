// Cloud-only groups: online orders, the wallet and payouts, the ledger,
// custom orders and the cloud's tax settings.

import { api, binaryToDataUrl } from '../client';
import { body, seg, withValues, type Body, type Challenged, type Params } from './helpers';

export const ordersApi = {
  list: (params?: Params) => body(api.get('/orders/', { params })),
  get: (id: string) => body(api.get(`/orders/${seg(id)}`)),
  aggregates: (logisticsOnly = false) =>
    body(api.get('/orders/aggregates', { params: { logistics_only: logisticsOnly } })),
  create: (customerId: string, request: Body, params: Params = {}) =>
    body(api.post(`/orders/${seg(customerId)}`, request, { params })),
  update: (request: Body) => body(api.put('/orders/', request)),
  remove: (id: string) => body(api.delete(`/orders/${seg(id)}`)),
  barcode: (id: string) =>
    binaryToDataUrl(api.post(`/orders/${seg(id)}/barcode`, {}, { responseType: 'arraybuffer' })),
};

export const walletApi = {
  get: () => body(api.get('/wallet/')),
  deposits: (params?: Params) => body(api.get('/wallet/deposits', { params })),
  withdrawals: (params?: Params) => body(api.get('/wallet/withdrawals', { params: withValues(params) })),
  taxes: (params?: Params) => body(api.get('/wallet/taxes', { params })),
  async withdraw(request: Body): Promise<Challenged<'done', { withdrawal: Body }>> {
    const answer = await api.post('/wallet/withdrawals', request);
    const data = (answer.data ?? {}) as Body;
    if (answer.status === 202) return { kind: 'challenge', challenge: data };
    return { kind: 'done', withdrawal: data };
  },
  feeQuote: (amount: number, currency: string) =>
    body(api.get('/wallet/withdrawals/fee', { params: { amount, currency } })),
  createPin: (pin: string) => body(api.post('/wallet/pin', { pin })),
  changePin: (oldPin: string, newPin: string) => body(api.put('/wallet/pin', { old_pin: oldPin, new_pin: newPin })),
  banks: () => body(api.get('/wallet/banks')),
  resolveBank: (code: string, accountNumber: string) =>
    body(api.post('/wallet/banks/resolve', { bank_code: code, account_number: accountNumber })),
  payoutDetails: (params?: Params) => body(api.get('/wallet/payout-details', { params })),
  addPayoutDetail: (request: Body) => body(api.post('/wallet/payout-details', request)),
  makeDefaultPayout: (accountNumber: string) =>
    body(
      api.put(`/wallet/payout-details/${seg(accountNumber)}`, { account_number: accountNumber, is_default: true }),
    ),
  removePayout: (accountNumber: string) => body(api.delete(`/wallet/payout-details/${seg(accountNumber)}`)),
};

interface AuditQuery {
  page?: number;
  limit?: number;
  per_page?: number;
  start_date?: string;
  end_date?: string;
  reference_type?: string;
}

function auditParams(params: AuditQuery = {}): Params {
  return withValues({
    page: params.page,
    limit: params.limit ?? params.per_page ?? 50,
    start_date: params.start_date,
    end_date: params.end_date,
    reference_type: params.reference_type,
  });
}

export const ledgerApi = {
  summarySlim: (params?: Params) => body(api.get('/business-ledger/summary/slim', { params: withValues(params) })),
  auditTrail: (params?: AuditQuery) => body(api.get('/business-ledger/audit-trail', { params: auditParams(params) })),
  auditTrailSlim: (params?: AuditQuery) =>
    body(api.get('/business-ledger/audit-trail/slim', { params: auditParams(params) })),
  addExpense: (request: Body) => body(api.post('/business-ledger/expenses', request)),
};

export const customOrdersApi = {
  create: (request: Body) => body(api.post('/custom-orders/', request)),
  list: (params?: Params) => body(api.get('/custom-orders/', { params })),
  updateStatus: (id: string, status: string) => body(api.patch(`/custom-orders/${seg(id)}/status`, { status })),
  addComment: (id: string, comment: string) => body(api.patch(`/custom-orders/${seg(id)}/comments`, { comment })),
  createInvoice: (id: string, request: Body) => body(api.post(`/custom-orders/${seg(id)}/invoice`, request)),
};

export const taxesApi = {
  get: () => body(api.get('/business/taxes')),
  save: (config: unknown) => body(api.put('/business/taxes', config)),
};
