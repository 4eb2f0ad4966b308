// Invoices entered under a batch's "Repetitive Insert" in a firm's own company (made without the
// sample, as `corvane init` makes it): two invoices into one batch and three into another, each
// typed into the form that stays open on the next invoice after OK. Both batches then list every
// invoice, print every one on the proof listing with the batch's total, and post every one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import {
  checkBooks,
  addInvoiceLine, control as ctl, openBrowser, pdfFromPreview, pdfText, results, screenshot, serveCompany, settled as settledOn,
  signIn, signOutAndClose, stopServer, typeInto, windowIn,
} from './session.mjs';

const corvane = process.env.CRV_CORVANE;
const root = mkdtempSync(path.join(os.tmpdir(), 'crv-repeat-e2e-'));
const folder = path.join(root, 'harbor');
const password = randomBytes(12).toString('hex');

let server;
let session;
let page;

const win = (caption) => windowIn(page, caption);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, `repeat-${name}`);
const money = (text) => Number(String(text).replace(/[,$\s]/g, ''));
// An amount as the windows and reports show it, escaped for a regular expression.
const shown = (n) => n.toLocaleString('en-US', { minimumFractionDigits: 2 }).replace(/[.,]/g, '\\$&');

const settled = () => settledOn(page, 250);
const type = (w, id, text) => typeInto(page, w, id, text);

async function valueOf(w, id) {
  const c = ctl(w, id);
  const input = (await c.locator('input').count()) ? c.locator('input').first() : c;
  return (await input.inputValue()).trim();
}

// Answers a question the window asks, if one is up: `answer(text)` names the button.
async function answerAny(answer) {
  const ask = page.getByRole('alertdialog');
  if (!(await ask.count())) return false;
  const text = await ask.textContent();
  console.log('asked:', text);
  await ask.getByRole('button', { name: answer(text) }).first().click();
  await settled();
  return true;
}

