// The owner's side of the cloud stand-in for the sync integration tests: the
// sign-in that gives a user token, and the id of the account's first business.

import type { CloudStandin } from '../../tools/cloud-standin/standin.mjs';

export interface StandinOwner {
  email: string;
  password: string;
}

/** Signs the owner in and returns the user token the link and device calls carry. */
export async function ownerToken(standin: CloudStandin, owner: StandinOwner): Promise<string> {
  const login = await fetch(`${standin.url}/auth/login`, { method: 'POST', body: JSON.stringify(owner) });
  return ((await login.json()) as { access_token: string }).access_token;
}

/** The id of the first business in the signed-in owner's list. */
export async function firstBusinessId(standin: CloudStandin, userToken: string): Promise<string> {
  const list = await fetch(`${standin.url}/users/businesses`, { headers: { Authorization: `Bearer ${userToken}` } });
  return ((await list.json()) as { business: { id: string }[] }).business[0].id;
}
