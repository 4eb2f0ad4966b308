// A firm's own company, started without the sample by the README's own commands (section "Your
// own company, step by step") and walked in the browser as its office would on the first day:
// two customers with discount terms, one of them taxed, an invoice batch of three invoices
// posted, the taxed one printed in the firm's name, two receipts posted, then the aging, the
// statements and the sales tax report. The ledger holds each posting's receivable, income and
// sales tax in accounts of their own and in the period of its date; the receipts are banked in
// the checking account the form proposes; the customers keep their last payment; the reports add
// up to what was billed and received; invoices and statements print the firm's phone and fax.
// Then the second day: an over-payment refunded by an instant check into the ledger batch the
// company was made with, and a receipt voided, which gives its customer back the payment before.
// Then the third: an over-payment added to its invoice, unreconciled and applied again, and a
// credit of last month refunded this month, which leaves last month's as-of and ledger alone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { checkBooks, closeBrowser, control, openBrowser, pdfFromPreview as previewPdfFile, pdfText, screenshot, serveCompany, signIn, stopServer, windowIn } from './session.mjs';
import { answerUntil as answerUntilOn, controlsOf, printFormat as printFormat_, queryIn, readmeCommands } from './firm.mjs';

const corvane = process.env.CRV_CORVANE;
const root = mkdtempSync(path.join(os.tmpdir(), 'crv-firm-e2e-'));
const folder = path.join(root, 'tideline');
const password = randomBytes(12).toString('hex');
const year = new Date().getFullYear();

let server;
let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, `firm-${name}`);

async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(250);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

async function fill(w, id, text) {
  const c = ctl(w, id);
  const input = (await c.locator('input').count()) ? c.locator('input').first() : c;
  await input.click();
  await input.fill(text);
  await page.keyboard.press('Tab');
  await settled();
}

const query = (sql) => queryIn(folder, sql);

// The preview's pages as a PDF, saved under the proposed name, not viewed: its text.
const pdfFromPreview = async (name) => pdfText(await previewPdfFile(page, `firm-${name}`));

// Answers the questions a save asks, as they come, until `w` closes: `answer(text)` names the button.
async function untilClosed(w, answer) {
  for (let i = 0; i < 80 && await w.count(); i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const text = await ask.textContent();
      console.log('asked:', text);
      await ask.getByRole('button', { name: answer(text) }).click();
    }
    await sleep(250);
  }
  if (await w.count()) {
    await shot('still-open');
    assert.fail(`the window stayed open:\n${await controlsOf(w)}`);
  }
}

const money = (text) => Number(String(text).replace(/[,$\s]/g, ''));
// An amount as the database keeps it: whole cents.
const cents = (stored) => Number(stored) / 100;

before(async () => {
  assert.ok(corvane, 'CRV_CORVANE names the program');
  let serveArgs = null;
  for (const args of readmeCommands()) {
    const argv = args.map((a) => (a === 'tideline' ? folder : a));
    if (argv[0] === 'serve') {
      serveArgs = argv;
      continue;
    }
    // The jobs name customers the browser adds: firmjobs.test.mjs walks them.
    if (argv[0] === 'job') continue;
    // A new year's periods: the year after the one init made.
    if (argv[0] === 'period' && argv[1] === 'add') argv[3] = String(year + 1);
    if (argv[0] === 'init') argv.push('--password-stdin', '--key-folder', path.join(root, 'keys'));
    const r = spawnSync(corvane, argv, { input: `${password}\n`, encoding: 'utf8' });
    assert.equal(r.status, 0, `corvane ${argv.join(' ')}: ${r.stderr}`);
  }
  assert.ok(serveArgs, 'the README serves the company');
  let url;
  ({ server, at: url } = await serveCompany(serveArgs[1]));
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page, { at: url, user: 'ADM', password });
});

after(async () => {
  const out = page?.locator('#sign-out');
  if (out && (await out.isVisible().catch(() => false))) {
    await out.click();
    await page.getByText('You have signed out.').waitFor();
  }
  await closeBrowser(session);
  await stopServer(server);
  rmSync(root, { recursive: true, force: true });
});

// ---- the walk ---------------------------------------------------------------------------------

