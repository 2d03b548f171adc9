// A stand-in for the native hasher in page tests. The fake hash is not a hash
// at all; it only lets tests see what was stored.
import type { PasswordHasher } from '../local-users';

export const fakeHasher: PasswordHasher = {
  hash: async (secret) => `fake$${secret.split('').reverse().join('')}`,
  verify: async (secret, hash) => hash === `fake$${secret.split('').reverse().join('')}`,
};
