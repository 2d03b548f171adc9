import { describe, expect, it } from 'vitest';
import { CloudError } from '../cloud/account-requests';
import { LinkError, type MergePlan } from './link';
import {
  FRESH_WIZARD,
  PreBackupError,
  countWords,
  createLinkFlow,
  linkIssue,
  linkProgressPercent,
  linkWizardReducer,
  safetyBackupDecision,
  type WizardAction,
  type WizardState,
} from './link-wizard';
import { TransportError } from './transport';

const target = { id: 'b1', name: 'Mama Put', created: false };
const plan: MergePlan = { plan_id: 'p1', expires_at: '', counts: {}, conflicts: [], stock_review: [] };
const at = (step: WizardState['step'], extra: Partial<WizardState> = {}): WizardState => ({ ...FRESH_WIZARD, step, ...extra });
const issue = (needsSignIn: boolean) => ({ kind: 'x', resumable: false, needsSignIn, title: 't', text: 'x' });

describe('wizard steps', () => {
  it.each<[string, WizardState, WizardAction, Partial<WizardState> | 'same']>([
    ['start resuming', at('intro'), { type: 'start', resuming: true }, { step: 'signin', resuming: true }],
    ['start twice', at('signin'), { type: 'start' }, 'same'],
    ['signed in after a failure', at('failed', { issue: issue(true) }), { type: 'signedIn', email: 'a@b', businesses: [] }, { step: 'business', email: 'a@b', issue: undefined }],
    ['a failed sign-in changes nothing', at('signin'), { type: 'signInFailed' }, 'same'],
    ['choose', at('business'), { type: 'chose', target }, { step: 'confirm', target }],
    ['choosing the business of the link started before carries it on', at('business', { resuming: true }), { type: 'chose', target, resuming: true }, { step: 'confirm', resuming: true }],
    ['choosing another business gives the link started before up', at('business', { resuming: true }), { type: 'chose', target, resuming: false }, { step: 'confirm', resuming: false }],
    ['back from confirm forgets the target', at('confirm', { target }), { type: 'back' }, { step: 'business', target: undefined }],
    ['back from review forgets the plan', at('review', { target, plan }), { type: 'back' }, { step: 'confirm', plan: undefined }],
    ['back from a failure that needs sign-in', at('failed', { target, issue: issue(true), plan }), { type: 'back' }, { step: 'signin', issue: undefined, plan: undefined }],
    ['back from another failure', at('failed', { target, issue: issue(false) }), { type: 'back' }, { step: 'confirm', issue: undefined }],
    ['confirm needs a target', at('confirm'), { type: 'confirmed' }, 'same'],
    ['continue after a failure', at('failed', { target, issue: issue(false), progress: { applied: 1, total: 2 } }), { type: 'confirmed' }, { step: 'running', progress: null, issue: undefined }],
    ['planned', at('running', { target }), { type: 'planned', plan }, { step: 'review', plan }],
    ['progress only while running', at('confirm', { target }), { type: 'progress', applied: 1, total: 2 }, 'same'],
    ['success fills the bar', at('running', { target, progress: { applied: 3, total: 5 } }), { type: 'succeeded', result: { total: 5, attention: 0, rejected: 0, resumed: false, stockReview: [] } }, { step: 'done', progress: { applied: 5, total: 5 } }],
    ['failure from review', at('review', { target, plan }), { type: 'failed', issue: issue(false) }, { step: 'failed', issue: issue(false) }],
    ['no failure from done', at('done'), { type: 'failed', issue: issue(false) }, 'same'],
  ])('%s', (_name, state, action, expected) => {
    const next = linkWizardReducer(state, action);
    if (expected === 'same') expect(next).toBe(state);
    else for (const [key, value] of Object.entries(expected)) expect(next[key as keyof WizardState]).toEqual(value);
  });

  it('the flow notifies only on change and forgets tokens on reset', () => {
    const flow = createLinkFlow();
    let calls = 0;
    flow.subscribe(() => (calls += 1));
    flow.dispatch({ type: 'back' });
    expect(calls).toBe(0);
    flow.dispatch({ type: 'start' });
    flow.tokens.current = { access_token: 'a', refresh_token: 'r' };
    flow.reset();
    expect(calls).toBe(2);
    expect(flow.get()).toEqual(FRESH_WIZARD);
    expect(flow.tokens.current).toBeNull();
  });
});

