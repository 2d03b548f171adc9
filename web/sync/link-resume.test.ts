import { describe, expect, it } from 'vitest';
import type { InstallRecord } from '../store/settings';
import { META_LINK_BUSINESS, META_LINK_ID, META_LINK_MODE, META_LINK_TOTAL } from './link';
import { choiceFor, pendingLinkOf, sentElsewhereText } from './link-resume';

function engineWith(meta: Record<string, string>, settled: number) {
  return {
    meta,
    getMeta: async (key: string) => meta[key] ?? null,
    deleteMeta: async (key: string) => void delete meta[key],
    commandCounts: async () => ({ pending: 3, applied: settled, adjusted: 0, attention: 0, rejected: 0 }),
  };
}

const install = { mode: 'offline', linkTarget: { businessId: 'first', name: 'First Shop' } } as InstallRecord;
const savedLink = { [META_LINK_ID]: 'L1', [META_LINK_TOTAL]: '6', [META_LINK_BUSINESS]: 'first', [META_LINK_MODE]: 'merge' };

describe('a link started before', () => {
  it('names the business it goes to, and whether commands already reached it', async () => {
    expect(await pendingLinkOf(engineWith({ ...savedLink }, 2), install)).toEqual({ businessId: 'first', name: 'First Shop', sent: true });
    expect(await pendingLinkOf(engineWith({}, 0), install)).toBeNull();
  });

  it.each<[string, Record<string, string>, number, string, unknown, Record<string, string>]>([
    ['no link pending: any business starts afresh', {}, 0, 'second', { resuming: false }, {}],
    ['its own business carries it on', savedLink, 2, 'first', { resuming: true }, savedLink],
    ['another business, nothing sent yet: the link is given up', savedLink, 0, 'second', { resuming: false }, {}],
    ['another business after commands were sent: refused, the link kept', savedLink, 2, 'second', { refused: sentElsewhereText('First Shop') }, savedLink],
  ])('%s', async (_name, meta, settled, chosen, expected, metaAfter) => {
    const engine = engineWith({ ...meta }, settled);
    expect(await choiceFor(engine, install, chosen)).toEqual(expected);
    expect(engine.meta).toEqual(metaAfter);
  });
});
