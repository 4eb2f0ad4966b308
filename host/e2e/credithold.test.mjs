// A customer on credit hold, billed in the real program as a billing clerk types: a new trade
// invoice, the customer's number typed, the Credit Hold Warning. "No" takes the customer off
// the invoice and puts the clerk back on it, so no invoice of the customer is saved without
// its terms and tax (OK says why it saves nothing); a progress billing does the same. The clerk
// types the customer again, answers "Yes", and the invoice takes the customer's terms, due date
// and tax code, is saved taxed and posts with the books right.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { checkBooks, companySql as sql, control as ctl, money, openBrowser, saveAnswering, screenshot, settled, signIn, signOutAndClose,
  taxableLineDone, typeKeys, valueOf, windowIn } from './session.mjs';

let session;
let page;
let customer;

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(async () => {
  // The hold is this file's: the customer goes back as it was for the files after it.
  if (customer) sql(`UPDATE "ARCUST" SET "CreditHold" = 0 WHERE "CustomerID" = ${customer.id}`);
  await signOutAndClose(session);
});

// Typed into a field key by key, then Tab, as a person types.
const type = (w, id, text) => typeKeys(page, w, id, text);

// OK on a form without a customer: told why nothing is saved, and put back on the customer.
async function okWithoutCustomer(form) {
  await ctl(form, '?OK').click();
  const told = page.getByRole('alertdialog');
  await told.waitFor();
  assert.match(await told.textContent(), /cannot be saved without a customer/);
  await told.getByRole('button', { name: 'OK' }).click();
  await told.waitFor({ state: 'detached' });
  await settled(page);
  assert.equal(await form.count(), 1, 'nothing saved: the form stays');
  await page.waitForFunction(() => document.activeElement?.closest('[data-id]')?.dataset.id === '?EnteredCustomer');
}

// The question the customer brings, answered.
async function creditHold(answer) {
  const ask = page.getByRole('alertdialog');
  await ask.waitFor();
  assert.match(await ask.textContent(), /This customer has been placed on credit hold\./);
  await screenshot(page, `credithold-${answer.toLowerCase()}`);
  await ask.getByRole('button', { name: answer }).click();
  await ask.waitFor({ state: 'detached' });
  await settled(page);
}

