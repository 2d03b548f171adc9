// The link wizard's state, kept outside the screen so leaving the page and
// coming back finds the same step, and the application shell can read it.
// The cloud tokens of the wizard's sign-in sit beside the state, never in it.
// This part holds no cloud code: the shell reads it from the page's start.

import type { CloudTokens } from '../cloud/account-requests';
import type { MergePlan, StockReviewEntry } from './link';

export type WizardStep = 'intro' | 'signin' | 'business' | 'confirm' | 'running' | 'review' | 'done' | 'failed';

export interface WizardBusiness {
  id: string;
  name: string;
  email?: string;
}

export interface LinkIssue {
  kind: string;
  resumable: boolean;
  needsSignIn: boolean;
  title: string;
  text: string;
}

export interface WizardResult {
  total: number;
  attention: number;
  rejected: number;
  resumed: boolean;
  stockReview: StockReviewEntry[];
}

export interface WizardState {
  step: WizardStep;
  businesses: WizardBusiness[];
  progress: { applied: number; total: number } | null;
  resuming: boolean;
  email?: string;
  target?: { id: string; name: string; created: boolean };
  plan?: MergePlan;
  issue?: LinkIssue;
  result?: WizardResult;
}

export type WizardAction =
  | { type: 'start'; resuming?: boolean }
  | { type: 'signedIn'; email: string; businesses: WizardBusiness[] }
  | { type: 'signInFailed' }
  /** `resuming` says whether this business carries on the link started before (false gives it up). */
  | { type: 'chose'; target: { id: string; name: string; created: boolean }; resuming?: boolean }
  | { type: 'back' }
  | { type: 'confirmed' }
  | { type: 'planned'; plan: MergePlan }
  | { type: 'mergeConfirmed' }
  | { type: 'progress'; applied: number; total: number }
  | { type: 'succeeded'; result: WizardResult }
  | { type: 'failed'; issue: LinkIssue };

export const FRESH_WIZARD: WizardState = Object.freeze({ step: 'intro', businesses: [], progress: null, resuming: false }) as WizardState;

function without<K extends keyof WizardState>(state: WizardState, ...keys: K[]): WizardState {
  const copy = { ...state };
  for (const key of keys) delete copy[key];
  return copy;
}

export function linkWizardReducer(state: WizardState, action: WizardAction): WizardState {
  switch (action.type) {
    case 'start':
      if (state.step !== 'intro') return state;
      return { ...state, step: 'signin', resuming: action.resuming ?? state.resuming };
    case 'signedIn':
      if (state.step !== 'signin' && state.step !== 'failed') return state;
      return { ...without(state, 'issue'), step: 'business', email: action.email, businesses: action.businesses };
    case 'chose':
      if (state.step !== 'business') return state;
      return { ...state, step: 'confirm', target: action.target, resuming: action.resuming ?? state.resuming };
    case 'back':
      switch (state.step) {
        case 'confirm':
          return { ...without(state, 'target'), step: 'business' };
        case 'business':
          return { ...state, step: 'signin' };
        case 'signin':
          return { ...state, step: 'intro' };
        case 'review':
          return { ...without(state, 'plan'), step: 'confirm' };
        case 'failed':
          return { ...without(state, 'issue', 'plan'), step: state.issue?.needsSignIn ? 'signin' : 'confirm' };
        default:
          return state;
      }
    case 'confirmed':
      if ((state.step !== 'confirm' && state.step !== 'failed') || !state.target) return state;
      return { ...without(state, 'issue'), step: 'running', progress: null };
    case 'planned':
      if (state.step !== 'running') return state;
      return { ...state, step: 'review', plan: action.plan, progress: null };
    case 'mergeConfirmed':
      if (state.step !== 'review') return state;
      return { ...without(state, 'issue'), step: 'running', progress: null };
    case 'progress':
      if (state.step !== 'running') return state;
      return { ...state, progress: { applied: action.applied, total: action.total } };
    case 'succeeded':
      if (state.step !== 'running') return state;
      return {
        ...state,
        step: 'done',
        result: action.result,
        progress: state.progress ? { ...state.progress, applied: state.progress.total } : null,
      };
    case 'failed':
      if (state.step !== 'running' && state.step !== 'confirm' && state.step !== 'review') return state;
      return { ...state, step: 'failed', issue: action.issue };
    default:
      return state;
  }
}

export interface LinkFlow {
  get(): WizardState;
  subscribe(listener: () => void): () => void;
  dispatch(action: WizardAction): void;
  reset(): void;
  tokens: { current: CloudTokens | null };
}

export function createLinkFlow(): LinkFlow {
  let state = FRESH_WIZARD;
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const flow: LinkFlow = {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    dispatch(action) {
      const next = linkWizardReducer(state, action);
      if (next === state) return;
      state = next;
      notify();
    },
    reset() {
      state = FRESH_WIZARD;
      flow.tokens.current = null;
      notify();
    },
    tokens: { current: null },
  };
  return flow;
}

/** The page's one wizard. */
export const linkFlow: LinkFlow = createLinkFlow();
