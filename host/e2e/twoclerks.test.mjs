// Two clerks paying one invoice in the real program, each in a browser of their own: the
// administrator (ADM) and a clerk (KL) open new receipts for the same customer while the invoice
// is open on both screens, both reconcile it and both save. The last to apply it holds it, so
// the administrator's posting is refused, naming the clerk's receipt that holds it, with the
// advice to take it off there and apply it again. The clerk takes her copy back; the
// administrator follows the advice key by key (open, Reconcile, OK) and it posts; taken off and
// put back the invoice never shows more than it owes, and it is paid once.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { checkBooks, companySql as sql, control as ctl, money, openBrowser, screenshot, settled, signOutAndClose, typeKeys, url,
  windowIn } from './session.mjs';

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

// What the program said, answered OK.
async function told(s) {
  const said = s.page.getByRole('alertdialog');
  await said.waitFor();
  const text = await said.textContent();
  await said.getByRole('button', { name: 'OK' }).click();
  await said.waitFor({ state: 'detached' });
  await settled(s.page);
  return text;
}

// Post on the hub: what it said, answered OK.
async function post(s) {
  await ctl(s.hub, '?POSTBUTTON').click();
  return told(s);
}

// An open invoice with nothing received, no job, discount or retention, held by no receipt,
// of a customer whose other invoices do not matter: the list is searched by its number. The
// database keeps amounts in cents.
function openInvoice() {
  const found = sql(`SELECT "InvoiceID", trim("InvoiceNo"), "CustomerID", printf('%.2f', "Amount" / 100.0) FROM "ARINV"
    WHERE "PayStatusFlag" = 'O' AND "Voided" = 0 AND trim("JobID") = '' AND "Discount" = 0 AND "Retention" = 0
      AND "AmountReconciled" = 0 AND "DiscountReconciled" = 0 AND "CurrentReceipt" = 0 AND "Amount" > 0
      AND trim("ARAccount") = (SELECT trim("ARAccount") FROM "SYSTEMS" LIMIT 1)
      AND "InvoiceID" NOT IN (SELECT "InvoiceID" FROM "ARINVREB")
    ORDER BY "InvoiceID" LIMIT 1`);
  assert.ok(found, 'the sample company has an open invoice to pay');
  const [id, number, customer, amountText] = found.split('|');
  return { id, number, customer, amountText, amount: Number(amountText),
    paidBefore: sql(`SELECT count(*) FROM "ARINVREC" WHERE "InvoiceID" = ${id}`) };
}