// The database's answer to a query, read with the sqlite3 program (the company's own file).
function query(sql) {
  const r = spawnSync('sqlite3', ['-separator', '|', path.join(folder, 'company.db'), sql], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n').filter(Boolean).map((l) => l.split('|'));
}

before(async () => {
  assert.ok(corvane, 'CRV_CORVANE names the program');
  const made = spawnSync(corvane, ['init', folder, '--name', 'Harbor Roofing', '--password-stdin', '--key-folder',
    path.join(root, 'keys')], { input: `${password}\n`, encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  let at;
  ({ server, at } = await serveCompany(folder));
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page, { at, user: 'ADM', password });
});

after(async () => {
  await signOutAndClose(session);
  await stopServer(server);
  rmSync(root, { recursive: true, force: true });
});

const customers = ['Pier Nine Marina', 'Saltwater Bakery'];

async function addCustomer(list, name) {
  await ctl(list, '?Insert').click();
  const form = win('Adding a Customer');
  await ctl(form, '?ARC:CustomerName').waitFor();
  await type(form, '?ARC:CustomerName', name);
  await ctl(form, '?OK').click();
  for (let i = 0; i < 40 && await form.count(); i += 1) {
    await answerAny(() => 'Yes');
    await sleep(250);
  }
  await form.waitFor({ state: 'detached' });
}

// A batch made in the batch window with its "Repetitive Insert" as a new batch has it: ticked.
async function newBatch(batches, id, description) {
  await ctl(batches, '?BatchInsert').click();
  const form = win('Adding an AR Invoice Batch');
  await ctl(form, '?ARB:BatchID').waitFor();
  await type(form, '?ARB:BatchID', id);
  await type(form, '?ARB:Description', description);
  assert.ok(await ctl(form, '?ARB:ReInsert').isChecked(), 'a new batch repeats its inserts');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(batches, '?Browse:1').getByText(description).first().click();
  await settled();
}

// One invoice typed into the open form and saved: the form stays open on the next invoice of
// the batch, with the customer blank and the next number. Answers the invoice's number.
async function enterInvoice(form, inv) {
  const number = await valueOf(form, '?ARIB:InvoiceNo');
  assert.equal(await valueOf(form, '?EnteredCustomer'), '', 'a fresh invoice');
  await type(form, '?EnteredCustomer', customers[inv.customer].split(' ')[0]);
  await type(form, '?ARIB:Description', inv.description);
  // The batch repeats line inserts too: the form offered for a next line is cancelled.
  await addInvoiceLine(page, form, { description: inv.description, price: String(inv.amount), taxable: false });
  assert.equal(money(await ctl(form, '?NETINVOICEAMOUNT').textContent()), inv.amount);
  await shot(`invoice-${number}`);
  await ctl(form, '?OK').click();
  for (let i = 0; i < 80; i += 1) {
    await answerAny((text) => (/Job ID/.test(text) ? 'No' : 'Yes'));
    if (await valueOf(form, '?ARIB:InvoiceNo') !== number && await valueOf(form, '?EnteredCustomer') === '') break;
    await sleep(250);
  }
  assert.equal(await form.count(), 1, 'the form stays open after the save');
  assert.notEqual(await valueOf(form, '?ARIB:InvoiceNo'), number, 'the next invoice is primed');
  return number;
}

// The batch's invoices entered in one opening of the form, which is then cancelled on the invoice
// primed after the last. Answers their numbers.
async function enterBatch(batches, id, description, invoices) {
  await newBatch(batches, id, description);
  await ctl(batches, '?Insert').click();
  const kind = win('Invoice Type');
  await ctl(kind, '?Trade').click();
  await kind.waitFor({ state: 'detached' });
  const form = win(`Adding a Trade Invoice in Batch (${id}) ${description}`);
  await ctl(form, '?EnteredCustomer').waitFor();
  const numbers = [];
  for (const inv of invoices) numbers.push(await enterInvoice(form, inv));
  await ctl(form, '?Cancel').click();
  for (let i = 0; i < 40 && await form.count(); i += 1) {
    await answerAny(() => 'Yes');
    await sleep(250);
  }
  await form.waitFor({ state: 'detached' });
  await settled();
  return numbers;
}

// The tagged batches' proof listing, from the batch list's own button: a new format printed.
async function proofListing(batches) {
  await ctl(batches, '?ProofList').click();
  const list = win('Invoice Proof Listing');
  await ctl(list, '?Insert').waitFor();
  await ctl(list, '?Insert').click();
  const form = win('Adding an Invoice Proof Listing');
  await ctl(form, '?ARL:ReportTitle').waitFor();
  await type(form, '?ARL:ReportTitle', 'Repeated batches');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await list.getByText('Repeated batches').first().click();
  await ctl(list, '?Print').click();
  const file = await pdfFromPreview(page, 'repeat-proof');
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  return file;
}

const batchesEntered = [
  { id: '1', description: 'Two in a row', invoices: [
    { customer: 0, description: 'Dock roof patch', amount: 640 },
    { customer: 1, description: 'Vent flashing', amount: 215 },
  ] },
  { id: '2', description: 'Three in a row', invoices: [
    { customer: 1, description: 'Gutter guards', amount: 380 },
    { customer: 0, description: 'Boathouse reroof', amount: 2900 },
    { customer: 1, description: 'Skylight reseal', amount: 125 },
  ] },
];

test('invoices entered one after another under "Repetitive Insert" are listed, printed and posted with their batch', async () => {
  const menu = win('Corvane Accounts Receivable');
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer');
  await ctl(list, '?Insert').waitFor();
  for (const name of customers) await addCustomer(list, name);
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });

  await ctl(menu, '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  for (const b of batchesEntered) {
    b.numbers = await enterBatch(batches, b.id, b.description, b.invoices);
    b.total = b.invoices.reduce((sum, inv) => sum + inv.amount, 0);
    // The list shows every invoice of the batch and adds them all up.
    await ctl(batches, '?Browse:1').getByText(b.description).first().click();
    await settled();
    for (const n of b.numbers) await ctl(batches, '?Browse:2').getByText(n, { exact: true }).first().waitFor();
    assert.equal(await ctl(batches, '?Browse:2').locator('[role="rowgroup"] [role="row"]').count(), b.invoices.length);
    assert.equal(money(await ctl(batches, '?InvoiceTotal').textContent()), b.total);
    await shot(`batch-${b.id}`);
  }
  // Every invoice saved is in the batch its form named; none without one.
  assert.deepEqual(query('SELECT "BatchNo", COUNT(*), SUM("Amount") FROM "ARINVB" GROUP BY "BatchNo" ORDER BY "BatchNo"')
    .map(([batch, n, amount]) => [batch, Number(n), Number(amount) / 100]),
  batchesEntered.map((b) => [b.id, b.invoices.length, b.total]));

  // Both batches tagged and their proof listing printed: every invoice, each batch's total.
  for (const b of batchesEntered) {
    await ctl(batches, '?Browse:1').getByText(b.description).first().click();
    await settled();
    await ctl(batches, '?Tag').click();
    await settled();
  }
  const proof = await proofListing(batches);
  const printed = pdfText(proof);
  for (const b of batchesEntered) {
    // The batch's part of the listing: from its heading to its totals.
    const from = printed.indexOf(`Batch ${b.id} ${b.description}`);
    assert.ok(from >= 0, printed);
    const part = printed.slice(from, printed.indexOf('\n', printed.indexOf('Grand Total Billed', from)) + 1);
    assert.equal(part.match(/Total this Invoice/g).length, b.invoices.length, part);
    for (const n of b.numbers) assert.match(part, new RegExp(`\\s${n} \\(\\d+\\)\\s`), part);
    assert.match(part, new RegExp(`Grand Total Billed\\s+${shown(b.total)}\\n`), part);
  }
  const r = spawnSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', proof, path.join(results, 'repeat-proof')]);
  assert.equal(r.status, 0, String(r.stderr));

  // Posted, one batch at a time: every invoice of each, at the batch's total.
  await ctl(batches, '?UntagAll').click();
  await settled();
  for (const b of batchesEntered) {
    await ctl(batches, '?Browse:1').getByText(b.description).first().click();
    await settled();
    await ctl(batches, '?Post').click();
    const told = page.getByRole('alertdialog');
    await told.waitFor();
    const said = await told.textContent();
    assert.match(said, new RegExp(`${b.invoices.length} invoices totalling ${shown(b.total)} were posted from batch ${b.id}\\.`), said);
    await told.getByRole('button', { name: 'OK' }).click();
    await ctl(batches, '?Browse:2').getByText(b.numbers[0], { exact: true }).waitFor({ state: 'detached' });
  }
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  assert.deepEqual(query('SELECT COUNT(*) FROM "ARINVB"'), [['0']]);
  const posted = query('SELECT "InvoiceNo", "Amount" FROM "ARINV" ORDER BY "InvoiceNo"').map(([n, a]) => [n, Number(a) / 100]);
  assert.deepEqual(posted, batchesEntered.flatMap((b) => b.invoices.map((inv, i) => [b.numbers[i], inv.amount]))
    .sort((x, y) => x[0].localeCompare(y[0])));
  checkBooks(folder, { sinceFirstReading: false });
});
