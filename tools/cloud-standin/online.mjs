// The records a business keeps only in the cloud: delivery and custom orders,
// the wallet, expenses, locations, roles and the online team, and the tax
// settings. A test may start a business with some of them (its "seed").
import { recordId } from './util.mjs';

const DEFAULT_ROLES = [
  { name: 'Manager', permissions: ['business:view', 'inventory:view', 'inventory:create', 'inventory:update', 'sales:view', 'sales:create', 'sales:return', 'order:view', 'order:create', 'order:update', 'customer:view', 'customer:create', 'customer:update'] },
  { name: 'Cashier', permissions: ['business:view', 'inventory:view', 'sales:view', 'sales:create', 'customer:view', 'customer:create'] },
];

const withId = (record) => ({ id: recordId(), ...record });

export function createOnline(record, seed = {}) {
  const wallet = seed.wallet ?? {};
  return {
    orders: (seed.orders ?? []).map(withId),
    customOrders: (seed.customOrders ?? []).map(withId),
    locations: (seed.locations ?? []).map(withId),
    roles: (seed.roles ?? DEFAULT_ROLES).map((role) => withId({ assigned_operators: 0, ...role })),
    operators: (seed.operators ?? []).map(withId),
    expenses: [],
    taxes: seed.taxes ?? null,
    wallet: {
      balances: { NGN: 0, ...wallet.balances },
      pin: wallet.pin ?? null,
      deposits: (wallet.deposits ?? []).map((entry) => ({ _id: recordId(), currency: 'NGN', ...entry })),
      withdrawals: [],
      taxes: wallet.taxes ?? [],
      payoutAccounts: wallet.payoutAccounts ?? [],
      virtualAccount:
        wallet.virtualAccount === undefined
          ? { configured: true, account_number: '9' + String(record.id).replace(/\D/g, '').padEnd(9, '7').slice(0, 9), account_name: `Kavra / ${record.name}`, bank_name: 'Wema Bank' }
          : wallet.virtualAccount,
    },
  };
}