const customers = [
  { name: 'Harbor View Dental', address: '900 Pacific Ave', city: 'Tacoma', zip: '98402', taxCode: 'TACOMA' },
  { name: 'Quarry Lane Roofing', address: '12 Quarry Ln', city: 'Tacoma', zip: '98403', taxCode: '' },
];

async function addCustomer(list, c) {
  await ctl(list, '?Insert').click();
  const form = win('Adding a Customer');
  await ctl(form, '?ARC:CustomerName').waitFor();
  await fill(form, '?ARC:CustomerName', c.name);
  await fill(form, '?ARC:Address', c.address);
  await fill(form, '?ARC:City', c.city);
  await fill(form, '?ARC:State', 'WA');
  await fill(form, '?ARC:Zip', c.zip);
  await form.getByRole('tab', { name: 'Miscellaneous' }).click();
  await settled();
  if (c.taxCode) await fill(form, '?ARC:TaxCode', c.taxCode);
  await form.getByRole('tab', { name: 'Terms' }).click();
  await settled();
  await fill(form, '?ARC:DueTerms', 'Net 30');
  await fill(form, '?ARC:DueDays', '30');
  await ctl(form, '?ARC:DueType:Radio2').click();
  await fill(form, '?ARC:DiscountTerms', '2% 10 Net 30');
  await fill(form, '?ARC:DiscountDays', '10');
  await ctl(form, '?ARC:DiscountType:Radio2').click();
  await fill(form, '?ARC:DiscountRate', '2');
  await shot(`customer-${c.zip}`);
  await ctl(form, '?OK').click();
  await untilClosed(form, () => 'Yes');
}

// The batch's invoices: a taxed one under the customer's code, two without tax; each takes the
// customer's discount terms (2% of its amount before tax).
const invoices = [
  { customer: 0, description: 'Operatory remodel', quantity: '2', price: '500', taxable: true, pretax: 1000, tax: 103 },
  { customer: 0, description: 'Door hardware', quantity: '1', price: '200', taxable: false, pretax: 200, tax: 0 },
  { customer: 1, description: 'Roof inspection', quantity: '1', price: '350', taxable: false, pretax: 350, tax: 0 },
];

async function addInvoice(batches, inv) {
  await ctl(batches, '?Insert').click();
  const kind = win('Invoice Type');
  await ctl(kind, '?Trade').click();
  await kind.waitFor({ state: 'detached' });
  const form = win('Adding a Trade Invoice in Batch (1) First billing');
  await ctl(form, '?EnteredCustomer').waitFor();
  const number = await ctl(form, '?ARIB:InvoiceNo').inputValue();
  await fill(form, '?EnteredCustomer', customers[inv.customer].name.split(' ')[0]);
  await fill(form, '?ARIB:Description', inv.description);
  await ctl(form, '?LineInsert').click();
  const line = win('Adding a Line Item');
  await ctl(line, '?ARDB:Description').waitFor();
  await fill(line, '?ARDB:Description', inv.description);
  await fill(line, '?ARDB:Quantity', inv.quantity);
  await fill(line, '?ARDB:UnitPrice', inv.price);
  const taxable = ctl(line, '?ARDB:Taxable');
  if ((await taxable.isChecked()) !== inv.taxable) {
    await taxable.click();
    await settled();
  }
  await ctl(line, '?OK').click();
  await settled();
  if (await line.count()) {
    await ctl(line, '?Cancel').click();
    await line.waitFor({ state: 'detached' });
  }
  await settled();
  assert.equal(money(await ctl(form, '?ARIB:PreTaxAmount').textContent()), inv.pretax);
  inv.tax = money(await ctl(form, '?TOTALTAX').inputValue());
  inv.total = money(await ctl(form, '?NETINVOICEAMOUNT').textContent());
  await form.getByRole('tab', { name: /Discount/ }).click().catch(() => {});
  await settled();
  await shot(`invoice-${number}`);
  await ctl(form, '?OK').click();
  await untilClosed(form, (text) => (/Job ID/.test(text) ? 'No' : 'Yes'));
  await ctl(batches, '?Browse:2').getByText(number).first().waitFor();
  return number;
}

