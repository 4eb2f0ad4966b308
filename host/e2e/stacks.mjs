// What a browser run tells when something it waits for never comes (a server that does not end,
// a program that does not return, a test that never finishes): every process of the run with
// what it waits in, and the threads' stacks of the program's own processes where gdb is on the
// machine, so the failure names the wait instead of running into the suite's time limit.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';

// Only this process's own (the run's, or a test file's), not those of other runs beside it.
function reportProcesses(why) {
  console.error(`# ${why}: the processes and where they wait`);
  const ps = spawnSync('ps', ['-eo', 'pid,ppid,etimes,stat,wchan:32,args', '--forest'], { encoding: 'utf8', timeout: 10000 });
  const rows = (ps.stdout ?? '').split('\n').slice(1).map((l) => {
    const [pid, ppid] = l.trim().split(/\s+/).map(Number);
    return { pid, ppid, l };
  });
  const ours = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const r of rows) if (!ours.has(r.pid) && ours.has(r.ppid)) grew = ours.add(r.pid);
  }
  const mine = rows.filter((r) => ours.has(r.pid));
  console.error(mine.map((r) => r.l).join('\n'));
  if (!existsSync('/usr/bin/gdb')) return;
  for (const { pid, l } of mine) {
    if (!/\b(corvane|books_check) /.test(l)) continue;
    const gdb = spawnSync('/usr/bin/gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'thread apply all bt 30'],
      { encoding: 'utf8', timeout: 60000 });
    console.error(`## ${l.trim()}\n${(gdb.stdout ?? '').split('\n').filter((s) => /^(#|Thread )/.test(s)).join('\n')}`);
  }
}

// Waits for `child` to end, at most `ms`; past that, tells where everything waits, kills it and
// answers false.
export async function endsWithin(child, ms, what) {
  if (child.exitCode !== null || child.signalCode !== null) return true;
  let timer;
  const ended = await Promise.race([
    new Promise((r) => child.once('exit', () => r(true))),
    new Promise((r) => { timer = setTimeout(() => r(false), ms); }),
  ]);
  clearTimeout(timer);
  if (ended) return true;
  reportProcesses(`${what} did not end within ${ms / 1000} s`);
  child.kill('SIGKILL');
  await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once('exit', r)));
  return false;
}