test('"No" to a credit hold takes the customer off; "Yes" bills it taxed and with its terms', async () => {
  // An active customer with a tax code and 30 days' terms, no note that pops up, placed on hold
  // (the customer form's box).
  const found = sql(`SELECT "CustomerID", trim("CustomerName") FROM "ARCUST"
    WHERE "Active" = 1 AND "CreditHold" = 0 AND trim("TaxCode") = 'TACOMA' AND trim("DueType") = 'N' AND "DueDays" = 30
      AND trim("DueTerms") <> ''
      AND "CustomerID" NOT IN (SELECT "CustomerID" FROM "NOTES" WHERE "RemindType" IN (1, 3))
    ORDER BY "CustomerID" DESC LIMIT 1`);
  assert.ok(found, 'the sample company has a taxed customer with terms');
  const [id, name] = found.split('|');
  customer = { id, name };
  const terms = sql(`SELECT trim("DueTerms") FROM "ARCUST" WHERE "CustomerID" = ${id}`);
  sql(`UPDATE "ARCUST" SET "CreditHold" = 1 WHERE "CustomerID" = ${id}`);
  const rate = Number(sql(`SELECT "TaxRate" FROM "ARTCODE" WHERE trim("TaxCode") = 'TACOMA'`));
  assert.ok(rate > 0, 'the tax code has a rate');
  const savedBefore = sql(`SELECT count(*) FROM "ARINVB" WHERE "CustomerID" = ${id}`);

  // A batch of the clerk's own.
  const menu = windowIn(page, 'Corvane Accounts Receivable');
  await ctl(menu, '?Open:BrowseARBatch').click();
  const list = windowIn(page, 'Accounts Receivable Invoices');
  await ctl(list, '?Browse:1').waitFor();
  await ctl(list, '?BatchInsert').click();
  const batchForm = windowIn(page, 'Adding an AR Invoice Batch');
  await ctl(batchForm, '?ARB:BatchID').waitFor();
  await type(batchForm, '?ARB:BatchID', '81');
  await type(batchForm, '?ARB:Description', 'Credit hold');
  // One invoice at a time: a saved invoice closes its form.
  const again = ctl(batchForm, '?ARB:ReInsert');
  if (await again.isChecked()) {
    await again.click();
    await settled(page);
  }
  await ctl(batchForm, '?OK').click();
  await batchForm.waitFor({ state: 'detached' });
  await ctl(list, '?Browse:1').getByText('Credit hold').first().click();
  await settled(page);

  // A progress billing for the customer: "No" takes the customer off it as well.
  await ctl(list, '?Insert').click();
  await ctl(windowIn(page, 'Invoice Type'), '?Progress').click();
  const billing = windowIn(page, 'Adding a Progress Billing in Batch (81) Credit hold');
  await ctl(billing, '?EnteredCustomer').waitFor();
  await settled(page);
  await type(billing, '?EnteredCustomer', id);
  await creditHold('No');
  assert.equal(await valueOf(billing, '?EnteredCustomer'), '', 'the customer is off the billing');
  await page.waitForFunction(() => document.activeElement?.closest('[data-id]')?.dataset.id === '?EnteredCustomer');
  await okWithoutCustomer(billing);
  await ctl(billing, '?Cancel').click();
  await billing.waitFor({ state: 'detached' });
  assert.equal(sql(`SELECT count(*) FROM "ARINVB" WHERE "CustomerID" = ${id}`), savedBefore, 'no billing of the customer is saved');

  // A new trade invoice; the customer's number typed: "No".
  await ctl(list, '?Insert').click();
  const kind = windowIn(page, 'Invoice Type');
  await ctl(kind, '?Trade').click();
  await kind.waitFor({ state: 'detached' });
  const form = windowIn(page, 'Adding a Trade Invoice in Batch (81) Credit hold');
  await ctl(form, '?EnteredCustomer').waitFor();
  await settled(page);
  const number = await valueOf(form, '?ARIB:InvoiceNo');
  await type(form, '?EnteredCustomer', id);
  await creditHold('No');
  assert.equal(await valueOf(form, '?EnteredCustomer'), '', 'the customer is off the invoice');
  assert.equal(await valueOf(form, '?LOCALCUSTOMERNAME'), '');
  for (const shown of ['?ARC:Address', '?ARC:Phone']) assert.equal((await ctl(form, shown).textContent()).trim(), '', `${shown} is blank`);
  await page.waitForFunction(() => document.activeElement?.closest('[data-id]')?.dataset.id === '?EnteredCustomer');

  // The clerk goes on all the same: a taxable line of 3,100.00, OK. Without a customer the
  // invoice is not saved, and the clerk is told why and put back on the customer.
  await ctl(form, '?LineInsert').click();
  const line = windowIn(page, 'Adding a Line Item');
  await ctl(line, '?ARDB:Description').waitFor();
  await type(line, '?ARDB:Description', 'Storm drain relining');
  await type(line, '?ARDB:Quantity', '1');
  await type(line, '?ARDB:UnitPrice', '3100');
  await taxableLineDone(page, line);
  await okWithoutCustomer(form);
  assert.equal(sql(`SELECT count(*) FROM "ARINVB" WHERE "CustomerID" = ${id}`), savedBefore,
    'no invoice of the customer is saved after "No"');

  // The clerk types the customer again and answers "Yes": terms, due date and tax code come.
  await type(form, '?EnteredCustomer', id);
  await creditHold('Yes');
  assert.equal(await valueOf(form, '?LOCALCUSTOMERNAME'), name);
  assert.equal(await valueOf(form, '?ARIB:Terms'), terms);
  assert.equal(await valueOf(form, '?ARIB:TaxCode'), 'TACOMA');
  const tax = Math.round(3100 * rate) / 100;
  assert.equal(money(await valueOf(form, '?TOTALTAX')), tax);
  assert.equal(money(await ctl(form, '?NETINVOICEAMOUNT').textContent()), 3100 + tax);
  await screenshot(page, 'credithold-yes-taxed');
  await saveAnswering(page, form);
  await ctl(list, '?Browse:2').getByText(number).first().waitFor();

  // Posted, the invoice bills the tax and is due by the customer's terms.
  await ctl(list, '?Browse:1').getByText('Credit hold').first().click();
  await settled(page);
  await ctl(list, '?Post').click();
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  assert.match(await box.textContent(), /One invoice totalling [\d,.]+ was posted from batch 81\./);
  await box.getByRole('button', { name: 'OK' }).click();
  await box.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  const [amount, code, due, billed, invoiceTerms] = sql(`SELECT "Amount", trim("TaxCode"), "DueDate", "InvoiceDate", trim("Terms")
    FROM "ARINV" WHERE trim("InvoiceNo") = '${number}' AND "CustomerID" = ${id}`).split('|');
  assert.equal(Number(amount), Math.round((3100 + tax) * 100), 'the invoice bills 3,100.00 and its tax');
  assert.equal(code, 'TACOMA');
  assert.equal(invoiceTerms, terms);
  assert.equal(Number(due) - Number(billed), 30, 'due 30 days after it is billed');
  checkBooks();
});
