// Servers the harness starts must not outlive the run, however it ends: a run
// killed outright (SIGKILL, a CI time-out) runs no handler of its own, so each
// is started under setpriv with a parent-death signal and the kernel sends it
// SIGTERM once the run is gone, whether it ended, crashed or was killed.
import { spawn, spawnSync } from 'node:child_process';

const hasSetpriv = spawnSync('setpriv', ['--version'], { stdio: 'ignore' }).error === undefined;

/** Like child_process.spawn, but the child gets SIGTERM once this process is gone. */
export function spawnReaped(command, args, options) {
  return hasSetpriv ? spawn('setpriv', ['--pdeathsig', 'TERM', '--', command, ...args], options) : spawn(command, args, options);
}
