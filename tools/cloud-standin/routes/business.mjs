// The business record of the signed-in user.
import { HttpError, isText, without } from '../util.mjs';

export function businessRoutes(state) {
  return {
    'GET /business/': ({ request }) => state.businessFor(request, state.userOf(request)).record,
    'POST /business/': ({ request, body }) => {
      const account = state.userOf(request);
      if (!isText(body.name)) throw new HttpError(422, 'name is required');
      return state.addBusiness(account, without(body, 'id', 'owner_id')).record;
    },
  };
}
