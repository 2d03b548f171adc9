// Linking a store that already has data to a cloud business: the dry run,
// begin, completion and the stock review afterwards.
import { randomUUID } from 'node:crypto';

import { planMerge } from '../merge.mjs';
import { HttpError, isObject } from '../util.mjs';
import { SYNC } from './sync.mjs';

/** The owner's choices of a merge, each naming a conflict of its dry run and "local" or "cloud". */
function overridesOf(resolutions, plan) {
  if (!isObject(resolutions) || resolutions.default !== 'cloud' || !Array.isArray(resolutions.overrides)) {
    throw new HttpError(422, 'resolutions must be {default: "cloud", overrides: [...]}');
  }
  for (const choice of resolutions.overrides) {
    const known = plan.conflicts.some(
      (conflict) => isObject(choice) && conflict.collection === choice.collection && conflict.local_id === choice.local_id && conflict.field === choice.field,
    );
    if (!known || (choice.choose !== 'local' && choice.choose !== 'cloud')) throw new HttpError(422, 'An override names no conflict of the dry run');
  }
  return resolutions.overrides;
}

export function linkRoutes(state) {
  return {
    [`GET ${SYNC}/link`]: ({ request }) => {
      const business = state.ownedBusiness(request, state.userOf(request));
      const link = business.links[business.links.length - 1];
      if (!link) throw new HttpError(404, 'No link');
      return { link_id: link.link_id, device_id: link.device_id, status: link.status, commands_applied: link.commands_applied };
    },
    [`POST ${SYNC}/link/begin`]: ({ request, body }) => {
      const business = state.ownedBusiness(request, state.userOf(request));
      if (!business.devices.has(body.device_id)) throw new HttpError(404, 'Unknown device');
      if (business.links.some((entry) => entry.status === 'begun')) throw new HttpError(409, 'A link of this business is in progress');
      let plan = null;
      if (body.mode === 'merge') {
        plan = business.plans?.get(body.plan_id);
        if (!plan || plan.expiresAt <= Date.now()) throw new HttpError(404, 'The dry run was not found or has expired');
        if (plan.seq !== business.seq) throw new HttpError(409, 'The business changed since the dry run');
        const typed = String(body.confirm_business_name ?? '').trim().toLowerCase();
        if (typed !== String(business.record.name).trim().toLowerCase()) throw new HttpError(400, 'The business name does not match');
      } else if (business.hasData()) {
        throw new HttpError(409, { message: 'The cloud business already has data.', counts: business.counts() });
      }
      const link = {
        link_id: randomUUID(),
        device_id: body.device_id,
        status: 'begun',
        mode: body.mode,
        commands_applied: 0,
        stock_review: plan?.stock_review ?? [],
        merge: plan ? { matches: plan.matches, overrides: overridesOf(body.resolutions, plan) } : null,
      };
      business.links.push(link);
      return { link_id: link.link_id };
    },
    [`POST ${SYNC}/link/plan`]: ({ request, body }) => {
      const business = state.ownedBusiness(request, state.userOf(request));
      const { matches, conflicts, stock_review: stockReview, counts } = planMerge(business, body);
      business.plans ??= new Map();
      const plan = { plan_id: randomUUID(), expiresAt: Date.now() + 15 * 60_000, seq: business.seq, matches, conflicts, stock_review: stockReview };
      business.plans.set(plan.plan_id, plan);
      return { plan_id: plan.plan_id, expires_at: new Date(plan.expiresAt).toISOString(), counts, conflicts, stock_review: stockReview };
    },
    [`POST ${SYNC}/link/complete`]: ({ request, body }) => {
      const business = state.ownedBusiness(request, state.userOf(request));
      const link = business.links.find((entry) => entry.link_id === body.link_id);
      if (!link || link.device_id !== body.device_id) throw new HttpError(404, 'No such link');
      link.status = 'completed';
      return { commands_applied: link.commands_applied };
    },
    [`GET ${SYNC}/link/review`]: ({ request }) => {
      const business = state.ownedBusiness(request, state.userOf(request));
      const link = [...business.links].reverse().find((entry) => entry.mode === 'merge');
      if (!link) throw new HttpError(404, 'No merge');
      return { stock_review: link.stock_review };
    },
  };
}
