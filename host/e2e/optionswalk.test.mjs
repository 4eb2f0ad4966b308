// The side of each choice the sample company never takes, walked once in a firm's own company
// as its clerk types it: the firm's phone and fax left off its documents; a customer with no
// terms, no tax code, no statements, a finance charge rate and a credit limit; an invoice batch
// with its own receivable account, one pre-paid invoice (the batch warns of it) and one that
// charges tax while the company names no sales tax account; a repeating batch posted twice; a
// receipt batch banking in a checking account of its own. Each is followed to its posting, its
// printed page and its ledger lines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { checkBooks, closeBrowser, control, openBrowser, pdfFromPreview as previewPdfFile, pdfText, results, screenshot, serveCompany, signIn, stopServer, windowIn } from './session.mjs';

const corvane = process.env.CRV_CORVANE;
const root = mkdtempSync(path.join(os.tmpdir(), 'crv-options-e2e-'));
const folder = path.join(root, 'larch');
const password = randomBytes(12).toString('hex');
const year = new Date().getFullYear();

let server;
let address;
let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, `options-${name}`);
const amount = (text) => Number(String(text).replace(/[,$\s]/g, ''));

// `corvane` with these words; the test fails with what it said when it refuses.
function corvaneSays(...words) {
  const r = spawnSync(corvane, words, { input: `${password}\n`, encoding: 'utf8' });
  assert.equal(r.status, 0, `corvane ${words.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

function rows(sql) {
  const r = spawnSync('sqlite3', ['-separator', '|', path.join(folder, 'company.db'), sql], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n').filter(Boolean).map((l) => l.split('|'));
}

// The ledger's lines of the accounts, as account, side and amount in dollars, in that order.
const ledgerOf = (where) => rows(`SELECT "Account", "DebitCredit", "Amount" FROM "GLTRANS" WHERE ${where}
  ORDER BY "Account", "DebitCredit", "Amount"`).map(([a, s, v]) => [a.trim(), s, Number(v) / 100]);

async function idle() {
  for (let i = 0; i < 2; i += 1) {
    await page.waitForFunction(() => !document.body.classList.contains('busy'));
    await pause(250);
  }
}

// Types into a field as the clerk does: click, the text, Tab.
async function typeIn(w, id, text) {
  const c = ctl(w, id);
  const box = (await c.locator('input').count()) ? c.locator('input').first() : c;
  await box.click();
  await box.fill(text);
  await page.keyboard.press('Tab');
  await idle();
}

// Sets a check box to `on` by clicking it when it is not so.
async function tick(w, id, on) {
  const box = ctl(w, id);
  const input = (await box.locator('input').count()) ? box.locator('input').first() : box;
  if ((await input.isChecked()) !== on) {
    await input.click();
    await idle();
  }
}

const shownIn = async (w, id) => {
  const c = ctl(w, id);
  const box = (await c.locator('input').count()) ? c.locator('input').first() : c;
  return ((await box.inputValue().catch(() => null)) ?? (await box.textContent())).trim();
};

// The message boxes that come, each answered by `answer(text)` (a button's name), until `done()`.
async function answering(done, answer, heard = []) {
  for (let i = 0; i < 120 && !(await done()); i += 1) {
    const box = page.getByRole('alertdialog');
    if (await box.count()) {
      const text = await box.textContent({ timeout: 2000 }).catch(() => '');
      if (!text) continue;
      heard.push(text);
      await box.getByRole('button', { name: answer(text), exact: true }).first().click({ timeout: 5000 });
      await idle();
    }
    await pause(250);
  }
  assert.ok(await done(), `still waiting; heard: ${heard.join(' / ')}`);
  return heard;
}
const closed = (w) => async () => (await w.count()) === 0;

const previewToPdf = async (name) => pdfText(await previewPdfFile(page, `options-${name}`));

before(async () => {
  assert.ok(corvane, 'CRV_CORVANE names the program');
  corvaneSays('init', folder, '--name', 'Larch Street Electric', '--password-stdin', '--key-folder', path.join(root, 'keys'));
  // Phone and fax given, and left off the documents.
  corvaneSays('company', 'set', folder, '--address1', '40 Larch St', '--city', 'Olympia', '--state', 'WA', '--zip', '98501',
    '--phone', '(360) 555-0140', '--fax', '(360) 555-0141', '--print-phone', 'no', '--print-fax', 'no');
  corvaneSays('taxcode', 'item', folder, 'OLY', '--description', 'City of Olympia', '--rate', '2.5');
  corvaneSays('taxcode', 'add', folder, 'OLY', '--description', 'Olympia', '--state', 'WA', '--state-rate', '6.5', '--items', 'OLY');
  // A second receivable account for one batch, a second checking account for one receipt batch.
  corvaneSays('account', 'add', folder, '1250', '--description', 'Service Contracts Receivable', '--type', 'R');
  corvaneSays('account', 'add', folder, '1020', '--description', 'Payroll Checking', '--type', 'C');
  corvaneSays('account', 'add', folder, '4100', '--description', 'Service Income', '--type', 'I');
  corvaneSays('period', 'add', folder, String(year + 1));
  ({ server, at: address } = await serveCompany(folder));
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page, { at: address, user: 'ADM', password });
});

after(async () => {
  // Signed out when the page lets it (a test that failed may have left a message open).
  const out = page?.locator('#sign-out');
  await out?.click({ timeout: 5000 }).then(() => page.getByText('You have signed out.').waitFor({ timeout: 10000 })).catch(() => {});
  await closeBrowser(session);
  await stopServer(server);
  rmSync(root, { recursive: true, force: true });
});

const menu = () => win('Corvane Accounts Receivable');

// The customers: Alder, with no terms, no tax code, no statements, a finance charge rate and a
// credit limit; Birch, taxed under the firm's code, with statements.
const alder = 'Alder Creek Dental';
const birch = 'Birch Bay Marina';

async function addCustomer(list, name, set) {
  await ctl(list, '?Insert').click();
  const form = win('Adding a Customer');
  await ctl(form, '?ARC:CustomerName').waitFor();
  await typeIn(form, '?ARC:CustomerName', name);
  await typeIn(form, '?ARC:Address', '1 Shore Rd');
  await typeIn(form, '?ARC:City', 'Olympia');
  await typeIn(form, '?ARC:State', 'WA');
  await typeIn(form, '?ARC:Zip', '98501');
  await form.getByRole('tab', { name: 'Miscellaneous' }).click();
  await idle();
  await set(form);
  await shot(`customer-${name.split(' ')[0]}`);
  await ctl(form, '?OK').click();
  await answering(closed(form), () => 'Yes');
}

test('customers with and without terms, tax code and statements', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARCust').click();
  const list = win('Customer');
  await ctl(list, '?Insert').waitFor();
  await addCustomer(list, alder, async (form) => {
    await tick(form, '?ARC:PrintStatements', false);
    await typeIn(form, '?ARC:TaxCode', '');
    await typeIn(form, '?ARC:FinanceCharge', '18');
    await typeIn(form, '?ARC:CreditLimit', '500');
  });
  await addCustomer(list, birch, async (form) => {
    await typeIn(form, '?ARC:TaxCode', 'OLY');
    await form.getByRole('tab', { name: 'Terms' }).click();
    await idle();
    await typeIn(form, '?ARC:DueTerms', 'Net 30');
    await typeIn(form, '?ARC:DueDays', '30');
    await ctl(form, '?ARC:DueType:Radio2').click();
    await idle();
  });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  const kept = rows(`SELECT "CustomerName", "PrintStatements", "TaxCode", "FinanceCharge", "CreditLimit", "DueTerms", "DueDays"
    FROM "ARCUST" ORDER BY "CustomerName"`).map((r) => r.map((v) => v.trim()));
  assert.deepEqual(kept.map((r) => [r[0], r[1], r[2], r[5]]), [[alder, '0', '', ''], [birch, '1', 'OLY', 'Net 30']]);
  assert.equal(Number(kept[0][3]) / 100, 18);
  assert.equal(Number(kept[0][4]) / 100, 500);
});

// A new batch from the batch list, with `set` choosing its options.
async function newBatch(batches, id, description, set = async () => {}) {
  await ctl(batches, '?BatchInsert').click();
  const form = win('Adding an AR Invoice Batch');
  await ctl(form, '?ARB:BatchID').waitFor();
  await typeIn(form, '?ARB:BatchID', id);
  await typeIn(form, '?ARB:Description', description);
  await tick(form, '?ARB:ReInsert', false);
  await set(form);
  await shot(`batch-${id}`);
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(batches, '?Browse:1').getByText(description).first().click();
  await idle();
}

// A trade invoice of one line in the batch highlighted; `set` fills the head before the line.
// The answers to its questions come from `answer`. Its number.
async function newInvoice(batches, caption, inv, answer = (t) => (/Job ID/.test(t) ? 'No' : 'Yes'), heard = []) {
  await ctl(batches, '?Insert').click();
  // The invoice's type is asked first where the program has billing: whichever window comes.
  const kind = win('Invoice Type');
  const form = win(caption);
  await kind.or(form).first().waitFor();
  if (await kind.count()) {
    await ctl(kind, '?Trade').click();
    await kind.waitFor({ state: 'detached' });
  }
  await ctl(form, '?EnteredCustomer').waitFor();
  const number = await shownIn(form, '?ARIB:InvoiceNo');
  await typeIn(form, '?EnteredCustomer', inv.customer.split(' ')[0]);
  // What choosing the customer asks (a credit hold) is answered as the save's questions are.
  for (let box = page.getByRole('alertdialog'); await box.count(); await idle()) {
    const text = await box.textContent();
    heard.push(text);
    await box.getByRole('button', { name: answer(text), exact: true }).first().click();
  }
  await typeIn(form, '?ARIB:Description', inv.description);
  if (inv.head) await inv.head(form);
  await ctl(form, '?LineInsert').click();
  const line = win('Adding a Line Item');
  await ctl(line, '?ARDB:Description').waitFor();
  await typeIn(line, '?ARDB:Description', inv.description);
  await typeIn(line, '?ARDB:Quantity', '1');
  await typeIn(line, '?ARDB:UnitPrice', String(inv.price));
  await tick(line, '?ARDB:Taxable', Boolean(inv.taxed));
  await ctl(line, '?OK').click();
  await idle();
  if (await line.count()) {
    await ctl(line, '?Cancel').click();
    await line.waitFor({ state: 'detached' });
  }
  await idle();
  if (inv.check) await inv.check(form);
  await shot(`invoice-${number}`);
  await ctl(form, '?OK').click();
  await answering(closed(form), answer, heard);
  return number;
}

// Posts the batch highlighted: what the posting said, every message in order.
async function postBatch(batches, description) {
  await ctl(batches, '?Browse:1').getByText(description).first().click();
  await idle();
  await ctl(batches, '?Post').click();
  const heard = [];
  await answering(async () => heard.some((t) => /posted from batch|sales tax account|not posted|cannot be posted/i.test(t)) &&
    !(await page.getByRole('alertdialog').count()), (text) => (/Yes/.test(text) ? 'Yes' : 'OK'), heard).catch(() => {});
  return heard;
}

test('an invoice batch with its own receivable account, a pre-paid invoice and the phone left off the page', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '5', 'Service contracts', async (form) => {
    await typeIn(form, '?ARB:ARAccount', '1250');
    await tick(form, '?ARB:WarnPrepaid', true);
  });
  const caption = 'Adding a Trade Invoice in Batch (5) Service contracts';
  // Alder has no terms: the invoice takes none and no due date. It was billed 40 days ago, so
  // it is overdue from its own date when the finance charges come.
  const billed = new Date(Date.now() - 40 * 86400000);
  const typedDate = [billed.getMonth() + 1, billed.getDate(), billed.getFullYear() % 100].map((n) => String(n).padStart(2, '0')).join('/');
  // Early in a year that day is in the last one, whose periods a new company does not have.
  if (billed.getFullYear() !== new Date().getFullYear()) corvaneSays('period', 'add', folder, String(billed.getFullYear()));
  const open = await newInvoice(batches, caption, {
    customer: alder, description: 'Panel upgrade', price: 800,
    head: async (form) => { await typeIn(form, '?ARIB:InvoiceDate', typedDate); },
    check: async (form) => {
      assert.equal(await shownIn(form, '?ARIB:ARAccount'), '1250');
      assert.equal(amount(await shownIn(form, '?TOTALTAX')), 0);
    },
  });
  // Pre-paid by check: the batch asks first.
  const heard = [];
  const paid = await newInvoice(batches, caption, {
    customer: alder, description: 'Service call', price: 120,
    head: async (form) => {
      await tick(form, '?ARIB:Prepaid', true);
      await typeIn(form, '?ARIB:CheckNo', '3310');
      assert.equal(await shownIn(form, '?ARIB:CheckingAccount'), '1010');
    },
  }, (t) => (/Job ID/.test(t) ? 'No' : 'Yes'), heard);
  assert.ok(heard.some((t) => /flagged as having been pre-paid/.test(t)), heard.join(' / '));

  // The invoice printed: the firm's name and address, no phone or fax line.
  await ctl(batches, '?Browse:2').getByText(open).first().click();
  await idle();
  await ctl(batches, '?Print').click();
  const kind = page.getByRole('alertdialog', { name: 'Select Print Type' });
  await kind.waitFor();
  await kind.getByRole('button', { name: 'Preview' }).click();
  const printed = await previewToPdf('invoice');
  assert.match(printed, /Larch Street Electric/, printed);
  assert.match(printed, /40 Larch St/, printed);
  assert.doesNotMatch(printed, /555-014[01]/, printed);
  assert.match(printed, /800\.00/, printed);
  // Alder's finance charge rate, told above the memo as a plain number.
  assert.match(printed, /Finance Charge is computed at 18%\./, printed);

  const said = await postBatch(batches, 'Service contracts');
  assert.ok(said.some((t) => /2 invoices totalling 920\.00 were posted from batch 5\./.test(t)), said.join(' / '));
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  const [[openJournal]] = rows(`SELECT "JournalNo" FROM "GLTRANS" WHERE "Amount" = 80000 LIMIT 1`);
  assert.deepEqual(ledgerOf(`"JournalNo" = ${openJournal}`), [['1250', 'D', 800], ['4000', 'C', 800]]);
  // The pre-paid one: billed to the batch's receivable account and paid into the checking account.
  const lines = ledgerOf(`"Amount" = 12000`);
  assert.deepEqual(lines.filter(([a]) => a === '1010'), [['1010', 'D', 120]], JSON.stringify(lines));
  assert.deepEqual(lines.filter(([a]) => a === '4000'), [['4000', 'C', 120]], JSON.stringify(lines));
  assert.deepEqual(rows(`SELECT "InvoiceNo", "ARAccount", "DueDate" FROM "ARINV" ORDER BY "InvoiceNo"`)
    .map(([n, a, d]) => [n.trim(), a.trim(), Number(d)]), [[open, '1250', 0], [paid, '1250', 0]]);
  checkBooks(folder, { sinceFirstReading: false });
});

test('a taxed invoice is not posted while the company names no sales tax account', { timeout: 240000 }, async () => {
  corvaneSays('company', 'set', folder, '--sales-tax-account', '');
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '6', 'Marina work');
  await newInvoice(batches, 'Adding a Trade Invoice in Batch (6) Marina work', {
    customer: birch, description: 'Dock lighting', price: 1000, taxed: true,
    check: async (form) => assert.equal(amount(await shownIn(form, '?TOTALTAX')), 90),
  });
  const refused = await postBatch(batches, 'Marina work');
  await shot('no-tax-account');
  assert.ok(refused.some((t) => /sales tax account/i.test(t)), refused.join(' / '));
  assert.deepEqual(rows(`SELECT COUNT(*) FROM "ARINV" WHERE "CustomerID" = (SELECT "CustomerID" FROM "ARCUST"
    WHERE "CustomerName" = '${birch}')`), [['0']]);
  assert.deepEqual(ledgerOf(`"Amount" IN (100000, 109000, 9000)`), []);
  // Named again, the same batch posts, its tax in that account.
  corvaneSays('company', 'set', folder, '--sales-tax-account', '2200');
  const said = await postBatch(batches, 'Marina work');
  assert.ok(said.some((t) => /One invoice totalling 1,090\.00 was posted from batch 6\./.test(t)), said.join(' / '));
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  assert.deepEqual(ledgerOf(`"Amount" IN (100000, 109000, 9000)`), [['1200', 'D', 1090], ['2200', 'C', 90], ['4000', 'C', 1000]]);
  checkBooks(folder, { sinceFirstReading: false });
});

test('a repeating batch posts its invoice each time and moves it on a month', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '7', 'Monthly upkeep', async (form) => {
    await tick(form, '?ARB:Repeating', true);
    await ctl(form, '?Months').click();
    await idle();
    await typeIn(form, '?ARB:Frequency2', '1');
  });
  const number = await newInvoice(batches, 'Adding a Trade Invoice in Batch (7) Monthly upkeep', {
    customer: birch, description: 'Monthly upkeep', price: 250,
  });
  const [[before]] = rows(`SELECT "InvoiceDate" FROM "ARINVB" WHERE "BatchNo" = '7'`);
  const first = await postBatch(batches, 'Monthly upkeep');
  assert.ok(first.some((t) => /was posted from batch 7\./.test(t)), first.join(' / '));
  // Still in the batch, a month on.
  const [[after1]] = rows(`SELECT "InvoiceDate" FROM "ARINVB" WHERE "BatchNo" = '7'`);
  assert.notEqual(after1, before);
  const second = await postBatch(batches, 'Monthly upkeep');
  await shot('repeating-second');
  assert.ok(second.some((t) => /was posted from batch 7\./.test(t)), second.join(' / '));
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  const posted = rows(`SELECT "InvoiceNo", "InvoiceDate" FROM "ARINV" WHERE "Amount" = 25000 ORDER BY "InvoiceDate"`);
  assert.equal(posted.length, 2, JSON.stringify(posted));
  assert.deepEqual(posted.map(([, d]) => d), [before, after1]);
  assert.ok(posted.every(([n]) => n.trim().startsWith(number.trim())), JSON.stringify(posted));
  assert.deepEqual(ledgerOf(`"Amount" = 25000 AND "Account" = '1200'`), [['1200', 'D', 250], ['1200', 'D', 250]]);
  checkBooks(folder, { sinceFirstReading: false });
});

// The day a date falls on as the database keeps it (days from 28 December 1800).
const stored = (y, m, d) => (Date.UTC(y, m, d) - Date.UTC(1800, 11, 28)) / 86400000;

test('a customer with accounts of its own, day-of-month terms and a credit hold', { timeout: 240000 }, async () => {
  const cedar = 'Cedar Hollow Farms';
  await ctl(menu(), '?Open:BrowseARCust').click();
  const list = win('Customer');
  await ctl(list, '?Insert').waitFor();
  await addCustomer(list, cedar, async (form) => {
    await tick(form, '?ARC:CreditHold', true);
    await typeIn(form, '?ARC:IncomeAccount', '4100');
    await typeIn(form, '?ARC:ARAccount', '1250');
    await form.getByRole('tab', { name: 'Terms' }).click();
    await idle();
    await typeIn(form, '?ARC:DueTerms', '15th next month');
    await ctl(form, '?ARC:DueType:Radio1').click();
    await idle();
    await typeIn(form, '?ARC:DueDays', '15');
  });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });

  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '9', 'Farm work');
  const heard = [];
  const number = await newInvoice(batches, 'Adding a Trade Invoice in Batch (9) Farm work', {
    customer: cedar, description: 'Barn wiring', price: 400,
    // The invoice proposes the company's receivable account (the customer's own is the finance
    // charges'); the clerk types the customer's.
    check: async (form) => {
      assert.equal(await shownIn(form, '?ARIB:ARAccount'), '1200');
      await typeIn(form, '?ARIB:ARAccount', '1250');
    },
  }, (t) => (/Job ID/.test(t) ? 'No' : 'Yes'), heard);
  // The clerk was asked about the credit hold as the customer was chosen, and went on.
  assert.ok(heard.some((t) => /This customer has been placed on credit hold/.test(t)), heard.join(' / '));
  const said = await postBatch(batches, 'Farm work');
  assert.ok(said.some((t) => /One invoice totalling 400\.00 was posted from batch 9\./.test(t)), said.join(' / '));
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  assert.deepEqual(ledgerOf(`"Amount" = 40000`), [['1250', 'D', 400], ['4100', 'C', 400]]);
  const now = new Date();
  assert.deepEqual(rows(`SELECT "InvoiceNo", "ARAccount", "DueDate", "Terms" FROM "ARINV" WHERE "Amount" = 40000`)
    .map(([n, a, d, t]) => [n.trim(), a.trim(), Number(d), t.trim()]),
  [[number, '1250', stored(now.getFullYear(), now.getMonth() + 1, 15), '15th next month']]);
  checkBooks(folder, { sinceFirstReading: false });
});

test('a receipt batch with a checking account of its own banks its receipts there', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARRecpt').click();
  const hub = win('Receipts Entry');
  await hub.waitFor();
  await idle();
  await ctl(hub, '?INSERT').click();
  const form = win('Adding an AR Receipt Batch');
  await ctl(form, '?ARBR:BatchID').waitFor();
  await typeIn(form, '?ARBR:BatchID', '4');
  await typeIn(form, '?ARBR:Description', 'Payroll deposits');
  await typeIn(form, '?ARBR:DefaultAccount', '1020');
  await tick(form, '?ARBR:ReInsert', false);
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(hub, '?LIST').getByText('Payroll deposits').first().click();
  await idle();
  await tick(hub, '?AUTODISTRIBUTE', true);
  await ctl(hub, '?INSERT:2').click();
  const type = win('Receipt Type');
  await type.waitFor();
  await ctl(type, '?InvoiceReceipt').click();
  const receipt = win('Adding a Receipt in Batch (4) Payroll deposits');
  await ctl(receipt, '?EnteredCustomer').waitFor();
  assert.equal(await shownIn(receipt, '?ARRB:GLAccount'), '1020');
  await typeIn(receipt, '?EnteredCustomer', alder.split(' ')[0]);
  // Alder's invoice went to the batch's receivable account: the receipt is taken to it.
  await typeIn(receipt, '?ARRB:ARAccount', '1250');
  await typeIn(receipt, '?ARRB:CheckNumber', '5120');
  await typeIn(receipt, '?ARRB:Amount', '300');
  await shot('receipt');
  assert.equal(amount(await ctl(receipt, '?AmountNotYetReconciled').textContent()), 0);
  await ctl(receipt, '?OK').click();
  await answering(closed(receipt), () => 'Yes');
  await ctl(hub, '?POSTBUTTON').click();
  const done = page.getByRole('alertdialog');
  await done.waitFor();
  assert.match(await done.textContent(), /One receipt totalling 300\.00 was posted from batch 4\./);
  await done.getByRole('button', { name: 'OK' }).click();
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });
  assert.deepEqual(ledgerOf(`"Amount" = 30000`), [['1020', 'D', 300], ['1250', 'C', 300]]);
  assert.deepEqual(ledgerOf(`"Account" = '1010' AND "Amount" = 30000`), []);
  checkBooks(folder, { sinceFirstReading: false });
});

test('statements leave out the customer who takes none', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARStatementLimits').click();
  const list = win('Customer Statements');
  await ctl(list, '?Insert').waitFor();
  await ctl(list, '?Insert').click();
  await pause(1000);
  const titles = await page.locator('section.win .win-title h2').allTextContents();
  const form = win(titles[titles.length - 1]);
  await ctl(form, '?ARL:ReportTitle').waitFor();
  await typeIn(form, '?ARL:ReportTitle', 'Month end');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await list.getByText('Month end').first().click();
  await ctl(list, '?Print').click();
  let skipped = '';
  for (let i = 0; i < 30; i += 1) {
    await pause(1000);
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      // The run tells whom it left out, and why.
      skipped = await ask.textContent();
      assert.match(skipped, /Customers Skipped[\s\S]*'Print Statements' box is unchecked[\s\S]*\(1\) Alder Creek Dental/, skipped);
      await ask.getByRole('button', { name: 'OK' }).click();
      continue;
    }
    const open = await page.locator('section.win .win-title h2').allTextContents();
    if (open.includes('Print Preview')) break;
    if (open.includes('Statement Date')) await ctl(win('Statement Date'), '?OK').click();
  }
  const text = await previewToPdf('statements');
  assert.ok(skipped, 'the run said whom it skipped');
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  assert.match(text, new RegExp(`To:\\s+${birch}`), text);
  assert.doesNotMatch(text, new RegExp(alder), text);
  // No phone or fax under the firm's address either.
  assert.doesNotMatch(text, /555-014[01]/, text);
});

test('finance charges bill the customer with a rate and leave the one without', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '8', 'Finance charges');
  await ctl(batches, '?FinanceCharges').click();
  const heard = [];
  await answering(async () => heard.some((t) => /finance charge invoice/.test(t) && /created/.test(t)) &&
    !(await page.getByRole('alertdialog').count()), (text) => (/Yes/.test(text) ? 'Yes' : 'OK'), heard);
  assert.ok(heard.some((t) => /created one finance charge invoice/.test(t)), heard.join(' / '));
  // Alder owes 500.00 on an invoice with no due date billed 40 days ago, at 18 % a year: a
  // month's charge is 7.50.
  const made = rows(`SELECT c."CustomerName", i."Amount" FROM "ARINVB" i JOIN "ARCUST" c ON c."CustomerID" = i."CustomerID"
    WHERE i."BatchNo" = '8'`).map(([n, a]) => [n.trim(), Number(a) / 100]);
  assert.deepEqual(made, [[alder, 7.5]]);
  const said = await postBatch(batches, 'Finance charges');
  assert.ok(said.some((t) => /One invoice totalling 7\.50 was posted from batch 8\./.test(t)), said.join(' / '));
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  assert.deepEqual(ledgerOf(`"Amount" = 750`), [['1200', 'D', 7.5], ['4800', 'C', 7.5]]);
  checkBooks(folder, { sinceFirstReading: false });
});

// The repeating batch still holds its invoice: printed in the formats the sample does not use,
// each with the firm's name and the amount, and without the phone the company leaves off.
test('the invoice prints in the other invoice formats without the firm\'s phone', { timeout: 400000 }, async () => {
  for (const format of ['9050', '13405', 'Blank Page', '13006PF']) {
    corvaneSays('company', 'set', folder, '--invoice-format', format);
    await ctl(menu(), '?Open:BrowseARBatch').click();
    const batches = win('Accounts Receivable Invoices');
    await ctl(batches, '?Browse:1').getByText('Monthly upkeep').first().click();
    await idle();
    await ctl(batches, '?Browse:2').getByText('Monthly upkeep').first().click();
    await idle();
    await ctl(batches, '?Print').click();
    for (let i = 0; i < 20 && !(await win('Print Preview').count()); i += 1) {
      const kind = page.getByRole('alertdialog', { name: 'Select Print Type' });
      if (await kind.count()) await kind.getByRole('button', { name: 'Preview' }).click();
      await pause(500);
    }
    const text = await previewToPdf(`format-${format.replace(' ', '')}`);
    await ctl(batches, '?Close').click();
    await batches.waitFor({ state: 'detached' });
    assert.match(text, /250\.00/, `${format}:\n${text}`);
    assert.doesNotMatch(text, /555-014[01]/, `${format}:\n${text}`);
    if (format !== 'Blank Page') assert.match(text, /Larch Street Electric/, `${format}:\n${text}`);
  }
  corvaneSays('company', 'set', folder, '--invoice-format', '13006');
});

// The firm designs its own customer print (the sample ships one): two page header bands, the
// second one's label under the first on the printed page, and a detail band of the names.
test('a customer form the firm designs prints both its page headers', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:PrintARCustFM').click();
  const designer = win('Report Designer - New report');
  await designer.waitFor();
  const band = async (kind, height) => {
    await ctl(designer, '?BandKind').selectOption(kind);
    await idle();
    await typeIn(designer, '?BandHeight', height);
    await ctl(designer, '?AddBand').click();
    await idle();
  };
  const object = async (kind, expression) => {
    await ctl(designer, '?ObjectKind').selectOption(kind);
    await idle();
    await typeIn(designer, '?Expression', expression);
    for (const [id, v] of [['?X', '0'], ['?Y', '0'], ['?W', '3000'], ['?H', '200']]) await typeIn(designer, id, v);
    await ctl(designer, '?AddObject').click();
    await idle();
  };
  await band('Page Header', '300');
  await object('Label', 'Larch customers');
  await band('Page Header', '300');
  await object('Label', 'Customer name');
  await band('Detail', '250');
  await object('Field', 'ARC:CustomerName');
  await typeIn(designer, '?FileName', 'Customers');
  await shot('designer');
  await ctl(designer, '?Save').click();
  await idle();
  assert.equal(await page.getByRole('alertdialog').count(), 0, await page.getByRole('alertdialog').textContent().catch(() => ''));
  await ctl(designer, '?Close').click();
  await designer.waitFor({ state: 'detached' });

  corvaneSays('company', 'set', folder, '--customer-form', 'Forms\\Customers.frm');
  await ctl(menu(), '?Open:PrintARCustFM:Print').click();
  const preview = win('Print Preview');
  await ctl(preview, '?Page').locator('img').waitFor();
  await shot('designed-customers-preview');
  // The designed print has no PDF button: printed to this browser, whose tab gets the PDF.
  await ctl(preview, '?Print').click();
  const dialog = page.getByRole('dialog', { name: 'Print' });
  await dialog.waitFor();
  await dialog.getByLabel('Printer').selectOption('(this browser)');
  const opened = session.browser.waitForEvent('page');
  await dialog.getByRole('button', { name: 'OK' }).click();
  const tab = await opened;
  const url = tab.url() === 'about:blank' ? await tab.waitForURL(/\/api\/download\//).then(() => tab.url()) : tab.url();
  const file = path.join(results, 'options-designed-customers.pdf');
  writeFileSync(file, await (await page.request.get(url)).body());
  await tab.close();
  await ctl(preview, '?Close').click().catch(() => {});
  await preview.waitFor({ state: 'detached' }).catch(() => {});
  // Each word's top, in thousandths of an inch: the second header under the first, the names below.
  const bbox = spawnSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' }).stdout;
  const top = (word) => {
    const m = new RegExp(`yMin="([0-9.]+)"[^>]*>${word}</word>`).exec(bbox);
    assert.ok(m, `${word} is on the page:\n${bbox}`);
    return Math.round((Number(m[1]) * 1000) / 72);
  };
  const [larch, name, alderTop, birchTop] = [top('Larch'), top('name'), top('Alder'), top('Birch')];
  assert.ok(Math.abs(name - larch - 300) <= 20, `${larch} ${name}`);
  assert.ok(alderTop > name && birchTop > alderTop, `${name} ${alderTop} ${birchTop}`);
});

// Alder has no tax code: the clerk gives the invoice one, and the line's tax follows it to the
// page and the ledger; then the phone printed without the fax.
test('a tax code typed on the invoice of a customer without one, and the phone printed without the fax', { timeout: 240000 }, async () => {
  corvaneSays('company', 'set', folder, '--print-phone', 'yes', '--print-fax', 'no');
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '10', 'Taxed by hand');
  const number = await newInvoice(batches, 'Adding a Trade Invoice in Batch (10) Taxed by hand', {
    customer: alder, description: 'Fixture supply', price: 100, taxed: true,
    head: async (form) => {
      assert.equal(await shownIn(form, '?ARIB:TaxCode'), '');
      await typeIn(form, '?ARIB:TaxCode', 'OLY');
    },
    check: async (form) => assert.equal(amount(await shownIn(form, '?TOTALTAX')), 9),
  });
  await ctl(batches, '?Browse:2').getByText(number).first().click();
  await idle();
  await ctl(batches, '?Print').click();
  const kind = page.getByRole('alertdialog', { name: 'Select Print Type' });
  await kind.waitFor();
  await kind.getByRole('button', { name: 'Preview' }).click();
  const printed = await previewToPdf('invoice-phone');
  assert.match(printed, /Olympia, WA 98501\s+Phone: \(360\) 555-0140/, printed);
  assert.doesNotMatch(printed, /Fax|555-0141/, printed);
  assert.match(printed, /Tax:\s+9\.00/, printed);
  const said = await postBatch(batches, 'Taxed by hand');
  assert.ok(said.some((t) => /One invoice totalling 109\.00 was posted from batch 10\./.test(t)), said.join(' / '));
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  assert.deepEqual(ledgerOf(`"Amount" IN (10000, 10900, 900)`), [['1200', 'D', 109], ['2200', 'C', 9], ['4000', 'C', 100]]);
  assert.deepEqual(rows(`SELECT "TaxCode" FROM "ARINV" WHERE "InvoiceNo" = '${number}'`).map(([t]) => t.trim()), ['OLY']);
  checkBooks(folder, { sinceFirstReading: false });
});

// A batch its owner hides from other users: another clerk sees the batch but not its invoices,
// and may neither change nor delete it.
test('a batch hidden from other users shows another clerk nothing of its invoices', { timeout: 240000 }, async () => {
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await newBatch(batches, '11', 'Private work', async (form) => {
    await ctl(form, '?ARB:Secure').selectOption('Hide from other users');
    await idle();
  });
  await newInvoice(batches, 'Adding a Trade Invoice in Batch (11) Private work', {
    customer: birch, description: 'Quote follow-up', price: 75,
  });
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  assert.deepEqual(rows('SELECT "Secure", "UserID" FROM "ARBATCH" WHERE "BatchID" = 11').map(([a, b]) => [a, b.trim()]), [['2', 'ADM']]);

  corvaneSays('user', 'add', folder, 'CLK', '--name', 'Casey Clerk', '--rights', 'customers,customer-tabs', '--password-stdin');
  const clerk = await openBrowser({ viewport: { width: 1400, height: 950 } });
  try {
    await signIn(clerk.page, { at: address, user: 'CLK', password });
    const other = windowIn(clerk.page, 'Accounts Receivable Invoices');
    await control(windowIn(clerk.page, 'Corvane Accounts Receivable'), '?Open:BrowseARBatch').click();
    await control(other, '?Browse:1').getByText('Private work').first().click();
    await clerk.page.waitForFunction(() => !document.body.classList.contains('busy'));
    await pause(500);
    await screenshot(clerk.page, 'options-hidden-batch');
    await other.getByText('Invoices in Highlighted Batch can only be viewed by user ADM').first().waitFor();
    assert.equal(await control(other, '?Browse:2').isVisible(), false);
    // The invoice panel's buttons go with its list, and are shown so: Insert cannot be pressed.
    assert.equal(await control(other, '?Insert').isDisabled(), true);
    assert.equal(await control(other, '?BatchChange').isDisabled(), true);
    assert.equal(await control(other, '?BatchDelete').isDisabled(), true);
    await control(other, '?Close').click();
    await other.waitFor({ state: 'detached' });
    await clerk.page.locator('#sign-out').click({ timeout: 5000 }).catch(() => {});
  } finally {
    await closeBrowser(clerk);
  }
});
