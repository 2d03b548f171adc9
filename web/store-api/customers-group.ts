// Customers of the local store API.
import { toCustomerView } from './catalogue-views';
import { definedFields, nonEmptyText, notFoundHere, pageLimits } from './convert';
import type { StoreCore } from './core';
import { checkCustomerName } from './name-checks';
import type { CustomerInput, CustomersGroup, CustomerView, PageQuery } from './types';

export class CustomersApi implements CustomersGroup {
  constructor(private readonly core: StoreCore) {}

  private get engine() {
    return this.core.engine;
  }

  async list(query: PageQuery = {}): Promise<{ total_customers: number; customers: CustomerView[] }> {
    const { limit, offset } = pageLimits(query, 20);
    const search = nonEmptyText(query.search_term) ? query.search_term : undefined;
    const page = await this.engine.queryCustomers(search !== undefined ? { search, limit, offset } : { limit, offset });
    return { total_customers: page.total, customers: page.items.map(toCustomerView) };
  }

  async get(id: string): Promise<CustomerView> {
    const doc = await this.engine.getDoc('customers', id);
    if (!doc) throw notFoundHere('Customer');
    return toCustomerView({ id, data: doc });
  }

  async create(form: CustomerInput): Promise<CustomerView> {
    checkCustomerName(form?.name);
    const command = await this.engine.enqueue('customer.create', definedFields(form));
    this.core.syncSoon();
    const id = String(command.payload.customer_id);
    return toCustomerView({ id, data: (await this.engine.getDoc('customers', id)) ?? {} });
  }

  async update(id: string, form: CustomerInput): Promise<CustomerView> {
    if (!(await this.engine.getDoc('customers', id))) throw notFoundHere('Customer');
    if (form?.name !== undefined) checkCustomerName(form.name);
    // The id goes last, so a field in the form cannot point the change at another customer.
    await this.engine.enqueue('customer.update', { ...definedFields(form), customer_id: id });
    this.core.syncSoon();
    return this.get(id);
  }

  async remove(id: string): Promise<{ message: string }> {
    if (!(await this.engine.getDoc('customers', id))) throw notFoundHere('Customer');
    await this.engine.enqueue('customer.delete', { customer_id: id });
    this.core.syncSoon();
    return { message: 'Customer deleted' };
  }
}
