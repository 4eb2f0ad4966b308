// The time-and-material hand-off of the real program, killed: a sample company of its own
// served by a `corvane serve` of its own, the hand-off's invoice form open, then every process
// of the server killed at once (SIGKILL, the session's worker first). Served again, the
// invoice batch list opens on a company that holds the whole invoice or nothing of it: no line
// without its invoice, and no invoice made up for one. Cancel writes nothing; OK writes the
// invoice with its line; OK with a kill right behind it leaves the whole invoice or nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { closeBrowser, control as ctl, openBrowser, saveAnswering, screenshot, serveCompany, settled as settledOn, stopServer, tmBillingFor, windowIn } from './session.mjs';

const password = 'Tm-kill-test-4711';
const root = mkdtempSync(path.join(os.tmpdir(), 'crv-tmkill-'));
const company = path.join(root, 'company');
const database = path.join(company, 'company.db');
let server = null;
let address = '';
let session = null;
let page = null;

const sql = (query) => {
  const r = spawnSync('sqlite3', [database, query], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
};
// What the invoice tables hold: invoices, lines, and lines without their invoice.
const state = () => ({
  invoices: Number(sql('SELECT count(*) FROM "ARINVB"')),
  lines: Number(sql('SELECT count(*) FROM "ARDETB"')),
  orphans: Number(sql('SELECT count(*) FROM "ARDETB" WHERE "InvoiceID" NOT IN (SELECT "InvoiceID" FROM "ARINVB")')),
  blank: Number(sql('SELECT count(*) FROM "ARINVB" WHERE "CustomerID" = 0')),
});
const billings = () => Number(sql(`SELECT count(*) FROM "ARDETB" d JOIN "ARINVB" i ON i."InvoiceID" = d."InvoiceID"
  WHERE trim(d."ItemID") = 'BILL' AND trim(d."Description") = 'T&M Billing' AND trim(i."JobID") = '24-101'`));

async function serve() {
  ({ server, at: address } = await serveCompany(company, { quiet: true }));
}

// Every process the server started (its worker launcher, the sessions' workers), deepest first.
function descendants(pid) {
  const ps = spawnSync('ps', ['-e', '-o', 'pid=,ppid='], { encoding: 'utf8' }).stdout.trim().split('\n')
    .map((l) => l.trim().split(/\s+/).map(Number));
  const below = [];
  const walk = (p) => {
    for (const [child, parent] of ps) {
      if (parent === p) {
        walk(child);
        below.push(child);
      }
    }
  };
  walk(pid);
  return below;
}

// The whole server killed at once: nothing of it gets to close a window.
async function killServer() {
  const gone = new Promise((r) => server.once('exit', r));
  for (const pid of [...descendants(server.pid), server.pid]) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch { /* gone already */ }
  }
  await gone;
  server = null;
  await closeBrowser(session);
  session = null;
}

const settled = () => settledOn(page);

async function signIn() {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await page.goto(address);
  await page.getByLabel('User').fill('ADM');
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await windowIn(page, 'Corvane Accounts Receivable').waitFor();
}

// The invoice batch list opened (its opening upkeep runs) and closed again.
async function openBatchList() {
  const menu = windowIn(page, 'Corvane Accounts Receivable');
  await ctl(menu, '?Open:BrowseARBatch').click();
  const list = windowIn(page, 'Accounts Receivable Invoices');
  await ctl(list, '?Browse:1').waitFor();
  await settled();
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
}

// The hand-off for job 24-101 up to its invoice form, which shows the line it bills.
async function openBilling() {
  const tm = await tmBillingFor(page, '24-101');
  await ctl(tm, '?InsertTM').click();
  const form = windowIn(page, 'Adding a Trade Invoice in Batch');
  await ctl(form, '?Browse:1').getByText('T&M Billing').first().waitFor();
  await settled();
  return { tm, form };
}

// OK on the form, its questions answered as they come, until the hand-off's list is back.
async function okAndAnswer(form) {
  await saveAnswering(page, form);
  const ask = page.getByRole('alertdialog');
  if (await ask.count()) await ask.getByRole('button', { name: 'OK' }).click();
}

before(async () => {
  const made = spawnSync(process.env.CRV_CORVANE, ['init', company, '--demo', '--password-stdin', '--key-folder',
    path.join(root, 'keys')], { input: `${password}\n` });
  assert.equal(made.status, 0, String(made.stderr));
  await serve();
  await signIn();
});

after(async () => {
  await closeBrowser(session);
  await stopServer(server);
  rmSync(root, { recursive: true, force: true });
});

test('a T&M billing killed with its form open leaves no line and no invoice made up for it', async () => {
  await openBatchList();
  const start = state();
  assert.equal(start.orphans, 0);
  await openBilling();
  await screenshot(page, 'tmkill-01-form-open');
  await killServer();
  console.log('left by the kill:', JSON.stringify(state()));
  assert.equal(state().invoices, start.invoices, 'no invoice was saved');
  const signedOn = () => sql('SELECT group_concat(trim("UserID")) FROM "NETUSER"');
  assert.equal(signedOn(), 'ADM', 'the killed server could not sign its user off');

  await serve();
  assert.equal(signedOn(), '', 'a server starting again signs off whom the killed one left signed on');
  await signIn();
  assert.equal(signedOn(), 'ADM');
  await openBatchList();
  assert.deepEqual(state(), start, 'no line without its invoice, and no invoice made up');
});

test('a cancelled T&M billing writes nothing, and its OK writes the invoice with its line', async () => {
  const start = state();
  const { tm, form } = await openBilling();
  await ctl(form, '?Cancel').click();
  for (let i = 0; i < 20 && await form.count(); i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) await ask.getByRole('button', { name: /^(Yes|OK)$/ }).first().click();
    await sleep(250);
  }
  await form.waitFor({ state: 'detached' });
  assert.deepEqual(state(), start, 'Cancel leaves nothing');
  await ctl(tm, '?Close').click();
  await tm.waitFor({ state: 'detached' });

  const again = await openBilling();
  await okAndAnswer(again.form);
  const saved = state();
  assert.equal(saved.invoices, start.invoices + 1);
  assert.equal(saved.lines, start.lines + 1);
  assert.equal(saved.orphans, 0);
  assert.equal(billings(), 1, 'the invoice holds its T&M line');
  await ctl(again.tm, '?Close').click();
  await again.tm.waitFor({ state: 'detached' });
});

test('a T&M billing killed just after its OK leaves the whole invoice or nothing', async () => {
  for (const wait of [0, 20, 100]) {
    const start = state();
    const before = billings();
    const { form } = await openBilling();
    await ctl(form, '?OK').click({ noWaitAfter: true });
    await sleep(wait);
    await killServer();
    await serve();
    await signIn();
    await openBatchList();
    const now = state();
    const whole = billings() - before;
    console.log(`killed ${wait} ms after OK: ${whole ? 'saved' : 'nothing'}`);
    assert.equal(now.orphans, 0, `${wait} ms: no line without its invoice`);
    assert.equal(now.blank, start.blank, `${wait} ms: no invoice made up`);
    assert.ok(whole === 0 || whole === 1);
    assert.equal(now.invoices, start.invoices + whole, `${wait} ms`);
    assert.equal(now.lines, start.lines + whole, `${wait} ms`);
  }
});
