// One cloud business as the stand-in keeps it: its documents, the change log,
// devices, commands seen and links, and the records it keeps only in the cloud.
import { createOnline } from './online.mjs';

// The collections the cloud keeps for every business from its start, empty or
// not, and so lists in every snapshot. A collection that appeared in the list
// only with its first document would look new to every device that had already
// downloaded, and each would download the whole business again.
const ALWAYS_LISTED = ['inventory_items', 'categories', 'customers', 'sales', 'shifts', 'cash_movements'];

export class Business {
  constructor(record, seed) {
    this.record = record;
    this.online = createOnline(record, seed);
    this.docs = new Map(ALWAYS_LISTED.map((name) => [name, new Map()]));
    this.log = [];
    this.seq = 0;
    this.oldestCursor = 0;
    this.devices = new Map();
    this.verdicts = new Map();
    this.links = [];
    /** Ids a merge matched: this computer's id -> the business's record. */
    this.idMoves = new Map();
  }

  collection(name) {
    if (!this.docs.has(name)) this.docs.set(name, new Map());
    return this.docs.get(name);
  }

  get(collection, id) {
    return this.docs.get(collection)?.get(id) ?? null;
  }

  write(collection, id, payload) {
    this.collection(collection).set(id, payload);
    this.seq += 1;
    this.log.push({ seq: this.seq, op: 'upsert', collection, doc_id: id, payload });
  }

  remove(collection, id) {
    this.docs.get(collection)?.delete(id);
    this.seq += 1;
    this.log.push({ seq: this.seq, op: 'delete', collection, doc_id: id });
  }

  counts() {
    const out = {};
    for (const [name, docs] of this.docs) if (docs.size > 0) out[name] = docs.size;
    return out;
  }

  hasData() {
    return Object.keys(this.counts()).length > 0;
  }
}
