#!/usr/bin/env node
// Runs the cloud stand-in until interrupted:
//   node tools/cloud-standin/main.mjs [--port 8080] [--host 127.0.0.1] [--accounts accounts.json]
//     [--client-id ID] [--history-days 90] [--registration-reply json|empty]
// accounts.json holds [{"email", "password", "user"?, "businesses"?: [{"name", "id"?}]}]; the
// passwords stay in that file and are never printed.
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { startCloudStandin } from './standin.mjs';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '8080' },
    host: { type: 'string', default: '127.0.0.1' },
    accounts: { type: 'string' },
    'client-id': { type: 'string' },
    'history-days': { type: 'string' },
    'registration-reply': { type: 'string' },
  },
});

const accounts = values.accounts ? JSON.parse(readFileSync(values.accounts, 'utf8')) : [];
const standin = await startCloudStandin({
  port: Number(values.port),
  host: values.host,
  accounts,
  clientId: values['client-id'],
  historyDays: values['history-days'] === undefined ? undefined : Number(values['history-days']),
  registrationReply: values['registration-reply'],
});
console.log(`Cloud stand-in listening; API base ${standin.url} (${accounts.length} account(s))`);

const stop = () => {
  void standin.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
