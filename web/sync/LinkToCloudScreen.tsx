// The "/settings/link" page: the owner of an offline store links it to a
// cloud business. Signs in to (or creates) the account, chooses or creates the
// business, makes a safety backup, runs a replace link or a merge check, review
// and merge, and finally switches the application to linked mode.

import { useEffect, useState, useSyncExternalStore, type FormEvent, type ReactElement } from 'react';
import styled from 'styled-components';
import {
  CloudError,
  TwoFactorRequired,
  cloudBusinesses,
  cloudConfig,
  cloudConfirmEmail,
  cloudCreateBusiness,
  cloudLogin,
  cloudMe,
  cloudResendConfirmation,
  cloudSignUp,
  isUnconfirmedEmail,
  signInErrorText,
} from '../cloud/account-requests';
import { CONFIRM_EMAIL_TITLE, confirmEmailText, resendLabel, useEmailConfirmation } from '../cloud/screens/email-confirmation';
import { shellFetch } from '../cloud/transport';
import { useAuth } from '../frame/contracts/auth';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { backupSettings } from '../store/backup-policy';
import { useDesktop } from '../store/desktop-context';
import { Button } from '../ui/buttons';
import { Field, FieldHint, Input, Label } from '../ui/fields';
import { ChoiceButton, Notice, ProgressBar } from '../ui/page';
import { DEVICE_PLATFORM, PRODUCT_NAME, nativeDeviceKey, registerDevice } from './device';
import { DeviceTokenSource } from './device-token';
import {
  conflictKey,
  linkResolutions,
  planMerge,
  registerAndLink,
  registerForLink,
  setLinkTarget,
  type LinkRunResult,
  type MergeOptions,
  type RegisterAndLinkDeps,
} from './link';
import { choiceFor, notHeldText, pendingLinkOf, resumeConfirmText, type PendingLink } from './link-resume';
import { PreBackupError, linkFlow, linkIssue, linkProgressPercent, safetyBackupDecision, type WizardBusiness } from './link-wizard';
import { SYNC_DATA_TIMEOUT_MS, SyncTransport } from './transport';

const NO_NETWORK_TEXT = 'There is no internet connection. Connect to the internet and press Link now again. Nothing was changed.';
const ASK_PASSWORD_TEXT = 'Type the backup password for the safety backup, or untick the box to link without one.';
const NAME_TEXT = 'Type the business name exactly as shown to confirm.';

function browserOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