// The receipts, each distributed to the customer's oldest open invoice: the dentist pays both
// invoices within the discount terms, a check each, the roofer part of his.
const receipts = [
  { customer: 0, check: '4410', amount: 1083, discount: 20 },
  { customer: 0, check: '4411', amount: 196, discount: 4 },
  { customer: 1, check: '877', amount: 200, discount: 0 },
];
// What each customer keeps: the last payment posted (of one day's, the one posted last) and
// what its invoices still hold.
const afterReceipts = [{ lastPayment: 196, owes: 0 }, { lastPayment: 200, owes: 150 }];

// What an entry field holds.
async function valueOf(w, id) {
  const c = ctl(w, id);
  const input = (await c.locator('input').count()) ? c.locator('input').first() : c;
  return (await input.inputValue()).trim();
}

async function addReceipt(hub, r, batch = 'Batch (1) Deposits') {
  await ctl(hub, '?INSERT:2').click();
  const type = win('Receipt Type');
  await type.waitFor();
  await ctl(type, '?InvoiceReceipt').click();
  const form = win(`Adding a Receipt in ${batch}`);
  await form.waitFor();
  await ctl(form, '?EnteredCustomer').waitFor();
  // The batch names no checking account: the money is banked in the company's, never cash on hand.
  assert.equal(await valueOf(form, '?ARRB:GLAccount'), '1010', await controlsOf(form));
  await fill(form, '?EnteredCustomer', customers[r.customer].name.split(' ')[0]);
  if (r.date) await fill(form, '?ARRB:ReceiptDate', r.date);
  await fill(form, '?ARRB:CheckNumber', r.check);
  await fill(form, '?ARRB:Amount', String(r.amount));
  if (r.discount) await fill(form, '?ARRB:DiscountTaken', String(r.discount));
  await shot(`receipt-${r.check}`);
  assert.equal(money(await ctl(form, '?AmountNotYetReconciled').textContent()), r.unapplied ?? 0, await controlsOf(form));
  await ctl(form, '?OK').click();
  // An over-payment is left with the customer, to be refunded once posted.
  const overpaid = win('Overpayment Handling');
  for (let i = 0; i < 20 && r.unapplied && !(await overpaid.count()) && await form.count(); i += 1) await sleep(250);
  if (await overpaid.count()) {
    await shot(`overpayment-${r.check}`);
    await ctl(overpaid, `?Choice:${r.overpaid ?? 'Credit'}`).click();
    await settled();
    await ctl(overpaid, '?Proceed').click();
    await overpaid.waitFor({ state: 'detached' });
  }
  await untilClosed(form, () => 'Yes');
}

// A new receipt batch made from the receipts hub, chosen in its list: the hub.
async function newReceiptBatch(menu, id, description) {
  await ctl(menu, '?Open:BrowseARRecpt').click();
  const hub = win('Receipts Entry');
  await hub.waitFor();
  await settled();
  await ctl(hub, '?INSERT').click();
  const receiptBatch = win('Adding an AR Receipt Batch');
  await ctl(receiptBatch, '?ARBR:BatchID').waitFor();
  await fill(receiptBatch, '?ARBR:BatchID', id);
  await fill(receiptBatch, '?ARBR:Description', description);
  if (await ctl(receiptBatch, '?ARBR:ReInsert').isChecked()) await ctl(receiptBatch, '?ARBR:ReInsert').click();
  await ctl(receiptBatch, '?OK').click();
  await receiptBatch.waitFor({ state: 'detached' });
  await ctl(hub, '?LIST').getByText(description).first().click();
  await settled();
  return hub;
}

// Posts the hub's chosen batch and closes the hub: what the posting said.
async function postReceipts(hub) {
  await ctl(hub, '?POSTBUTTON').click();
  const posted = page.getByRole('alertdialog');
  await posted.waitFor();
  const said = await posted.textContent();
  await posted.getByRole('button', { name: 'OK' }).click();
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });
  return said;
}

