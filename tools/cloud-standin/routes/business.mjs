// The business record: read, create, a merging update, turning it off, and
// its tax settings (which also reach the linked stores through sync).
import { HttpError, isObject, isText, without } from '../util.mjs';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const CURRENCIES = ['NGN', 'USD', 'EUR', 'GBP', 'GHS', 'KES'];
const PRICING_CURRENCIES = ['NGN', 'USD', 'EUR', 'GBP'];
const TEXT_FIELDS = ['name', 'email', 'phone_no', 'address', 'tax_id', 'profile_photo_url', 'country'];
const EMPTY_TAXES = { taxes: [], groups: [], default_group_id: null, prices_include_tax: true };
/** The id of the tax settings document the linked stores receive. */
export const TAX_DOC_ID = 'business';

/** The fields of a business body the cloud accepts, checked; what is not sent stays as it is. */
function businessChanges(body) {
  const changes = {};
  for (const field of TEXT_FIELDS) {
    if (!(field in body) || body[field] === null) continue;
    if (typeof body[field] !== 'string') throw new HttpError(422, `${field} must be text`);
    changes[field] = body[field].trim();
  }
  if ('name' in changes && changes.name === '') throw new HttpError(422, 'name is required');
  if (isText(changes.email) && !EMAIL.test(changes.email)) throw new HttpError(422, 'Enter a valid email address');
  if ('default_currency' in body) {
    if (!CURRENCIES.includes(body.default_currency)) throw new HttpError(422, `default_currency must be one of ${CURRENCIES.join(', ')}`);
    changes.default_currency = body.default_currency;
  }
  if ('pricing_currency' in body) {
    if (!PRICING_CURRENCIES.includes(body.pricing_currency)) throw new HttpError(422, `pricing_currency must be one of ${PRICING_CURRENCIES.join(', ')}`);
    changes.pricing_currency = body.pricing_currency;
  }
  if ('collects_vat' in body) {
    if (typeof body.collects_vat !== 'boolean') throw new HttpError(422, 'collects_vat must be true or false');
    changes.collects_vat = body.collects_vat;
  }
  return changes;
}

const whole = (value, low, high = Number.MAX_SAFE_INTEGER) => Number.isInteger(value) && value >= low && value <= high;

/** The tax settings as the cloud keeps them, or the first thing wrong with them. */
export function checkTaxSettings(body) {
  if (!Array.isArray(body.taxes) || !Array.isArray(body.groups)) throw new HttpError(422, 'taxes and groups must be lists');
  const taxIds = new Set();
  body.taxes.forEach((tax, index) => {
    if (!isObject(tax) || !isText(tax.id) || !isText(tax.name?.trim?.())) throw new HttpError(422, 'Every tax needs an id and a name');
    if (taxIds.has(tax.id)) throw new HttpError(422, `Two taxes have the id ${tax.id}`);
    taxIds.add(tax.id);
    if (tax.kind === 'percent' ? !whole(tax.rate_bp, 0, 10_000) : tax.kind !== 'flat' || !whole(tax.amount_kobo, 0)) {
      throw new HttpError(422, `"${tax.name}": the rate or amount is not valid`);
    }
    if (tax.position !== index + 1) throw new HttpError(422, 'Tax positions must count 1, 2, 3 in list order');
  });
  const groupIds = new Set();
  for (const group of body.groups) {
    if (!isObject(group) || !isText(group.id) || !isText(group.name?.trim?.())) throw new HttpError(422, 'Every tax group needs an id and a name');
    if (!['taxable', 'zero_rated', 'exempt'].includes(group.treatment)) throw new HttpError(422, `"${group.name}": unknown treatment`);
    if (!Array.isArray(group.tax_ids) || group.tax_ids.some((id) => !taxIds.has(id))) throw new HttpError(422, `"${group.name}" names a tax that does not exist`);
    groupIds.add(group.id);
  }
  const defaultId = body.default_group_id ?? null;
  if (defaultId !== null && !groupIds.has(defaultId)) throw new HttpError(422, 'The default tax group does not exist');
  if (typeof body.prices_include_tax !== 'boolean') throw new HttpError(422, 'prices_include_tax must be true or false');
  return { taxes: body.taxes, groups: body.groups, default_group_id: defaultId, prices_include_tax: body.prices_include_tax };
}

export function businessRoutes(state) {
  const { scoped } = state;
  return {
    'GET /business/': ({ request }) => scoped(request).record,
    'POST /business/': ({ request, body }) => {
      const account = state.userOf(request);
      if (!account.user.is_active) throw new HttpError(401, 'Please verify your email before creating a business');
      if (!isText(body.name?.trim?.())) throw new HttpError(422, 'name is required');
      const changes = businessChanges(body);
      const email = (changes.email ?? '').toLowerCase();
      if (email && [...state.businesses.values()].some((entry) => String(entry.record.email).toLowerCase() === email)) {
        throw new HttpError(409, 'A business with this email already exists');
      }
      return state.addBusiness(account, { ...without(body, 'id', 'owner_id', 'seed'), ...changes }).record;
    },
    'PUT /business/': ({ request, body }) => {
      const business = scoped(request);
      Object.assign(business.record, businessChanges(body));
      return business.record;
    },
    'DELETE /business/:id': ({ request, params }) => {
      const account = state.userOf(request);
      const business = state.businesses.get(params.id);
      if (!business || !account.businessIds.includes(params.id)) throw new HttpError(404, 'Business not found');
      if (business.record.owner_id !== account.user.id) throw new HttpError(403, 'Only the owner can turn the business off');
      Object.assign(business.record, { is_active: false, deactivated_at: new Date().toISOString() });
      return { message: 'Business turned off' };
    },
    'GET /business/taxes': ({ request }) => scoped(request).online.taxes ?? EMPTY_TAXES,
    'PUT /business/taxes': ({ request, body }) => {
      const business = scoped(request);
      const settings = checkTaxSettings(body);
      business.online.taxes = settings;
      business.write('tax_config', TAX_DOC_ID, settings);
      return settings;
    },
  };
}
