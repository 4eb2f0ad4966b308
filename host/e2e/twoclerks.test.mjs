// Two clerks paying one invoice in the real program, each in a browser of their own: the
// administrator (ADM) and a clerk (KL) open new receipts for the same customer while the invoice
// is open on both screens, both reconcile it and both save. The last to apply it holds it, so
// the administrator's posting is refused with the advice to open the receipt and apply it again.
// The clerk takes her copy back; the administrator follows the advice key by key (open,
// Reconcile, OK) and it posts; taken off and put back the invoice never shows more than it owes,
// and it is paid once.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { checkBooks, control as ctl, openBrowser, screenshot, settled, signOutAndClose, typeKeys, url, windowIn } from './session.mjs';

const database = path.join(process.env.CRV_E2E_COMPANY, 'company.db');
const sql = (query) => {
  const r = spawnSync('sqlite3', ['-separator', '|', database, query], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
};
// Amounts are kept in the database in cents.
const money = (text) => Number(String(text).replace(/[^0-9.-]/g, ''));

const sessions = [];
after(async () => {
  for (const s of sessions) await signOutAndClose(s);
});

// A browser of the user's own, signed in key by key, with the receipts hub open on `batch`.
async function hubAs(user, batch) {
  const session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  sessions.push(session);
  const { page } = session;
  await page.goto(url);
  await page.getByLabel('User').pressSequentially(user);
  await page.getByLabel('Password').pressSequentially(process.env.CRV_E2E_PASSWORD);
  await page.keyboard.press('Enter');
  const menu = windowIn(page, 'Corvane Accounts Receivable');
  await menu.waitFor();
  await ctl(menu, '?Open:BrowseARRecpt').click();
  const hub = windowIn(page, 'Receipts Entry');
  await hub.waitFor();
  await ctl(hub, '?LIST').getByText(batch).first().click();
  await settled(page);
  return { session, page, hub };
}

// The invoice's row of the receipt form's open-invoice list: remaining and received.
async function invoiceRow(form, number) {
  const row = ctl(form, '?InvoiceList').locator('[role=row]', { hasText: number }).first();
  await row.waitFor();
  const cell = async (col) => money(await row.locator(`[data-col="${col}"]`).textContent());
  return { row, remaining: await cell(5), received: await cell(8) };
}

// A new invoice receipt of `customer` in the hub's batch; the form with the list shown.
async function newReceipt(s, batchCaption, customer) {
  await ctl(s.hub, '?INSERT:2').click();
  const type = windowIn(s.page, 'Receipt Type');
  await type.waitFor();
  await ctl(type, '?InvoiceReceipt').click();
  const form = windowIn(s.page, `Adding a Receipt in ${batchCaption}`);
  await ctl(form, '?EnteredCustomer').waitFor();
  await settled(s.page);
  await typeKeys(s.page, form, '?EnteredCustomer', customer);
  return form;
}

// Reconcile on the invoice's row, the amount typed, OK: the form closes.
async function applyAndSave(s, form, invoice, amount) {
  await (await invoiceRow(form, invoice.number)).row.click();
  await settled(s.page);
  await ctl(form, '?Reconcile').click();
  await settled(s.page);
  const applied = await invoiceRow(form, invoice.number);
  assert.equal(applied.received, invoice.amount);
  assert.equal(applied.remaining, 0);
  await typeKeys(s.page, form, '?ARRB:Amount', amount);
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await settled(s.page);
}

// Post on the hub: what it said, answered OK.
async function post(s) {
  await ctl(s.hub, '?POSTBUTTON').click();
  const said = s.page.getByRole('alertdialog');
  await said.waitFor();
  const text = await said.textContent();
  await said.getByRole('button', { name: 'OK' }).click();
  await said.waitFor({ state: 'detached' });
  await settled(s.page);
  return text;
}

test('two clerks pay one invoice: the advice is followed and the invoice is paid once', async () => {
  // An open invoice with nothing received, no job, discount or retention, held by no receipt,
  // of a customer whose other invoices do not matter: the list is searched by its number.
  const found = sql(`SELECT "InvoiceID", trim("InvoiceNo"), "CustomerID", printf('%.2f', "Amount" / 100.0) FROM "ARINV"
    WHERE "PayStatusFlag" = 'O' AND "Voided" = 0 AND trim("JobID") = '' AND "Discount" = 0 AND "Retention" = 0
      AND "AmountReconciled" = 0 AND "DiscountReconciled" = 0 AND "CurrentReceipt" = 0 AND "Amount" > 0
      AND trim("ARAccount") = (SELECT trim("ARAccount") FROM "SYSTEMS" LIMIT 1)
      AND "InvoiceID" NOT IN (SELECT "InvoiceID" FROM "ARINVREB")
    ORDER BY "InvoiceID" LIMIT 1`);
  assert.ok(found, 'the sample company has an open invoice to pay');
  const [id, number, customer, amountText] = found.split('|');
  const invoice = { id, number, amount: Number(amountText) };
  const batchReceipts = (batch) => sql(`SELECT count(*) FROM "ARRCPTB" WHERE "BatchID" = ${batch}`);
  const paidBefore = sql(`SELECT count(*) FROM "ARINVREC" WHERE "InvoiceID" = ${id}`);

  // Both open a receipt of the customer: the invoice is open on both screens.
  const adm = await hubAs('ADM', 'Lockbox Receipts');
  const kl = await hubAs('KL', 'Daily Deposits');
  const admForm = await newReceipt(adm, 'Batch (2) Lockbox Receipts', customer);
  const klForm = await newReceipt(kl, 'Batch (1) Daily Deposits', customer);
  for (const form of [admForm, klForm]) {
    const open = await invoiceRow(form, number);
    assert.deepEqual([open.remaining, open.received], [invoice.amount, 0]);
  }

  // Both reconcile it and save, the administrator first; the clerk's list is as it was.
  await applyAndSave(adm, admForm, invoice, amountText);
  await applyAndSave(kl, klForm, invoice, amountText);
  const admReceipt = sql(`SELECT "ReceiptNumber" FROM "ARRCPTB" WHERE "BatchID" = 2 ORDER BY "ReceiptNumber" DESC LIMIT 1`);
  const klReceipt = sql(`SELECT "ReceiptNumber" FROM "ARRCPTB" WHERE "BatchID" = 1 ORDER BY "ReceiptNumber" DESC LIMIT 1`);
  assert.equal(sql(`SELECT "CurrentReceipt", printf('%.2f', "PendingPayments" / 100.0) FROM "ARINV" WHERE "InvoiceID" = ${id}`),
    `${klReceipt}|${amountText}`, 'the last to apply it holds it, once');

  // The administrator's posting is refused, with the advice.
  const refused = await post(adm);
  await screenshot(adm.page, 'twoclerks-01-refused');
  assert.match(refused, new RegExp(`Receipt ${admReceipt} \\(batch 2\\): invoice ${number} is not held by it; `
    + 'open the receipt and apply it again\\.'));

  // The clerk takes her copy back.
  await ctl(kl.hub, '?BROWSE:1').locator('[role=row]').last().click();
  await settled(kl.page);
  const klRows = await ctl(kl.hub, '?BROWSE:1').locator('[role=row]').count();
  await ctl(kl.hub, '?DELETE:2').click();
  const sure = kl.page.getByRole('alertdialog');
  await sure.waitFor();
  assert.match(await sure.textContent(), /Are you sure you want to delete the highlighted record\?/);
  await sure.getByRole('button', { name: 'Yes' }).click();
  await settled(kl.page);
  assert.equal(sql(`SELECT count(*) FROM "ARRCPTB" WHERE "ReceiptNumber" = ${klReceipt}`), '0');
  assert.equal(await ctl(kl.hub, '?BROWSE:1').locator('[role=row]').count(), klRows - 1);

  // The advice, key by key: open the receipt, Reconcile, OK.
  await ctl(adm.hub, '?BROWSE:1').locator('[role=row]').last().click();
  await settled(adm.page);
  await ctl(adm.hub, '?CHANGE:2').click();
  const again = windowIn(adm.page, 'Changing a Receipt in Batch (2) Lockbox Receipts');
  await ctl(again, '?InvoiceList').waitFor();
  await settled(adm.page);
  await screenshot(adm.page, 'twoclerks-02-opened');
  let row = await invoiceRow(again, number);
  assert.deepEqual([row.remaining, row.received], [invoice.amount, 0], 'opened, the lost invoice shows nothing applied');
  await row.row.click();
  await ctl(again, '?Reconcile').click();
  await settled(adm.page);
  row = await invoiceRow(again, number);
  assert.deepEqual([row.remaining, row.received], [0, invoice.amount]);
  // Taken off and put back: never more than it owes.
  for (const button of ['?Unreconcile', '?Reconcile']) {
    await ctl(again, button).click();
    await settled(adm.page);
    row = await invoiceRow(again, number);
    assert.ok(row.received <= invoice.amount, `${button}: received ${row.received} on an invoice of ${invoice.amount}`);
  }
  assert.deepEqual([row.remaining, row.received], [0, invoice.amount]);
  assert.equal(money(await ctl(again, '?AmountNotYetReconciled').textContent()), 0);
  await ctl(again, '?OK').click();
  await again.waitFor({ state: 'detached' });
  await settled(adm.page);

  const posted = await post(adm);
  await screenshot(adm.page, 'twoclerks-03-posted');
  assert.match(posted, /posted from batch 2\./);
  assert.equal(batchReceipts(2), '0', 'the batch is posted whole');

  // Paid once: one posted application, the amount received once, nothing pending or held.
  assert.equal(Number(sql(`SELECT count(*) FROM "ARINVREC" WHERE "InvoiceID" = ${id}`)), Number(paidBefore) + 1);
  assert.equal(sql(`SELECT printf('%.2f', "AmountReconciled" / 100.0), printf('%.2f', "PendingPayments" / 100.0), "CurrentReceipt",
    trim("PayStatusFlag") FROM "ARINV" WHERE "InvoiceID" = ${id}`), `${amountText}|0.00|0|P`);
  assert.equal(sql(`SELECT count(*) FROM "ARINVREB" WHERE "InvoiceID" = ${id}`), '0');

  for (const s of [adm, kl]) {
    await ctl(s.hub, '?CLOSE').click();
    await s.hub.waitFor({ state: 'detached' });
  }
  checkBooks();
});
