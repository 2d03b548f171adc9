// The shops a business sells from.
import { HttpError, findIn, recordId, removeFrom } from '../util.mjs';

const PRICING_CURRENCIES = ['NGN', 'USD', 'GBP'];

function locationFields(body) {
  const name = typeof body.name === 'string' ? body.name.trim() : '';
  const address = typeof body.address === 'string' ? body.address.trim() : '';
  if (name === '') throw new HttpError(422, 'name is required');
  if (address === '') throw new HttpError(422, 'address is required');
  if (!PRICING_CURRENCIES.includes(body.pricing_currency)) throw new HttpError(422, `pricing_currency must be one of ${PRICING_CURRENCIES.join(', ')}`);
  if (typeof body.is_active !== 'boolean') throw new HttpError(422, 'is_active must be true or false');
  return { name, address, pricing_currency: body.pricing_currency, is_active: body.is_active };
}

export function locationRoutes(state) {
  const locations = (request) => state.scoped(request).online.locations;
  const find = (request, id) => findIn(locations(request), id, 'Location');
  return {
    'GET /business/locations': ({ request }) => locations(request),
    'POST /business/locations': ({ request, body }) => {
      const location = { id: recordId(), ...locationFields(body), created_at: new Date().toISOString() };
      locations(request).push(location);
      return location;
    },
    'PATCH /business/locations/:id': ({ request, params, body }) => Object.assign(find(request, params.id), locationFields(body)),
    'DELETE /business/locations/:id': ({ request, params }) => {
      removeFrom(locations(request), find(request, params.id));
      return { message: 'Location deleted' };
    },
  };
}