test('two clerks pay one invoice: the advice is followed and the invoice is paid once', async () => {
  const invoice = openInvoice();
  const { id, number, customer, amountText } = invoice;
  const batchReceipts = (batch) => sql(`SELECT count(*) FROM "ARRCPTB" WHERE "BatchID" = ${batch}`);
  const { paidBefore } = invoice;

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
  assert.match(refused, new RegExp(`Receipt ${admReceipt} \\(batch 2\\): invoice ${number} is held by Receipt ${klReceipt} `
    + '\\(batch 1\\); take it off that receipt, then open this one and apply it again\\.'));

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

// The hub's "Automatically Distribute" box, clicked to `on` when it is not.
async function autoDistribute(s, on) {
  const box = ctl(s.hub, '?AUTODISTRIBUTE').locator('input');
  if ((await box.isChecked()) !== on) {
    await box.click();
    await settled(s.page);
  }
}

// The open invoices of the receipt form's list that carry `number`.
const rowsOf = (form, number) => ctl(form, '?InvoiceList').locator('[role=row]', { hasText: number }).count();

test('a stale receipt form never applies a paid invoice a second time', async () => {
  // The first test's sessions are signed out: each user is signed in once.
  for (const s of sessions.splice(0)) await signOutAndClose(s);
  const adm = await hubAs('ADM', 'Lockbox Receipts');
  const kl = await hubAs('KL', 'Daily Deposits');
  const distributing = await ctl(kl.hub, '?AUTODISTRIBUTE').locator('input').isChecked();
  const klBatch = sql(`SELECT count(*) FROM "ARRCPTB" WHERE "BatchID" = 1`);
  const seen = [];

  // The administrator receives `invoice` in full and posts, while the clerk's form lists it open.
  const paidMeanwhile = async (invoice, klForm) => {
    const open = await invoiceRow(klForm, invoice.number);
    assert.deepEqual([open.remaining, open.received], [invoice.amount, 0]);
    const admForm = await newReceipt(adm, 'Batch (2) Lockbox Receipts', invoice.customer);
    await applyAndSave(adm, admForm, invoice, invoice.amountText);
    assert.match(await post(adm), /posted from batch 2\./);
    seen.push(invoice);
    // The clerk's list is as it was.
    assert.equal((await invoiceRow(klForm, invoice.number)).remaining, invoice.amount);
  };

  // By hand: the check typed, "Manually Change Payment Data" on the invoice as listed.
  await autoDistribute(kl, false);
  const first = openInvoice();
  let klForm = await newReceipt(kl, 'Batch (1) Daily Deposits', first.customer);
  await paidMeanwhile(first, klForm);
  await typeKeys(kl.page, klForm, '?ARRB:Amount', first.amountText);
  await (await invoiceRow(klForm, first.number)).row.click();
  await settled(kl.page);
  await ctl(klForm, '?ChangePayment').click();
  await settled(kl.page);
  await screenshot(kl.page, 'twoclerks-04-stale-change');
  assert.match(await told(kl), new RegExp(`Invoice ${first.number} has been paid by another receipt`));
  assert.equal(await windowIn(kl.page, 'Reconcile Invoice').count(), 0, 'no window proposes the paid invoice');
  assert.equal(await rowsOf(klForm, first.number), 0, 'the list read again no longer shows it');
  assert.equal(money(await ctl(klForm, '?ReceivedTotal').textContent()), 0);
  await ctl(klForm, '?Cancel').click();
  await klForm.waitFor({ state: 'detached' });
  await settled(kl.page);

  // Automatically: the check typed over the list as it was is told why it applies nothing.
  await autoDistribute(kl, true);
  const second = openInvoice();
  klForm = await newReceipt(kl, 'Batch (1) Daily Deposits', second.customer);
  await paidMeanwhile(second, klForm);
  await typeKeys(kl.page, klForm, '?ARRB:Amount', second.amountText);
  await screenshot(kl.page, 'twoclerks-05-stale-distribution');
  assert.match(await told(kl), new RegExp(`Invoice ${second.number} has been paid by another receipt`));
  assert.equal(await rowsOf(klForm, second.number), 0);
  assert.equal(money(await ctl(klForm, '?ReceivedTotal').textContent()), 0);
  assert.equal(money(await ctl(klForm, '?AmountNotYetReconciled').textContent()), second.amount);
  await ctl(klForm, '?Cancel').click();
  await klForm.waitFor({ state: 'detached' });
  await settled(kl.page);
  await autoDistribute(kl, distributing);

  // Each invoice received once: one posted application, nothing pending, nothing held.
  for (const invoice of seen) {
    assert.equal(Number(sql(`SELECT count(*) FROM "ARINVREC" WHERE "InvoiceID" = ${invoice.id}`)), Number(invoice.paidBefore) + 1);
    assert.equal(sql(`SELECT printf('%.2f', "AmountReconciled" / 100.0), printf('%.2f', "PendingPayments" / 100.0), "CurrentReceipt",
      trim("PayStatusFlag") FROM "ARINV" WHERE "InvoiceID" = ${invoice.id}`), `${invoice.amountText}|0.00|0|P`);
    assert.equal(sql(`SELECT count(*) FROM "ARINVREB" WHERE "InvoiceID" = ${invoice.id}`), '0');
  }
  assert.equal(sql(`SELECT count(*) FROM "ARRCPTB" WHERE "BatchID" = 1`), klBatch, 'the clerk\'s cancelled receipts leave nothing');
  for (const s of [adm, kl]) {
    await ctl(s.hub, '?CLOSE').click();
    await s.hub.waitFor({ state: 'detached' });
  }
  checkBooks();
});