export function LinkToCloudScreen() {
  const desktop = useDesktop();
  const auth = useAuth();
  const state = useSyncExternalStore(linkFlow.subscribe, linkFlow.get, linkFlow.get);
  const engine = desktop.store?.engine ?? null;
  const profile = desktop.install?.store;

  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [newName, setNewName] = useState(profile?.name ?? '');
  const [wantBackup, setWantBackup] = useState(true);
  const [backupPassword, setBackupPassword] = useState('');
  const [savedPassphrase, setSavedPassphrase] = useState<string | null | undefined>(undefined);
  const [code, setCode] = useState('');
  const [needsCode, setNeedsCode] = useState(false);
  const [creating, setCreating] = useState(false);
  const [userName, setUserName] = useState('');
  const [choices, setChoices] = useState<Record<string, string>>({});
  const [typedName, setTypedName] = useState('');
  const [backedUp, setBackedUp] = useState(false);
  const [pending, setPending] = useState<PendingLink | null>(null);
  // The cloud refused the new business until the account's e-mail is confirmed.
  const [confirming, setConfirming] = useState(false);

  // An unfinished link of this store goes straight to sign-in, to continue it.
  useEffect(() => {
    if (!engine) return;
    void pendingLinkOf(engine, desktop.install).then(
      (found) => {
        setPending(found);
        if (found && linkFlow.get().step === 'intro') linkFlow.dispatch({ type: 'start', resuming: true });
      },
      () => undefined,
    );
  }, [engine, desktop.install]);

  // The done step stays until the owner leaves the page in linked mode; the
  // switch to linked mode itself may remount the page, and must not end it.
  useEffect(() => {
    if (desktop.mode !== 'linked') return;
    return () => {
      if (linkFlow.get().step === 'done') linkFlow.reset();
    };
  }, [desktop.mode]);

  useEffect(() => {
    const manager = desktop.backup as { savedPassphrase?: () => Promise<string | null> } | null;
    if (!manager?.savedPassphrase) {
      setSavedPassphrase(null);
      return;
    }
    void manager.savedPassphrase().then(
      (value) => setSavedPassphrase(value || null),
      () => setSavedPassphrase(null),
    );
  }, [desktop.backup]);

  const hasFolder = Boolean(backupSettings(desktop.install).folder);
  const target = state.target;

  const signIn = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError('');
    try {
      const config = cloudConfig();
      if (creating) await cloudSignUp(config, { name: userName.trim(), email: email.trim(), password });
      const tokens = await cloudLogin(config, email.trim(), password, needsCode ? code.trim() : undefined);
      linkFlow.tokens.current = tokens;
      const list = await cloudBusinesses<WizardBusiness>(config, tokens.access_token);
      setPassword('');
      setCode('');
      setNeedsCode(false);
      setCreating(false);
      setConfirming(false);
      const businesses = list.business ?? [];
      linkFlow.dispatch({ type: 'signedIn', email: email.trim(), businesses });
      // A link started before carries on with its own business, when this account holds it.
      const own = pending ? businesses.find((business) => business.id === pending.businessId) : undefined;
      if (own) await choose(own, false);
    } catch (failure) {
      if (failure instanceof TwoFactorRequired) setNeedsCode(true);
      setError(signInErrorText(failure));
      linkFlow.dispatch({ type: 'signInFailed' });
    } finally {
      setBusy(false);
    }
  };

  /** Whether the owner may pick another business than the pending link's; sets the error when not. */
  const mayChoose = async (businessId: string | null): Promise<{ resuming: boolean } | null> => {
    if (!engine) return { resuming: false };
    const choice = await choiceFor(engine, desktop.install, businessId ?? '');
    if ('refused' in choice) {
      setError(choice.refused);
      return null;
    }
    return choice;
  };

  const choose = async (business: WizardBusiness, created: boolean) => {
    setError('');
    try {
      const choice = await mayChoose(business.id);
      if (!choice) return;
      if (!choice.resuming) setPending(null);
      if (desktop.settings) await setLinkTarget(desktop.settings, { businessId: business.id, name: business.name });
      linkFlow.dispatch({ type: 'chose', target: { id: business.id, name: business.name, created }, resuming: choice.resuming });
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  };

  /** Creates the business named in the form and chooses it; an unconfirmed e-mail asks for the confirmation first. */
  const createAndChoose = async () => {
    const tokens = linkFlow.tokens.current;
    if (!tokens) return;
    setBusy(true);
    setError('');
    try {
      // A new business cannot carry on a link that already sent commands elsewhere.
      if (!(await mayChoose(null))) return;
      const created = await cloudCreateBusiness<WizardBusiness>(cloudConfig(), tokens.access_token, {
        name: newName.trim(),
        email: state.email ?? '',
        phone_no: profile?.phone ?? '',
        address: profile?.address ?? '',
      });
      setConfirming(false);
      await choose(created, true);
    } catch (failure) {
      if (isUnconfirmedEmail(failure)) setConfirming(true);
      else setError(signInErrorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const createBusiness = async (event: FormEvent) => {
    event.preventDefault();
    await createAndChoose();
  };

  const confirmation = useEmailConfirmation({
    email: state.email ?? '',
    isConfirmed: async () => {
      const me = await cloudMe(cloudConfig(), linkFlow.tokens.current?.access_token ?? '');
      return me?.is_active !== false;
    },
    confirm: async (token) => {
      const fresh = await cloudConfirmEmail(cloudConfig(), token);
      if (typeof fresh?.access_token === 'string' && fresh.access_token !== '') {
        linkFlow.tokens.current = { access_token: fresh.access_token, refresh_token: fresh.refresh_token ?? '' };
      }
    },
    resend: async (address) => {
      await cloudResendConfirmation(cloudConfig(), address);
    },
    // Confirmed: carry on with the business the owner was creating.
    onConfirmed: createAndChoose,
    statusOf: (failure) => (failure instanceof CloudError && !failure.network ? failure.status : undefined),
    retryAfterOf: (failure) => (failure instanceof CloudError ? failure.retryAfterSeconds : 0),
    textOf: (failure, fallback) => {
      if (failure instanceof CloudError && (failure.network || !failure.detail) && fallback) return fallback;
      return signInErrorText(failure);
    },
  });

  const linkDeps = (businessId: string, merge?: MergeOptions, registered?: boolean): RegisterAndLinkDeps | null => {
    const tokens = linkFlow.tokens.current;
    if (!engine || !tokens) return null;
    const config = cloudConfig();
    const key = nativeDeviceKey(engine.deviceId);
    return {
      engine,
      baseUrl: config.baseUrl,
      clientId: config.clientId,
      userToken: tokens.access_token,
      businessId,
      fetch: shellFetch,
      deviceName: PRODUCT_NAME,
      registered,
      merge,
      register: (args) =>
        registerDevice({ ...args, baseUrl: config.baseUrl, clientId: config.clientId, platform: DEVICE_PLATFORM, key, fetch: shellFetch }),
      makeTransport: ({ deviceId }) => {
        const source = new DeviceTokenSource({ baseUrl: config.baseUrl, businessId, deviceId, key, fetch: shellFetch });
        return new SyncTransport({
          baseUrl: config.baseUrl,
          clientId: config.clientId,
          getToken: () => source.getToken(),
          fetch: shellFetch,
          timeoutMs: SYNC_DATA_TIMEOUT_MS,
        });
      },
      onProgress: ({ applied, total }) => linkFlow.dispatch({ type: 'progress', applied, total }),
    };
  };

  const finish = async (result: LinkRunResult) => {
    const businessId = target?.id ?? '';
    const tokens = linkFlow.tokens.current;
    // The switch to linked mode comes first: if it fails the wizard shows the failure instead of "Done".
    // The done step then stays, with what to recount, until the owner leaves the page.
    await desktop.completeLink(businessId);
    linkFlow.dispatch({
      type: 'succeeded',
      result: { total: result.total, attention: result.attention, rejected: result.rejected, resumed: result.resumed, stockReview: result.stockReview },
    });
    if (tokens && auth.adoptSession) {
      await auth.adoptSession(tokens, {
        id: businessId,
        name: target?.name ?? '',
        email: state.email ?? '',
        phone_no: profile?.phone ?? '',
        address: profile?.address ?? '',
      } as Parameters<NonNullable<typeof auth.adoptSession>>[1]);
    }
  };

  const linkNow = async () => {
    if (!engine || !target || !linkFlow.tokens.current || linkFlow.get().step === 'running') return;
    if (!browserOnline()) {
      setError(NO_NETWORK_TEXT);
      return;
    }
    const decision = safetyBackupDecision({
      wanted: wantBackup,
      hasFolder,
      resuming: state.resuming || backedUp,
      savedPassphrase: savedPassphrase ?? null,
      typedPassphrase: backupPassword,
    });
    if (decision.action === 'ask') {
      setError(ASK_PASSWORD_TEXT);
      return;
    }
    setError('');
    linkFlow.dispatch({ type: 'confirmed' });
    desktop.setLinkBusy(true);
    try {
      if (decision.action === 'run') {
        const result = await desktop.backup?.run('pre-link', decision.passphrase);
        if (!result?.ok) throw new PreBackupError(result?.error ?? 'no backup was made');
        setBackedUp(true);
      }
      const deps = linkDeps(target.id);
      if (!deps) throw new Error('The store is not open.');
      if (target.created || state.resuming) {
        await finish(await registerAndLink(deps));
      } else {
        await registerForLink(deps);
        const plan = await planMerge({ ...deps });
        setChoices({});
        setTypedName('');
        desktop.setLinkBusy(false);
        linkFlow.dispatch({ type: 'planned', plan });
      }
    } catch (failure) {
      linkFlow.dispatch({ type: 'failed', issue: linkIssue(failure) });
    } finally {
      desktop.setLinkBusy(false);
    }
  };

  const mergeNow = async () => {
    const plan = state.plan;
    if (!engine || !target || !plan || !linkFlow.tokens.current) return;
    if (typedName.trim() !== target.name) {
      setError(NAME_TEXT);
      return;
    }
    setError('');
    linkFlow.dispatch({ type: 'mergeConfirmed' });
    desktop.setLinkBusy(true);
    try {
      const merge: MergeOptions = {
        planId: plan.plan_id,
        confirmBusinessName: typedName,
        resolutions: linkResolutions(plan.conflicts, choices, 'cloud'),
      };
      const deps = linkDeps(target.id, merge, true);
      if (!deps) throw new Error('The store is not open.');
      await finish(await registerAndLink(deps));
    } catch (failure) {
      linkFlow.dispatch({ type: 'failed', issue: linkIssue(failure) });
    } finally {
      desktop.setLinkBusy(false);
    }
  };

  const errorNotice = error ? (
    <Notice $tone="error" role="alert">
      {error}
    </Notice>
  ) : null;
  const back = () => {
    setError('');
    linkFlow.dispatch({ type: 'back' });
  };

  let body: ReactElement;
  switch (state.step) {
    case 'intro':
      body = (
        <Stack>
          <h2>Connect this store to your Kavra cloud account</h2>
          <p>
            Your products, customers and sales are sent to a Kavra business, and the store keeps syncing from then on. Choose a new business
            and this computer's data becomes its first copy. Choose a business that already has data and you will first see what matches and
            what differs, and decide what to keep, before anything is merged.
          </p>
          <Notice $tone="warning">
            <b>You cannot go back after this.</b> Once connected, this store runs as a normal Kavra online account and cannot return to
            Offline-only. Nothing on this computer is deleted, and it can take several minutes.
          </Notice>
          <p>You need an internet connection and the Kavra account of the business owner.</p>
          {state.resuming ? (
            <Notice $tone="info">A link was started before and did not finish. Sign in again and press Continue to carry on where it stopped.</Notice>
          ) : null}
          <Actions>
            <Button type="button" onClick={() => linkFlow.dispatch({ type: 'start' })}>
              {state.resuming ? 'Continue linking' : 'Start'}
            </Button>
          </Actions>
        </Stack>
      );
      break;
    case 'signin': {
      const disabled = busy || !email || !password || (creating && !userName.trim()) || (needsCode && !code.trim());
      body = (
        <Stack as="form" onSubmit={(event: FormEvent) => void signIn(event)}>
          <h2>{creating ? 'Create your Kavra account' : 'Sign in to Kavra'}</h2>
          {creating ? (
            <Field>
              <Label htmlFor="link-name">Your name</Label>
              <Input id="link-name" value={userName} onChange={(e) => setUserName(e.target.value)} />
            </Field>
          ) : null}
          <Field>
            <Label htmlFor="link-email">Email</Label>
            <Input id="link-email" type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} />
          </Field>
          <Field>
            <Label htmlFor="link-password">Password</Label>
            <Input id="link-password" type="password" value={password} onChange={(e) => setPassword(e.target.value)} />
          </Field>
          {needsCode ? (
            <Field>
              <Label htmlFor="link-code">Two-factor code</Label>
              <Input id="link-code" inputMode="numeric" autoComplete="one-time-code" value={code} onChange={(e) => setCode(e.target.value)} />
            </Field>
          ) : null}
          {errorNotice}
          <Actions>
            <Button type="button" $variant="secondary" onClick={back}>
              Back
            </Button>
            <Button type="submit" disabled={disabled}>
              {busy ? 'Please wait...' : creating ? 'Create account' : 'Sign in'}
            </Button>
          </Actions>
          {needsCode ? null : (
            <Button
              type="button"
              $variant="link"
              onClick={() => {
                setCreating((was) => !was);
                setError('');
              }}
            >
              {creating ? 'I already have an account' : 'I do not have an account yet'}
            </Button>
          )}
        </Stack>
      );
      break;
    }
    case 'business':
      body = (
        <Stack>
          <h2>Choose the cloud business</h2>
          <p>{`Signed in as ${state.email ?? ''}. If the business already has products, customers or sales, you will see what matches before anything is merged.`}</p>
          {state.resuming && pending && pending.name && !state.businesses.some((business) => business.id === pending.businessId) ? (
            <Notice $tone="info">{notHeldText(pending.name)}</Notice>
          ) : null}
          {confirming ? (
            <Stack aria-label={CONFIRM_EMAIL_TITLE} role="group">
              <h3>{CONFIRM_EMAIL_TITLE}</h3>
              <Notice $tone="info">{`Kavra needs your email confirmed before it creates a business. ${confirmEmailText(state.email ?? '')}`}</Notice>
              {confirmation.info ? <Notice $tone="info" role="status">{confirmation.info}</Notice> : null}
              {confirmation.error ? (
                <Notice $tone="error" role="alert">
                  {confirmation.error}
                </Notice>
              ) : null}
              <Actions>
                <Button type="button" disabled={confirmation.busy || busy} onClick={() => void confirmation.checkConfirmed()}>
                  {confirmation.busy || busy ? 'Checking…' : 'I have confirmed, continue'}
                </Button>
                <Button
                  type="button"
                  $variant="secondary"
                  disabled={confirmation.busy || confirmation.countdown > 0}
                  onClick={() => void confirmation.resend()}
                >
                  {resendLabel(confirmation.countdown)}
                </Button>
              </Actions>
              <Stack
                as="form"
                onSubmit={(event: FormEvent) => {
                  event.preventDefault();
                  void confirmation.confirmPasted();
                }}
              >
                <Field>
                  <Label htmlFor="link-confirm-token">Or paste the link or code from the email</Label>
                  <Input
                    id="link-confirm-token"
                    autoComplete="off"
                    spellCheck={false}
                    value={confirmation.pasted}
                    onChange={(e) => confirmation.setPasted(e.target.value)}
                  />
                </Field>
                <Actions>
                  <Button type="submit" $variant="secondary" disabled={confirmation.busy || confirmation.pasted.trim() === ''}>
                    Confirm
                  </Button>
                </Actions>
              </Stack>
            </Stack>
          ) : null}
          {state.businesses.map((business) => (
            <ChoiceButton key={business.id} onClick={() => void choose(business, false)}>
              <strong>{business.name}</strong>
              <span>{business.email ?? ''}</span>
            </ChoiceButton>
          ))}
          <Stack as="form" onSubmit={(event: FormEvent) => void createBusiness(event)}>
            <Field>
              <Label htmlFor="link-new-business">Or create a new business</Label>
              <Input id="link-new-business" value={newName} onChange={(e) => setNewName(e.target.value)} />
            </Field>
            {errorNotice}
            <Actions>
              <Button type="button" $variant="secondary" onClick={back}>
                Back
              </Button>
              <Button type="submit" disabled={busy || newName.trim().length < 2}>
                Create and choose it
              </Button>
            </Actions>
          </Stack>
        </Stack>
      );
      break;
    case 'confirm':
      body = (
        <Stack>
          <h2>{`Ready to link to "${target?.name ?? ''}"`}</h2>
          <Notice $tone="warning">
            {state.resuming
              ? resumeConfirmText(target?.name ?? '')
              : target?.created
                ? `This computer's data becomes the cloud copy of "${target.name}".`
                : `This computer will be checked against "${target?.name ?? ''}" first. Nothing is merged until you have looked at what matches.`}
            {' Do not turn off the computer or close Kavra until it says it is done. If it is interrupted you can continue.'}
          </Notice>
          {state.resuming ? null : hasFolder ? (
            <>
              <label>
                <input type="checkbox" checked={wantBackup} onChange={(e) => setWantBackup(e.target.checked)} /> Make a safety backup first
                (recommended)
              </label>
              {wantBackup && !savedPassphrase ? (
                <Field>
                  <Label htmlFor="link-backup-password">Backup password</Label>
                  <Input id="link-backup-password" type="password" value={backupPassword} onChange={(e) => setBackupPassword(e.target.value)} />
                  <FieldHint>The password for your backups. Kavra does not have it saved on this computer.</FieldHint>
                </Field>
              ) : null}
            </>
          ) : (
            <Notice $tone="warning">No safety backup will be made, because no backup folder is set. We advise you to set one up in Backup first, then come back.</Notice>
          )}
          {errorNotice}
          <Actions>
            <Button type="button" $variant="secondary" onClick={back}>
              Back
            </Button>
            <Button type="button" onClick={() => void linkNow()}>
              {state.resuming ? 'Continue' : 'Link now'}
            </Button>
          </Actions>
        </Stack>
      );
      break;
    case 'running':
      body = (
        <Stack>
          <h2>Sending your store to the cloud...</h2>
          <ProgressBar $pct={linkProgressPercent(state.progress) ?? 35} label="Link progress" />
          <p>{`${state.progress ? `${state.progress.applied} of ${state.progress.total} records` : 'Starting...'}. Please keep Kavra open.`}</p>
        </Stack>
      );
      break;
    case 'review': {
      const plan = state.plan;
      const counts = plan?.counts ?? {};
      const countText = [
        ['items_matched', 'products match'],
        ['items_new', 'products are new'],
        ['customers_matched', 'customers match'],
        ['customers_new', 'customers are new'],
      ]
        .filter(([key]) => (counts[key] ?? 0) > 0)
        .map(([key, words]) => `${counts[key]} ${words}`)
        .join(', ');
      const setAll = (choice: string) => setChoices(Object.fromEntries((plan?.conflicts ?? []).map((c) => [conflictKey(c), choice])));
      body = (
        <Stack>
          <h2>{`What will happen to "${target?.name ?? ''}"`}</h2>
          <p>{countText || 'Nothing to compare.'}</p>
          {plan && plan.conflicts.length > 0 ? (
            <>
              <h3>{`These details differ (${plan.conflicts.length})`}</h3>
              {plan.conflicts.map((conflict) => {
                const key = conflictKey(conflict);
                const choice = choices[key] ?? 'cloud';
                return (
                  <fieldset key={key}>
                    <legend>{`${conflict.name ?? conflict.local_id} - ${conflict.field}`}</legend>
                    <label>
                      <input type="radio" name={key} checked={choice === 'cloud'} onChange={() => setChoices((c) => ({ ...c, [key]: 'cloud' }))} />
                      {` Keep the cloud: ${String(conflict.cloud)}`}
                    </label>
                    <label>
                      <input type="radio" name={key} checked={choice === 'local'} onChange={() => setChoices((c) => ({ ...c, [key]: 'local' }))} />
                      {` Keep mine: ${String(conflict.local)}`}
                    </label>
                  </fieldset>
                );
              })}
              <Actions>
                <Button type="button" $variant="secondary" onClick={() => setAll('cloud')}>
                  Keep cloud for all
                </Button>
                <Button type="button" $variant="secondary" onClick={() => setAll('local')}>
                  Keep mine for all
                </Button>
              </Actions>
            </>
          ) : null}
          {plan && plan.stock_review.length > 0 ? (
            <Notice $tone="warning">
              <b>{plan.stock_review.length}</b> product(s) were counted on both sides. Their stock will not be overwritten; only this computer's
              sales and changes are added on top of the cloud quantity. You will be asked to recount them.
            </Notice>
          ) : null}
          <Field>
            <Label htmlFor="link-confirm-name">{`Type the business name to confirm: ${target?.name ?? ''}`}</Label>
            <Input id="link-confirm-name" value={typedName} onChange={(e) => setTypedName(e.target.value)} />
          </Field>
          {errorNotice}
          <Actions>
            <Button type="button" $variant="secondary" onClick={back}>
              Back
            </Button>
            <Button type="button" disabled={typedName.trim() !== (target?.name ?? '')} onClick={() => void mergeNow()}>
              Merge now
            </Button>
          </Actions>
        </Stack>
      );
      break;
    }
    case 'failed': {
      const issue = state.issue;
      body = (
        <Stack>
          <Notice $tone="error" role="alert">
            <b>{`${issue?.title ?? ''}.`}</b> {issue?.text}
          </Notice>
          {state.progress ? <ProgressBar $pct={linkProgressPercent(state.progress)} label="Link progress" /> : null}
          {errorNotice}
          <Actions>
            {issue?.needsSignIn ? (
              <Button type="button" onClick={back}>
                Sign in again
              </Button>
            ) : issue?.resumable ? (
              <Button type="button" onClick={() => void linkNow()}>
                Continue
              </Button>
            ) : (
              <Button
                type="button"
                onClick={() => {
                  linkFlow.dispatch({ type: 'back' });
                  linkFlow.dispatch({ type: 'back' });
                }}
              >
                Choose another business
              </Button>
            )}
          </Actions>
        </Stack>
      );
      break;
    }
    case 'done': {
      const result = state.result;
      let text = 'Done. Your store is now on your Kavra online account and keeps sending to Kavra by itself.';
      if (result && result.attention > 0) text += ` ${result.attention} item(s) need a look in "Sending to Kavra".`;
      if (result && result.stockReview.length > 0) {
        const names = result.stockReview.slice(0, 8).map((entry) => entry.name).join(', ');
        text += ` Please recount ${result.stockReview.length} product(s): ${names}${result.stockReview.length > 8 ? '...' : ''}.`;
      }
      body = <Notice $tone="success">{text}</Notice>;
      break;
    }
    default:
      body = <></>;
  }

  return <PageLayout title="Link to the cloud">{body}</PageLayout>;
}

const Stack = styled.div`
  display: flex;
  flex-direction: column;
  gap: 1rem;
  max-width: 40rem;
  h2,
  h3,
  p {
    margin: 0;
  }
`;

const Actions = styled.div`
  display: flex;
  gap: 0.75rem;
`;
