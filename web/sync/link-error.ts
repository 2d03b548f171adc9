// Why linking an offline store to a business failed, and whether it may resume.

export type LinkErrorKind =
  | 'business_not_empty'
  | 'plan_stale'
  | 'link_in_progress'
  | 'not_owner'
  | 'unauthorized'
  | 'name_mismatch'
  | 'interrupted'
  | 'failed';

export class LinkError extends Error {
  readonly kind: LinkErrorKind;
  readonly counts?: Record<string, number>;
  readonly status?: number;

  constructor(kind: LinkErrorKind, message: string, options: { counts?: Record<string, number>; status?: number } = {}) {
    super(message);
    this.name = 'LinkError';
    this.kind = kind;
    if (options.counts) this.counts = options.counts;
    if (options.status !== undefined) this.status = options.status;
  }

  get resumable(): boolean {
    return this.kind === 'interrupted';
  }
}