// The customer form's last payment and balance of customer `i`.
async function lastPaymentOf(menu, i) {
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer');
  await list.getByText(customers[i].name).first().click();
  await ctl(list, '?Change').click();
  const form = win('Changing a Customer');
  await form.waitFor();
  await settled();
  await form.getByRole('tab', { name: 'Miscellaneous' }).click();
  await settled();
  await shot(`customer-last-payment-${i}`);
  const seen = {
    date: (await ctl(form, '?ARC:DateLastPayment').inputValue()).trim(),
    amount: money(await ctl(form, '?ARC:AmountLastPayment').inputValue()),
    owes: money(await ctl(form, '?ARC:CurrentBalance').inputValue()),
  };
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  return seen;
}

// Answers what a posting asks until `done` shows: Yes to its questions, OK to its reports.
const answerUntil = (done, seen = []) => answerUntilOn(page, done, { seen });
const printFormat = (menu, key, list, title, more) => printFormat_(page, menu, key, list, title, 'firm', more);

test('a firm\'s own company bills, posts, receives and reports on its first day', async () => {
  const menu = win('Corvane Accounts Receivable');

  // Two customers, with discount terms; the first is taxed under the firm's code.
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer');
  await ctl(list, '?Insert').waitFor();
  for (const c of customers) await addCustomer(list, c);
  for (const c of customers) await list.getByText(c.name).first().waitFor();
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  const ids = Object.fromEntries(query('SELECT "CustomerName", "CustomerID" FROM "ARCUST"'));
  assert.deepEqual(Object.keys(ids).sort(), customers.map((c) => c.name).sort());

  // The batch and its three invoices.
  await ctl(menu, '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await ctl(batches, '?BatchInsert').click();
  const batchForm = win('Adding an AR Invoice Batch');
  await ctl(batchForm, '?ARB:BatchID').waitFor();
  await fill(batchForm, '?ARB:BatchID', '1');
  await fill(batchForm, '?ARB:Description', 'First billing');
  // One invoice a press of Insert: the form closes once an invoice is saved.
  if (await ctl(batchForm, '?ARB:ReInsert').isChecked()) {
    await ctl(batchForm, '?ARB:ReInsert').click();
    await settled();
  }
  await ctl(batchForm, '?OK').click();
  await batchForm.waitFor({ state: 'detached' });
  await ctl(batches, '?Browse:1').getByText('First billing').first().click();
  await settled();
  const numbers = [];
  for (const inv of invoices) numbers.push(await addInvoice(batches, inv));
  const taxed = invoices[0];
  assert.equal(taxed.tax, 103);

  // The taxed invoice printed from the batch: the firm's name and address at its head.
  await ctl(batches, '?Browse:2').getByText(numbers[0]).first().click();
  await settled();
  await ctl(batches, '?Print').click();
  const kind = page.getByRole('alertdialog', { name: 'Select Print Type' });
  await kind.waitFor();
  await kind.getByRole('button', { name: 'Preview' }).click();
  const printed = await pdfFromPreview('invoice');
  const head = printed.slice(0, printed.indexOf('SOLD'));
  for (const line of ['Tideline Builders', '118 Dock St', 'Tacoma, WA 98402']) assert.match(head, new RegExp(line), printed);
  // The phone and fax the README's company set-up gives, under the address.
  assert.match(head, /Tacoma, WA 98402\s+Phone: \(253\) 555-0199\s+Fax: \(253\) 555-0198/, printed);
  assert.match(printed, /Tax:\s+103\.00/, printed);
  assert.match(printed, /TOTAL\s+\$1,103\.00/, printed);

  // Posted: each invoice's receivable, income and sales tax in accounts of their own, in the
  // period of today's date.
  await ctl(batches, '?Browse:1').getByText('First billing').first().click();
  await ctl(batches, '?Post').click();
  const told = page.getByRole('alertdialog');
  await told.waitFor();
  const said = await told.textContent();
  assert.match(said, /3 invoices totalling 1,653\.00 were posted from batch 1\./, said);
  await told.getByRole('button', { name: 'OK' }).click();
  await ctl(batches, '?Browse:2').getByText(numbers[0]).waitFor({ state: 'detached' });
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  const now = new Date();
  const label = `${String(now.getMonth() + 1).padStart(2, '0')}/${String(now.getFullYear() % 100).padStart(2, '0')}`;
  const [[taxJournal]] = query('SELECT "JournalNo" FROM "GLTRANS" WHERE "Account" = \'2200\'');
  const entry = query(`SELECT "Account", "DebitCredit", "Amount", "FiscalPeriod", "FiscalPeriodLabel" FROM "GLTRANS"
    WHERE "JournalNo" = ${taxJournal} AND "Account" IN ('1200', '4000', '2200') ORDER BY "Account"`)
    .map(([account, side, amount, period, periodLabel]) => [account, side, cents(amount), Number(period), periodLabel]);
  assert.deepEqual(entry, [
    ['1200', 'D', 1103, now.getMonth() + 1, label],
    ['2200', 'C', 103, now.getMonth() + 1, label],
    ['4000', 'C', 1000, now.getMonth() + 1, label],
  ]);
  const byAccount = Object.fromEntries(query(`SELECT "Account", SUM(CASE "DebitCredit" WHEN 'D' THEN "Amount" ELSE -"Amount" END)
    FROM "GLTRANS" GROUP BY "Account"`).map(([a, v]) => [a, cents(v)]));
  assert.deepEqual(byAccount, { 1200: 1653, 2200: -103, 4000: -1550 });

  // Two receipts, distributed to the open invoices: the dentist pays both invoices within the
  // discount terms, the roofer part of his.
  const hub = await newReceiptBatch(menu, '1', 'Deposits');
  if (!(await ctl(hub, '?AUTODISTRIBUTE').isChecked())) {
    await ctl(hub, '?AUTODISTRIBUTE').click();
    await settled();
  }
  for (const r of receipts) await addReceipt(hub, r);
  await shot('receipts');
  assert.equal(money(await ctl(hub, '?TOTALAMOUNT').textContent()), 1479);
  assert.match(await postReceipts(hub), /3 receipts totalling 1,479\.00 were posted from batch 1\./);
  // Banked in the checking account: nothing in cash on hand.
  const banked = Object.fromEntries(query(`SELECT "Account", SUM(CASE "DebitCredit" WHEN 'D' THEN "Amount" ELSE -"Amount" END)
    FROM "GLTRANS" WHERE "Account" IN ('1000', '1010') GROUP BY "Account"`).map(([a, v]) => [a, cents(v)]));
  assert.deepEqual(banked, { 1010: 1479 });

  // Each customer keeps the payment as its last, and owes what its invoices still hold.
  const today = `${now.getMonth() + 1}/${now.getDate()}/${now.getFullYear()}`;
  for (const [i, c] of afterReceipts.entries()) {
    assert.deepEqual(await lastPaymentOf(menu, i), { date: today, amount: c.lastPayment, owes: c.owes });
  }

  // The aging: what is still owed, in the period of its invoice, adds up to the balances.
  const aging = await printFormat(menu, 'BrowseARAgingLimits', 'AR Aging & History Reports', 'Aging');
  assert.match(aging, /^\s*Tideline Builders/, aging);
  assert.match(aging, /\(2\) Quarry Lane Roofing\s+Inv\. 1003\s+12\/\d\d/, aging);
  assert.doesNotMatch(aging, /Harbor View Dental/, aging);
  assert.match(aging, /Grand Totals\s+7\.00 D\s+150\.00/, aging);

  // The statement: in the firm's name and address, the open invoice and the same total due.
  const statements = await printFormat(menu, 'BrowseARStatementLimits', 'Customer Statements', 'Statements');
  const heading = statements.slice(0, statements.indexOf('To:'));
  for (const line of ['Tideline Builders', '118 Dock St', 'Tacoma, WA 98402']) assert.match(heading, new RegExp(line), statements);
  assert.match(heading, /Ph: \(253\) 555-0199\s+Fx: \(253\) 555-0198/, statements);
  assert.match(statements, /To:\s+Quarry Lane Roofing/, statements);
  assert.match(statements, /\n1003\s+\d+\/\d+\/\d+.*7\.00\s+350\.00\s+0\.00\s+200\.00\s+150\.00/, statements);
  assert.match(statements, /Total Due[\s\S]*\$150\.00/, statements);

  // The sales tax report, grouped by the firm's code: the state's and the city's share of the
  // taxed invoice, which add up to the sales tax posted.
  const tax = await printFormat(menu, 'BrowseARTaxLimits', 'A/R Tax Report', 'Sales Tax');
  assert.match(tax, /TACOMA Tacoma/, tax);
  assert.match(tax, /WA\s+TACOMA/, tax);
  assert.match(tax, /Taxable\s+6\.5000\s+3\.8000/, tax);
  assert.match(tax, /1001\s+\d+\/\d+\/\d+\s+1,103\.00\s+0\.00\s+1,000\.00\s+65\.00\s+38\.00/, tax);
  assert.match(tax, /Totals for TACOMA\s+1,303\.00\s+200\.00\s+1,000\.00\s+65\.00\s+38\.00/, tax);
  assert.match(tax, /Report Totals\s+1,303\.00\s+200\.00\s+1,000\.00\s+65\.00\s+38\.00/, tax);
  assert.equal(65 + 38, -byAccount[2200]);
  checkBooks(folder, { sinceFirstReading: false });
});

test('the second day: an over-payment refunded into the ledger batch, a voided receipt\'s payment given back', async () => {
  const menu = win('Corvane Accounts Receivable');
  const now = new Date();
  const today = `${now.getMonth() + 1}/${now.getDate()}/${now.getFullYear()}`;

  // The roofer pays 250.00 on the 150.00 he still owes: 100.00 over, left with him when posted.
  const hub = await newReceiptBatch(menu, '2', 'Second day');
  await addReceipt(hub, { customer: 1, check: '880', amount: 250, discount: 0, unapplied: 100 }, 'Batch (2) Second day');
  assert.match(await postReceipts(hub), /250\.00 w(as|ere) posted from batch 2\./);
  const [[overpaid]] = query('SELECT "ReceiptNumber" FROM "ARRCPT" WHERE "CheckNumber" = \'880\'');

  // Refunded from "Reconcile Posted Receipts": the window proposes the ledger batch init made.
  await ctl(menu, '?Open:ReconcileBrowse').click();
  const reconcile = win('Reconcile Posted Receipts');
  await ctl(reconcile, '?BROWSE:1').getByText('Quarry Lane Roofing').first().click();
  await settled();
  await ctl(reconcile, '?REFUND:2').click();
  const confirm = win('Select a General Ledger Transaction Batch');
  await ctl(confirm, '?GLBATCHID').waitFor();
  await shot('refund-batch');
  assert.equal(await valueOf(confirm, '?GLBATCHID'), '1', await controlsOf(confirm));
  assert.match(await ctl(confirm, '?GLB:DESCRIPTION').textContent(), /General Journal/);
  await ctl(confirm, '?PROCEED').click();
  await confirm.waitFor({ state: 'detached' });
  await ctl(reconcile, '?POST').click();
  const control = win('Posting Control');
  await ctl(control, '?PROCEED').click();
  const done = page.getByRole('alertdialog');
  await done.waitFor();
  const said = await done.textContent();
  assert.match(said, /permanently/, said);
  await done.getByRole('button').first().click();
  await ctl(reconcile, '?CLOSE').click();
  await reconcile.waitFor({ state: 'detached' });
  assert.deepEqual(query(`SELECT "RefundAmount", "RefundBatch" FROM "ARRCPT" WHERE "ReceiptNumber" = ${overpaid}`)
    .map(([amount, batch]) => [cents(amount), Number(batch)]), [[100, 1]]);
  assert.deepEqual(query('SELECT "BatchID", "CheckAmount" FROM "GLTRANSGROUP"').map(([b, a]) => [b.trim(), cents(a)]), [['1', 100]]);
  // The refund takes the 100.00 off his credit on A/R into refunds payable, which the check,
  // waiting unposted in the batch, pays from the bank.
  assert.deepEqual(query(`SELECT "Account", "DebitCredit", "Amount" FROM "GLTRANS" WHERE "JournalID" = 'CR'
    AND "JournalNo" = ${overpaid} AND "Description" LIKE '%refunded%' ORDER BY "LineNo"`)
    .map(([a, dc, v]) => [a, dc, cents(v)]), [['2150', 'C', 100], ['1200', 'D', 100]]);
  assert.deepEqual(query('SELECT "Account", "Kind", "Amount" FROM "GLTRANSB" ORDER BY "LineNo"')
    .map(([a, k, v]) => [a, String.fromCharCode(Number(k)), cents(v)]), [['1010', 'C', 100], ['2150', 'D', 100]]);

  // The dentist's second check voided: the one before it, of the same day, is his last payment again.
  assert.deepEqual(await lastPaymentOf(menu, 0), { date: today, amount: 196, owes: 0 });
  const [[second]] = query('SELECT "ReceiptNumber" FROM "ARRCPT" WHERE "CheckNumber" = \'4411\'');
  await ctl(menu, '?Open:BrowseInvoiceVoid').click();
  const voids = win('Automatic Invoice/Receipt Voiding');
  await voids.getByRole('tab', { name: 'Void Receipts' }).click();
  await settled();
  const row = ctl(voids, '?BROWSE:2').getByText('196.00', { exact: true }).first();
  await row.click();
  await ctl(voids, '?DASTAG:2').click();
  await settled();
  await shot('void-tagged');
  await ctl(voids, '?POST:2').click();
  const options = win('Voiding Options');
  const seen = await answerUntil(async () => (await options.count()) > 0);
  await fill(options, '?GLTRANSDESC', 'Check returned');
  if (await ctl(options, '?COPY').isChecked()) {
    await ctl(options, '?COPY').click();
    await settled();
  }
  await ctl(options, '?PROCEED').click();
  await options.waitFor({ state: 'detached' });
  await answerUntil(async () => seen.some((t) => /Posting Complete|posted/.test(t)), seen);
  await answerUntil(async () => !(await page.getByRole('alertdialog').count()), seen);
  await ctl(voids, '?CLOSE').click();
  await voids.waitFor({ state: 'detached' });
  assert.deepEqual(query('SELECT "ReceiptNumber" FROM "ARRCPT" WHERE "VoidID" <> 0 AND "Amount" > 0'), [[second]]);
  assert.deepEqual(await lastPaymentOf(menu, 0), { date: today, amount: 1083, owes: 200 });
  checkBooks(folder, { sinceFirstReading: false });
});

// Last month's as-of aging, from a new saved format: its grand total, combined.
async function lastMonthsAsOf(menu, title, period) {
  const text = await printFormat(menu, 'BrowseARAsOfLimits', 'AR Open AS-OF Report', title, async (form) => {
    await fill(form, '?ARL:HistoricalFP', String(period));
  });
  const totals = [...text.matchAll(/Combined:\s+(-?[0-9,]+\.\d\d)/g)];
  assert.ok(totals.length, text);
  return totals[totals.length - 1][1];
}

// What the ledger's accounts held by the end of period `period`, debits positive.
const ledgerBy = (period) => Object.fromEntries(query(`SELECT "Account", SUM(CASE "DebitCredit" WHEN 'D' THEN "Amount"
  ELSE -"Amount" END) FROM "GLTRANS" WHERE "FiscalPeriod" <= ${period} GROUP BY "Account"`).map(([a, v]) => [a, cents(v)]));

test('the third day: an increase unreconciled and applied again, last month\'s credit refunded this month', async () => {
  const menu = win('Corvane Accounts Receivable');
  const now = new Date();
  const lastDay = new Date(now.getFullYear(), now.getMonth(), 0);
  const lastMonth = lastDay.getMonth() + 1;
  const dated = `${lastMonth}/${lastDay.getDate()}/${lastDay.getFullYear()}`;

  // The dentist's check of 250.00 on the 200.00 he owes, the 50.00 over added to the invoice;
  // the roofer's 75.00, owed nothing, dated last month and left with him.
  const hub = await newReceiptBatch(menu, '3', 'Third day');
  await addReceipt(hub, { customer: 0, check: '4412', amount: 250, unapplied: 50, overpaid: 'Increase' }, 'Batch (3) Third day');
  await addReceipt(hub, { customer: 1, check: '881', amount: 75, unapplied: 75, date: dated }, 'Batch (3) Third day');
  assert.match(await postReceipts(hub), /2 receipts totalling 325\.00 were posted from batch 3\./);

  // The history prints the increase beside the check: 250.00 received, 50.00 added.
  const history = await printFormat(menu, 'BrowseARAgingLimits', 'AR Aging & History Reports', 'History', async (form) => {
    await ctl(form, '?HistoryType').click();
    await settled();
  });
  assert.match(history, /Ck# 4412[^\n]*-200\.00\s+50\.00\s+-250\.00 D/, history);

  // Unreconciled: the dentist's invoice owed as billed, his check unapplied, the increase's
  // income given back.
  const reported = await lastMonthsAsOf(menu, 'Last month', lastMonth);
  const reportedLedger = ledgerBy(lastMonth);
  await ctl(menu, '?Open:BrowseARRecpt').click();
  const receipts = win('Receipts Entry');
  await receipts.waitFor();
  await settled();
  await ctl(receipts, '?UNRECONCILE').click();
  const unreconcile = win('Unreconcile Posted Receipts from Posted Invoices');
  await unreconcile.getByRole('tab', { name: 'Receipts' }).click();
  await settled();
  await ctl(unreconcile, '?BROWSE:2').getByText('250.00', { exact: true }).first().click();
  await ctl(unreconcile, '?DASTAG:2').click();
  await settled();
  await ctl(unreconcile, '?UNRECONCILERECEIPTS').click();
  const asked = [];
  await answerUntil(async () => asked.some((t) => /disconnected from/.test(t)) && !(await page.getByRole('alertdialog').count()), asked);
  await ctl(unreconcile, '?CLOSE').click();
  await unreconcile.waitFor({ state: 'detached' });
  await ctl(receipts, '?CLOSE').click();
  await receipts.waitFor({ state: 'detached' });
  checkBooks(folder, { sinceFirstReading: false });

  // Applied again from "Reconcile Posted Receipts": 200.00 on the invoice, 50.00 his credit.
  await ctl(menu, '?Open:ReconcileBrowse').click();
  const reconcile = win('Reconcile Posted Receipts');
  await ctl(reconcile, '?BROWSE:1').getByText('Harbor View Dental').first().click();
  await settled();
  await ctl(reconcile, '?RECONCILE').click();
  const form = win('Changing a Receipt');
  await ctl(form, '?InvoiceList').waitFor();
  await settled();
  await ctl(form, '?InvoiceList').getByText('1002').first().click();
  await ctl(form, '?ChangePayment').click();
  const item = win('Reconcile Invoice');
  await ctl(item, '?TQReceivedAmt').waitFor();
  await fill(item, '?TQReceivedAmt', '200.00');
  await fill(item, '?TQDiscRetReceived', '0.00');
  await ctl(item, '?Finished').click();
  await item.waitFor({ state: 'detached' });
  await settled();
  assert.equal(money(await ctl(form, '?AMOUNTNOTYETRECONCILED').textContent()), 50, await controlsOf(form));
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  // Last month's credit refunded today, in the same press of Post.
  await ctl(reconcile, '?BROWSE:1').getByText('Quarry Lane Roofing').first().click();
  await settled();
  await ctl(reconcile, '?REFUND:2').click();
  const confirm = win('Select a General Ledger Transaction Batch');
  await ctl(confirm, '?PROCEED').click();
  await confirm.waitFor({ state: 'detached' });
  await ctl(reconcile, '?POST').click();
  await ctl(win('Posting Control'), '?PROCEED').click();
  const done = page.getByRole('alertdialog');
  await done.waitFor();
  await done.getByRole('button').first().click();
  await ctl(reconcile, '?CLOSE').click();
  await reconcile.waitFor({ state: 'detached' });

  // The check and its entry are this month's; last month reads as it read.
  const [[roofer]] = query('SELECT "ReceiptNumber" FROM "ARRCPT" WHERE "CheckNumber" = \'881\'');
  assert.deepEqual(query(`SELECT "FiscalPeriod", "CheckAmount" FROM "GLTRANSGROUP" WHERE "ReceiptNumber" = ${roofer}`)
    .map(([p, a]) => [Number(p), cents(a)]), [[now.getMonth() + 1, 75]]);
  assert.equal(await lastMonthsAsOf(menu, 'Last month again', lastMonth), reported);
  assert.deepEqual(ledgerBy(lastMonth), reportedLedger);
  checkBooks(folder, { sinceFirstReading: false });
});
