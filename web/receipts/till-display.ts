// The till's side of the customer display, as the till hands it over: its own
// state (the feed) turned into the display's record, sent only when the
// record's JSON differs from the last one sent, sent again when the display
// says hello, and the idle record when the till closes.

import type { TillDisplayFeed } from '../till/extras';
import { parseDepositAccount } from '../online/wallet-model';
import { onCustomerDisplayHello, publishCustomerDisplay } from './display-channel';
import {
  customerDisplayStore,
  doneDisplayState,
  idleDisplayState,
  toCustomerDisplayState,
  type CustomerDisplayBank,
  type CustomerDisplayState,
  type CustomerDisplayStore,
  type TillDisplayInput,
} from './display-state';
import { readReceiptSettings, type ReceiptSettings } from './settings';

type StoreSettings = Pick<ReceiptSettings, 'message' | 'font'>;

/** The display's store block from the till's one and this computer's receipt settings. */
export function tillDisplayStore(store: TillDisplayFeed['store'], settings: StoreSettings): CustomerDisplayStore {
  return customerDisplayStore(
    { name: store.name, profile_photo_url: store.logo, address: store.address, phone_no: store.phone },
    settings,
  );
}

/** The transfer account from the raw reply of the account query; null when none is set up. */
export function tillDisplayBank(reply: unknown): CustomerDisplayBank | null {
  const account = parseDepositAccount(reply);
  if (!account) return null;
  return { number: account.number, name: account.name || null, bank: account.bank || null };
}

/** The display's input from the till's feed. */
export function tillDisplayInput(feed: TillDisplayFeed, settings: StoreSettings): TillDisplayInput {
  const { done, waiting } = feed;
  return {
    tax: feed.taxConfig,
    draft: feed.cart,
    method: feed.method,
    tendered: feed.tendered,
    reviewing: feed.reviewing,
    transferIn: feed.hasDeposit,
    latestKey: feed.latestKey,
    servedBy: feed.operatorName,
    bank: tillDisplayBank(feed.depositAccount),
    store: tillDisplayStore(feed.store, settings),
    at: feed.at,
    done: done ? doneDisplayState(done.cart, done.method, done.tendered, done.taxConfig) : null,
    waiting: waiting ? { draft: waiting.cart, transferIn: waiting.matched } : null,
  };
}

export interface TillDisplayLink {
  /** Sends the record of the till's state unless it is the one sent last. */
  publish(feed: TillDisplayFeed): void;
  /** Calls the till back when the display says hello, after sending the latest record again. */
  onHello(listener: () => void): () => void;
  /** The till closed: the display shows the store's idle view. */
  idle(store: TillDisplayFeed['store']): void;
  /** The receipt settings changed: the store block may read differently. */
  refresh(): void;
}

export interface TillDisplayDeps {
  send: (state: CustomerDisplayState) => unknown;
  onHello: (callback: () => void) => () => void;
  settings: () => StoreSettings;
}

const defaultDeps: TillDisplayDeps = {
  send: publishCustomerDisplay,
  onHello: onCustomerDisplayHello,
  settings: readReceiptSettings,
};

export function createTillDisplayLink(deps: TillDisplayDeps = defaultDeps): TillDisplayLink {
  let feed: TillDisplayFeed | null = null;
  let lastSent: string | null = null;
  let closed = false;

  const send = (state: CustomerDisplayState, force = false) => {
    const json = JSON.stringify(state);
    if (!force && json === lastSent) return;
    lastSent = json;
    void deps.send(state);
  };
  const publish = (next: TillDisplayFeed, force = false) => {
    feed = next;
    closed = false;
    send(toCustomerDisplayState(tillDisplayInput(next, deps.settings())), force);
  };

  return {
    publish: (next) => publish(next),
    onHello(listener) {
      // A till that listens again after saying it closed is still open (an
      // effect run twice, or run again): its sale goes back on the display,
      // since the till itself sends only what changed.
      if (closed && feed) publish(feed);
      return deps.onHello(() => {
        if (feed && !closed) publish(feed, true);
        listener();
      });
    },
    idle(store) {
      closed = true;
      send(idleDisplayState(tillDisplayStore(store, deps.settings())));
    },
    refresh() {
      if (feed && !closed) publish(feed);
    },
  };
}