describe('wizard helpers', () => {
  it.each([
    [null, null],
    [{ applied: 0, total: 0 }, null],
    [{ applied: 300, total: 500 }, 60],
    [{ applied: 2, total: 3 }, 67],
    [{ applied: 9, total: 5 }, 100],
  ])('progress %j is %s%%', (progress, percent) => {
    expect(linkProgressPercent(progress)).toBe(percent);
  });

  it('counts in words', () => {
    expect(countWords({ sales: 12, customers: 1, orders: 0, inventory: 1, ledger: 3 })).toBe('12 sales, 1 customer, 1 product, 3 ledger');
    expect(countWords(undefined)).toBe('');
  });

  it.each([
    [{ wanted: false, hasFolder: true, resuming: false, savedPassphrase: 'p', typedPassphrase: '' }, { action: 'skip' }],
    [{ wanted: true, hasFolder: true, resuming: true, savedPassphrase: null, typedPassphrase: '' }, { action: 'skip' }],
    [{ wanted: true, hasFolder: false, resuming: false, savedPassphrase: null, typedPassphrase: '' }, { action: 'skip' }],
    [{ wanted: true, hasFolder: true, resuming: false, savedPassphrase: 'kept', typedPassphrase: 'typed' }, { action: 'run', passphrase: 'kept' }],
    [{ wanted: true, hasFolder: true, resuming: false, savedPassphrase: null, typedPassphrase: 'typed' }, { action: 'run', passphrase: 'typed' }],
    [{ wanted: true, hasFolder: true, resuming: false, savedPassphrase: null, typedPassphrase: '' }, { action: 'ask' }],
  ])('safety backup %j', (input, decision) => {
    expect(safetyBackupDecision(input)).toEqual(decision);
  });
});

describe('link issues', () => {
  it.each<[string, unknown, Partial<ReturnType<typeof linkIssue>>]>([
    ['not empty', new LinkError('business_not_empty', 'x', { counts: { sales: 12, customers: 3 } }), { kind: 'business_not_empty', resumable: false, text: "It already holds 12 sales, 3 customers. Linking only works with an empty business, because this computer's data becomes the cloud copy. Nothing was changed. Choose another business or create a new one." }],
    ['not owner', new LinkError('not_owner', 'x', { status: 403 }), { needsSignIn: true, resumable: false, title: 'Only the owner can link' }],
    ['unauthorized', new LinkError('unauthorized', 'x'), { needsSignIn: true, resumable: true, title: 'Sign in again' }],
    ['interrupted', new LinkError('interrupted', 'x'), { resumable: true, needsSignIn: false, title: 'The connection was interrupted' }],
    ['failed', new LinkError('failed', 'This store has 20001 products; a merge handles at most 20000. Contact Kavra support.'), { kind: 'failed', text: 'This store has 20001 products; a merge handles at most 20000. Contact Kavra support. Nothing on this computer was changed.' }],
    ['cloud unreachable', new CloudError('x', 0), { kind: 'other', resumable: true, title: 'No internet connection' }],
    ['cloud refused 401', new CloudError('Expired', 401), { needsSignIn: true, resumable: false, text: 'Expired' }],
    ['prebackup', new PreBackupError('disk full'), { kind: 'prebackup', resumable: true, text: 'The safety backup failed: disk full Nothing was linked. Fix the problem (check the backup folder or the backup password) and press Continue, or go back and untick the safety backup.' }],
    ['registration refused', new TransportError('auth', 'HTTP 401', 401), { kind: 'register', needsSignIn: true, title: 'This computer could not be set up' }],
    ['registration offline', new TransportError('network', 'Failed to fetch'), { kind: 'register', resumable: true, needsSignIn: false, title: 'No internet connection' }],
    ['anything else', new Error('boom'), { kind: 'other', title: 'Something went wrong', text: 'boom Nothing on this computer was changed.' }],
  ])('%s', (_name, error, expected) => {
    expect(linkIssue(error)).toMatchObject(expected);
  });
});
