// The browser test of the real program: makes a sample company in a temporary folder with
// `corvane init --demo`, serves it with `corvane serve`, and drives it in headless Chromium.
// Fails, saying what is missing, without Chromium or playwright-core (scripts/setup.sh
// installs both).
//
//   CRV_CORVANE          the corvane program
//   CRV_E2E_PLAYWRIGHT   the folder whose node_modules holds playwright-core
//                        (default: platform/web/e2e of this source tree)
//   CRV_E2E_CHROMIUM     the browser (default /usr/bin/chromium)
//   CRV_E2E_RESULTS      where screenshots go
//   CRV_E2E_ONLY         run only the test files whose names contain this
//   CRV_E2E_SHARD        K/N: run only the files of shard K of N (ctest runs the N side by side)
import { appendFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { endsWithin } from './stacks.mjs';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const chromium = process.env.CRV_E2E_CHROMIUM || '/usr/bin/chromium';
const playwrightHome = process.env.CRV_E2E_PLAYWRIGHT || path.join(here, '..', '..', 'platform', 'web', 'e2e');
const corvane = process.env.CRV_CORVANE;
if (!existsSync(chromium)) {
  console.log(`cannot run: no Chromium at ${chromium}`);
  process.exit(1);
}
if (!existsSync(path.join(playwrightHome, 'node_modules', 'playwright-core'))) {
  console.log(`cannot run: no playwright-core in ${playwrightHome}: run scripts/setup.sh (it runs "npm ci" there)`);
  process.exit(1);
}
if (!corvane || !existsSync(corvane)) {
  console.log('cannot run: set CRV_CORVANE to the corvane program');
  process.exit(1);
}

// Seconds each file took in a sanitized build beside the rest of the suite: what the shards are
// balanced by. A file not listed counts as a long one until it is.
const fileSeconds = {
  'optionswalk.test.mjs': 600,
  'firmcompany.test.mjs': 450,
  'visible.test.mjs': 360,
  'host.test.mjs': 265,
  'menukeys.test.mjs': 265,
  'inuse.test.mjs': 245,
  'tmkill.test.mjs': 195,
  'keyboard.test.mjs': 400,
  'form.test.mjs': 130,
  'repetitive.test.mjs': 110,
  'designedforms.test.mjs': 100,
  'letters.test.mjs': 50,
  'draw.test.mjs': 50,
  'lineup.test.mjs': 45,
  'systempassword.test.mjs': 45,
  'typing.test.mjs': 45,
  'invoice.test.mjs': 35,
  'cashtyping.test.mjs': 35,
  'receipts.test.mjs': 30,
  'credithold.test.mjs': 45,
  'clerkdetails.test.mjs': 30,
  'reportformats.test.mjs': 25,
  'yeartyped.test.mjs': 90,
};
const unlistedSeconds = 120;
// A test that has not ended after this long is failed, and a shard's files that have not all
// ended after the shard's limit are stopped, each saying where the processes wait: a wait that
// never ends is a fault to be named, not the suite's time running out.
const testLimitMs = 20 * 60 * 1000;
const shardLimitMs = Number(process.env.CRV_E2E_SHARD_LIMIT_S || 2700) * 1000;

// CRV_E2E_SHARD "K/N": the files of shard K of N, the longest placed first, each on the shard
// with the least so far, so the shards end near one another. Each shard is a run of its own, on
// a company and a server of its own, so shards run side by side.
function shardOf(files, shard) {
  if (!shard) return files;
  const m = /^(\d+)\/(\d+)$/.exec(shard);
  if (!m || Number(m[1]) < 1 || Number(m[1]) > Number(m[2])) throw new Error(`CRV_E2E_SHARD "${shard}" is not K/N`);
  const [k, n] = [Number(m[1]), Number(m[2])];
  const load = new Array(n).fill(0);
  const mine = [];
  const cost = (f) => fileSeconds[f] ?? unlistedSeconds;
  for (const f of [...files].sort((a, b) => cost(b) - cost(a) || a.localeCompare(b))) {
    const least = load.indexOf(Math.min(...load));
    load[least] += cost(f);
    if (least === k - 1) mine.push(f);
  }
  return mine.sort();
}

// CRV_E2E_ONLY: only the test files whose names contain it; CRV_E2E_SHARD: only this shard's.
const tests = shardOf(readdirSync(here).filter((f) => f.endsWith('.test.mjs') && f.includes(process.env.CRV_E2E_ONLY ?? ''))
  .sort(), process.env.CRV_E2E_SHARD).map((f) => path.join(here, f));
console.log(`# browser test files: ${tests.map((f) => path.basename(f)).join(' ') || 'none in this run'}`);
// A run left no file (CRV_E2E_ONLY chose another shard's) has nothing to do: node's runner, given
// no file, would look for tests in the current folder.
if (!tests.length) process.exit(0);

const root = mkdtempSync(path.join(os.tmpdir(), 'crv-host-e2e-'));
const company = path.join(root, 'company');
const mail = path.join(root, 'mail');
const password = randomBytes(12).toString('hex');
let server = null;
let smtp = null;
let status = 1;

// A real SMTP server on 127.0.0.1 (Debian's python3 with aiosmtpd) that keeps what it gets.
async function startSmtp() {
  mkdirSync(mail);
  const script = path.join(here, '..', '..', 'platform', 'components', 'mail', 'tests', 'smtp_server.py');
  smtp = spawn('/usr/bin/python3', [script, '--dir', mail, '--max-seconds', '1500'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    smtp.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /PORT (\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    smtp.on('exit', (code) => reject(new Error(`the SMTP server ended (${code})`)));
  });
}

try {
  const made = spawnSync(corvane, ['init', company, '--demo', '--password-stdin', '--key-folder', path.join(root, 'keys')],
    { input: `${password}\n` });
  if (made.status !== 0) throw new Error(`corvane init failed: ${made.stderr}`);
  // The books' first reading, before any test moves money (see checkBooks in session.mjs).
  if (process.env.CRV_BOOKS_CHECK) spawnSync(process.env.CRV_BOOKS_CHECK, [company, '--ledger-moved-since', path.join(company, 'books-first-reading.txt')]);
  const smtpPort = await startSmtp();
  // The company's mail settings point at it (only the Email section has these keys).
  const setup = path.join(company, 'settings', 'QYSetup.ini');
  writeFileSync(setup, readFileSync(setup, 'utf8').replace(/^Server=.*$/m, 'Server=127.0.0.1')
    .replace(/^Port=.*$/m, `Port=${smtpPort}`));
  server = spawn(corvane, ['serve', company, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  // What the server logs goes on to this run's output and into a file the tests read.
  const serverLog = path.join(root, 'server.log');
  server.stderr.on('data', (chunk) => {
    process.stderr.write(chunk);
    appendFileSync(serverLog, chunk);
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      appendFileSync(serverLog, chunk);
      out += chunk;
      const m = /Open (\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`corvane serve ended (${code})`)));
  });
  // Run without blocking, so the server's log keeps flowing into its file meanwhile.
  const runner = spawn(process.execPath, ['--test', '--test-concurrency=1', `--test-timeout=${testLimitMs}`, '--test-reporter=tap', ...tests], {
    stdio: 'inherit',
    env: { ...process.env, CRV_E2E_URL: url, CRV_E2E_USER: 'ADM', CRV_E2E_PASSWORD: password,
           CRV_E2E_SERVER_LOG: serverLog, CRV_E2E_COMPANY: company, CRV_E2E_PLAYWRIGHT: playwrightHome, CRV_E2E_CHROMIUM: chromium,
           CRV_E2E_MAIL: mail },
  });
  if (await endsWithin(runner, shardLimitMs, `the browser tests of ${process.env.CRV_E2E_SHARD ?? 'this run'}`)) status = runner.exitCode ?? 1;
} catch (e) {
  console.error(e.message);
} finally {
  if (server && server.exitCode === null) {
    server.kill('SIGTERM');
    if (!await endsWithin(server, 60000, 'corvane serve, sent SIGTERM,')) status = 1;
  }
  if (smtp && smtp.exitCode === null) {
    smtp.kill('SIGTERM');
    if (!await endsWithin(smtp, 60000, 'the SMTP server, sent SIGTERM,')) status = 1;
  }
  rmSync(root, { recursive: true, force: true });
}
process.exit(status);
