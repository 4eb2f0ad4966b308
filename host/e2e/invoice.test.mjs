// The road of one invoice in the real program, as a billing clerk walks it in the browser: a
// new customer, a new batch, a trade invoice with a line and tax saved under the next number,
// the batch posted; the customer's open invoices then hold it and the customer owes it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { checkBooks, signOutAndClose, control, openBrowser, saveAnswering, screenshot, signIn, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, name);

async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(300);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

async function fill(w, id, text) {
  await ctl(w, id).click();
  await ctl(w, id).fill(text);
  await page.keyboard.press('Tab');
  await settled();
}

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

test('a new customer, a batch, an invoice saved and numbered, the batch posted', async () => {
  const menu = win('Corvane Accounts Receivable');
  // The customer.
  await ctl(menu, '?Open:BrowseARCust').click();
  const customers = win('Customer');
  await customers.getByText('Abbott Street Builders').first().waitFor();
  await ctl(customers, '?Insert').click();
  const newCustomer = win('Adding a Customer');
  await ctl(newCustomer, '?ARC:CustomerName').waitFor();
  await fill(newCustomer, '?ARC:CustomerName', 'Quarry Lane Roofing');
  await ctl(newCustomer, '?OK').click();
  await newCustomer.waitFor({ state: 'detached' });
  await ctl(customers, '?Close').click();
  await customers.waitFor({ state: 'detached' });

  // The batch.
  await ctl(menu, '?Open:BrowseARBatch').click();
  const list = win('Accounts Receivable Invoices');
  await ctl(list, '?Browse:1').waitFor();
  await ctl(list, '?BatchInsert').click();
  const batchForm = win('Adding an AR Invoice Batch');
  await ctl(batchForm, '?ARB:BatchID').waitFor();
  await fill(batchForm, '?ARB:BatchID', '77');
  await fill(batchForm, '?ARB:Description', 'Browser road');
  await ctl(batchForm, '?ARB:ReInsert').click();
  await settled();
  await ctl(batchForm, '?OK').click();
  await batchForm.waitFor({ state: 'detached' });
  await ctl(list, '?Browse:1').getByText('Browser road').first().click();
  await settled();

  // The invoice: customer by name, a taxable line, the tax code.
  await ctl(list, '?Insert').click();
  const kind = win('Invoice Type');
  await ctl(kind, '?Trade').click();
  await kind.waitFor({ state: 'detached' });
  const form = win('Adding a Trade Invoice in Batch (77) Browser road');
  await ctl(form, '?EnteredCustomer').waitFor();
  const number = await ctl(form, '?ARIB:InvoiceNo').inputValue();
  assert.match(number, /^\d+$/, 'a new invoice is numbered');
  await fill(form, '?EnteredCustomer', 'Quarry Lane');
  assert.equal((await ctl(form, '?LOCALCUSTOMERNAME').locator('input').inputValue()).trim(), 'Quarry Lane Roofing');
  await fill(form, '?ARIB:Description', 'Roof repair');
  await ctl(form, '?LineInsert').click();
  const line = win('Adding a Line Item');
  await ctl(line, '?ARDB:Description').waitFor();
  await fill(line, '?ARDB:Description', 'Reroof, garage');
  await fill(line, '?ARDB:Quantity', '2');
  await fill(line, '?ARDB:UnitPrice', '250');
  const taxable = ctl(line, '?ARDB:Taxable');
  if (!(await taxable.isChecked())) {
    await taxable.click();
    await settled();
  }
  await ctl(line, '?OK').click();
  await settled();
  // The line form may offer the next line at once.
  if (await line.count()) {
    await ctl(line, '?Cancel').click();
    await line.waitFor({ state: 'detached' });
  }
  await fill(form, '?ARIB:TaxCode', 'TACOMA');
  await settled();
  assert.equal((await ctl(form, '?ARIB:PreTaxAmount').textContent()).trim(), '500.00');
  const tax = Number((await ctl(form, '?TOTALTAX').inputValue()).replace(/,/g, ''));
  assert.ok(tax > 0, 'the line is taxed under the code');
  const total = (await ctl(form, '?NETINVOICEAMOUNT').textContent()).trim();
  assert.equal(Number(total.replace(/,/g, '')), 500 + tax);
  await shot('invoice-form');
  // The company asks for a job on invoices without one (this one has none).
  await saveAnswering(page, form);
  await ctl(list, '?Browse:2').getByText(number).first().waitFor();

  // Posting the highlighted batch: the clerk is told what went.
  await ctl(list, '?Post').click();
  await settled();
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  const said = await box.textContent();
  if (!/One invoice totalling [\d,.]+ was posted from batch \d+\./.test(said)) {
    await shot('posting-message');
    assert.fail(`posting said: ${said}`);
  }
  await box.getByRole('button', { name: 'OK' }).click();
  await ctl(list, '?Browse:2').getByText(number).waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });

  // The customer owes it: an open invoice and the balance.
  await ctl(menu, '?Open:BrowseARCust').click();
  const again = win('Customer');
  await ctl(again, '?Browse:1').getByText('Abbott Street Builders').first().click();
  await page.keyboard.type('Quarry');
  await settled();
  await again.getByText('Quarry Lane Roofing').first().click();
  await ctl(again, '?Change').click();
  const custForm = win('Changing a Customer');
  await custForm.waitFor();
  await settled();
  await custForm.getByRole('tab', { name: 'Miscellaneous' }).click();
  await settled();
  assert.equal((await ctl(custForm, '?ARC:CurrentBalance').inputValue()).trim(), total);
  await custForm.getByRole('tab', { name: 'History' }).click();
  await settled();
  await ctl(custForm, '?Browse:4').getByText(number).first().waitFor();
  await shot('customer-open-invoice');
  await ctl(custForm, '?Cancel').click();
  await custForm.waitFor({ state: 'detached' });
  await ctl(again, '?Close').click();
  checkBooks();
});
