// The business ledger: money in and out as the cloud books it (till sales,
// transfers in, expenses, withdrawals), the period's totals, the simple and
// the double-entry lists, the CSV export and expenses added by hand.
import { csv, dayOf, pageOf } from '../paging.mjs';
import { HttpError, isText, koboOfAmount, recordId, reply, toKobo, toNaira } from '../util.mjs';

/** Signed kobo as naira text with two decimals, exactly ("-19.99"). */
function nairaText(kobo) {
  const sign = kobo < 0 ? '-' : '';
  const whole = Math.abs(kobo);
  return `${sign}${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, '0')}`;
}

export const EXPENSE_CATEGORIES = ['operations', 'inventory', 'rent', 'utilities', 'payroll', 'shipping', 'marketing', 'processing_fees', 'tax', 'refunds', 'other'];
const TYPES = ['sale', 'storefront', 'invoice', 'expense', 'manual_expense', 'withdrawal', 'refund', 'adjustment', 'other'];

/**
 * Every booked event of the business, newest first: {id, reference_type,
 * date, kobo (signed whole kobo), amount (the same in naira), description, notes}.
 * Sums and comparisons use kobo; naira exist only in replies.
 */
function events(business) {
  const list = [];
  const add = (entry) => list.push({ ...entry, amount: toNaira(entry.kobo) });
  for (const [id, sale] of business.collection('sales')) {
    if (sale.status === 'voided') continue;
    add({ id, reference_type: 'sale', date: sale.created_at, kobo: Math.round(Number(sale.total) || 0), description: `Till sale ${sale.reference ?? ''}`.trim() });
  }
  const { wallet, expenses } = business.online;
  for (const deposit of wallet.deposits) {
    add({ id: deposit._id, reference_type: 'other', date: deposit.created_at, kobo: toKobo(deposit.amount), description: `Transfer from ${deposit.sender_name ?? 'a customer'}` });
  }
  for (const expense of expenses) {
    add({ id: expense.id, reference_type: 'manual_expense', date: expense.created_at, kobo: -toKobo(expense.amount), description: expense.description, notes: expense.notes ?? null });
  }
  for (const out of wallet.withdrawals) {
    add({ id: out._id, reference_type: 'withdrawal', date: out.created_at, kobo: -(toKobo(out.amount) + toKobo(out.fees)), description: out.reason });
  }
  return list.filter((entry) => isText(entry.date)).sort((a, b) => (a.date < b.date ? 1 : -1));
}

function chosen(business, query) {
  const start = dayOf(query, 'start_date');
  const end = dayOf(query, 'end_date');
  if (start && end && end < start) throw new HttpError(422, 'end_date is before start_date');
  const type = query.get('reference_type');
  if (type !== null && !TYPES.includes(type)) throw new HttpError(422, `reference_type must be one of ${TYPES.join(', ')}`);
  return events(business).filter((entry) => {
    const day = entry.date.slice(0, 10);
    return (!start || day >= start) && (!end || day <= end) && (type === null || entry.reference_type === type);
  });
}

/** The two sides of an event in double entry. */
function entriesOf(event) {
  const amount = toNaira(Math.abs(event.kobo));
  const sides = {
    sale: [['Cash', 'Asset', amount, 0], ['Sales revenue', 'Income', 0, amount]],
    other: [['Wallet', 'Asset', amount, 0], ['Transfers in', 'Income', 0, amount]],
    manual_expense: [['Operating expenses', 'Expense', amount, 0], ['Cash', 'Asset', 0, amount]],
    withdrawal: [['Bank', 'Asset', amount, 0], ['Wallet', 'Asset', 0, amount]],
  }[event.reference_type];
  return sides.map(([account_category, account_type, debit_amount, credit_amount]) => ({
    transaction_id: event.id,
    transaction_date: event.date,
    account_category,
    account_type,
    debit_amount,
    credit_amount,
    reference_id: event.id,
    notes: event.description,
    currency: 'NGN',
  }));
}

const pageQuery = (query) => pageOf(query, { size: 'limit', fallbackSize: 50, maxSize: 100 });

export function ledgerRoutes(state) {
  const { scoped } = state;
  return {
    'GET /business-ledger/summary/slim': ({ request, query }) => {
      const list = chosen(scoped(request), query);
      const sum = (types) => list.filter((entry) => types.includes(entry.reference_type)).reduce((total, entry) => total + Math.abs(entry.kobo), 0);
      const moneyIn = sum(['sale', 'other']);
      const spent = sum(['manual_expense']);
      const withdrawn = sum(['withdrawal']);
      return {
        money_in: toNaira(moneyIn),
        business_expenses: toNaira(spent),
        withdrawals: toNaira(withdrawn),
        net_cash_flow: toNaira(moneyIn - spent - withdrawn),
        currency: 'NGN',
      };
    },
    'GET /business-ledger/audit-trail/slim': ({ request, query }) => {
      const { slice } = pageQuery(query);
      const list = chosen(scoped(request), query);
      return { data: slice(list).map(({ kobo, ...entry }) => ({ ...entry, currency: 'NGN' })), total: list.length };
    },
    'GET /business-ledger/audit-trail': ({ request, query }) => {
      const { slice } = pageQuery(query);
      const rows = chosen(scoped(request), query).flatMap(entriesOf);
      return { entries: slice(rows), total: rows.length };
    },
    'GET /business-ledger/export/csv': ({ request, query }) => {
      const rows = chosen(scoped(request), query).map((entry) => [entry.date.slice(0, 10), entry.reference_type, entry.description, nairaText(entry.kobo)]);
      return reply(200, csv([['Date', 'Type', 'Description', 'Amount (NGN)'], ...rows]), { type: 'text/csv; charset=utf-8' });
    },
    'POST /business-ledger/expenses': ({ request, body }) => {
      const business = scoped(request);
      const amountKobo = koboOfAmount(body.amount);
      if (amountKobo === null) throw new HttpError(422, 'amount must be above 0, with at most 2 decimals');
      const description = typeof body.description === 'string' ? body.description.trim() : '';
      if (description === '') throw new HttpError(422, 'description is required');
      if (body.expense_type !== 'manual') throw new HttpError(422, 'expense_type must be manual');
      if (!EXPENSE_CATEGORIES.includes(body.expense_category)) throw new HttpError(422, `expense_category must be one of ${EXPENSE_CATEGORIES.join(', ')}`);
      if (body.notes !== undefined && typeof body.notes !== 'string') throw new HttpError(422, 'notes must be text');
      const expense = { id: recordId(), amount: toNaira(amountKobo), description, expense_type: 'manual', expense_category: body.expense_category, notes: body.notes ?? null, created_at: new Date().toISOString() };
      business.online.expenses.push(expense);
      return reply(201, expense);
    },
  };
}
