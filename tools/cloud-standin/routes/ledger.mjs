// The business ledger: money in and out as the cloud books it (till sales,
// transfers in, expenses, withdrawals), the period's totals, the simple and
// the double-entry lists, the CSV export and expenses added by hand.
import { csv, dayOf, pageOf } from '../paging.mjs';
import { HttpError, isText, recordId, reply } from '../util.mjs';

export const EXPENSE_CATEGORIES = ['operations', 'inventory', 'rent', 'utilities', 'payroll', 'shipping', 'marketing', 'processing_fees', 'tax', 'refunds', 'other'];
const TYPES = ['sale', 'storefront', 'invoice', 'expense', 'manual_expense', 'withdrawal', 'refund', 'adjustment', 'other'];

/** Every booked event of the business, newest first: {id, reference_type, date, amount (signed naira), description, notes}. */
function events(business) {
  const list = [];
  for (const [id, sale] of business.collection('sales')) {
    if (sale.status === 'voided') continue;
    list.push({ id, reference_type: 'sale', date: sale.created_at, amount: (Number(sale.total) || 0) / 100, description: `Till sale ${sale.reference ?? ''}`.trim() });
  }
  const { wallet, expenses } = business.online;
  for (const deposit of wallet.deposits) {
    list.push({ id: deposit._id, reference_type: 'other', date: deposit.created_at, amount: deposit.amount, description: `Transfer from ${deposit.sender_name ?? 'a customer'}` });
  }
  for (const expense of expenses) {
    list.push({ id: expense.id, reference_type: 'manual_expense', date: expense.created_at, amount: -expense.amount, description: expense.description, notes: expense.notes ?? null });
  }
  for (const out of wallet.withdrawals) {
    list.push({ id: out._id, reference_type: 'withdrawal', date: out.created_at, amount: -(out.amount + out.fees), description: out.reason });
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
  const amount = Math.abs(event.amount);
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
      const sum = (types) => list.filter((entry) => types.includes(entry.reference_type)).reduce((total, entry) => total + Math.abs(entry.amount), 0);
      const moneyIn = sum(['sale', 'other']);
      const spent = sum(['manual_expense']);
      const withdrawn = sum(['withdrawal']);
      return { money_in: moneyIn, business_expenses: spent, withdrawals: withdrawn, net_cash_flow: moneyIn - spent - withdrawn, currency: 'NGN' };
    },
    'GET /business-ledger/audit-trail/slim': ({ request, query }) => {
      const { slice } = pageQuery(query);
      const list = chosen(scoped(request), query);
      return { data: slice(list).map((entry) => ({ ...entry, currency: 'NGN' })), total: list.length };
    },
    'GET /business-ledger/audit-trail': ({ request, query }) => {
      const { slice } = pageQuery(query);
      const rows = chosen(scoped(request), query).flatMap(entriesOf);
      return { entries: slice(rows), total: rows.length };
    },
    'GET /business-ledger/export/csv': ({ request, query }) => {
      const rows = chosen(scoped(request), query).map((entry) => [entry.date.slice(0, 10), entry.reference_type, entry.description, entry.amount.toFixed(2)]);
      return reply(200, csv([['Date', 'Type', 'Description', 'Amount (NGN)'], ...rows]), { type: 'text/csv; charset=utf-8' });
    },
    'POST /business-ledger/expenses': ({ request, body }) => {
      const business = scoped(request);
      if (typeof body.amount !== 'number' || !(body.amount > 0) || Math.round(body.amount * 100) !== body.amount * 100) {
        throw new HttpError(422, 'amount must be above 0, with at most 2 decimals');
      }
      const description = typeof body.description === 'string' ? body.description.trim() : '';
      if (description === '') throw new HttpError(422, 'description is required');
      if (body.expense_type !== 'manual') throw new HttpError(422, 'expense_type must be manual');
      if (!EXPENSE_CATEGORIES.includes(body.expense_category)) throw new HttpError(422, `expense_category must be one of ${EXPENSE_CATEGORIES.join(', ')}`);
      if (body.notes !== undefined && typeof body.notes !== 'string') throw new HttpError(422, 'notes must be text');
      const expense = { id: recordId(), amount: body.amount, description, expense_type: 'manual', expense_category: body.expense_category, notes: body.notes ?? null, created_at: new Date().toISOString() };
      business.online.expenses.push(expense);
      return reply(201, expense);
    },
  };
}
