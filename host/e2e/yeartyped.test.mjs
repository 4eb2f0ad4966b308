// Dates typed with a four-digit year, key by key as a bookkeeper types them, into the date
// entries that show a two-digit year (mm/dd/yy): an invoice dated today and due next month,
// saved and posted; the customer's receipt of it, saved and posted; the draw form's dates,
// printed; the Statement Date of a statement run. Each keeps the year typed (the entry shows two
// digits of it), and the books agree.
import { test, before, beforeEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { addInvoiceLine, backToMenu, checkBooks, control as ctl, monthlyStatementDate, openBrowser, pdfFromPreview, pdfText, saveAnswering, screenshot, settled,
  signIn, signOutAndClose, typeKeys as typeKeysOn, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const shot = (name) => screenshot(page, `yeartyped-${name}`);
const database = path.join(process.env.CRV_E2E_COMPANY, 'company.db');
const sql = (query) => {
  const r = spawnSync('sqlite3', ['-separator', '|', database, query], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
};

// A day as a person types it, mm/dd/yyyy: ten characters, of which the first eight alone read as
// the same day in 2020 ("12/18/20"); as the entry shows it, m/dd/yy; as it is stored, a day number.
const two = (n) => String(n).padStart(2, '0');
const typed = (d) => `${two(d.getMonth() + 1)}/${two(d.getDate())}/${d.getFullYear()}`;
const shown = (d) => `${d.getMonth() + 1}/${two(d.getDate())}/${two(d.getFullYear() % 100)}`;
const stored = (d) => String((Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) - Date.UTC(1800, 11, 28)) / 86400000);
const today = new Date();
const due = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 30);

const customer = 'Narrows View Cafe';
const invoiceBatch = '78';
const receiptBatch = '78';
let invoice;

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

// Signed out from the menu, so a test that failed with a window open leaves no session waiting.
after(async () => {
  await backToMenu(page).catch(() => {});
  await signOutAndClose(session);
});

// Each test from the menu, whatever the one before left open.
beforeEach(() => backToMenu(page));

const typeKeys = (w, id, text) => typeKeysOn(page, w, id, text);

// What the page says in a message box, answered OK.
async function told() {
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  const text = await box.textContent();
  await box.getByRole('button', { name: 'OK' }).click();
  await box.waitFor({ state: 'detached' });
  await settled(page);
  return text;
}

// A trade invoice of the customer in a batch of its own, its invoice and due dates typed as
// `asTyped` writes them, saved and posted: each date as the entry shows it, saved and posted.
async function postInvoice(asTyped) {
  const [id, hold] = sql(`SELECT "CustomerID", "CreditHold" FROM "ARCUST" WHERE "CustomerName" = '${customer}'`).split('|');
  assert.equal(hold, '0', `${customer} is not on credit hold`);

  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARBatch').click();
  const list = win('Accounts Receivable Invoices');
  await ctl(list, '?Browse:1').waitFor();
  if (sql(`SELECT count(*) FROM "ARBATCH" WHERE "BatchID" = ${invoiceBatch}`) === '0') {
    await ctl(list, '?BatchInsert').click();
    const batchForm = win('Adding an AR Invoice Batch');
    await ctl(batchForm, '?ARB:BatchID').waitFor();
    await typeKeys(batchForm, '?ARB:BatchID', invoiceBatch);
    await typeKeys(batchForm, '?ARB:Description', 'Four-digit years');
    if (await ctl(batchForm, '?ARB:ReInsert').isChecked()) {
      await ctl(batchForm, '?ARB:ReInsert').click();
      await settled(page);
    }
    await ctl(batchForm, '?OK').click();
    await batchForm.waitFor({ state: 'detached' });
  }
  await ctl(list, '?Browse:1').getByText('Four-digit years').first().click();
  await settled(page);

  await ctl(list, '?Insert').click();
  const kind = win('Invoice Type');
  await ctl(kind, '?Trade').click();
  await kind.waitFor({ state: 'detached' });
  const form = win(`Adding a Trade Invoice in Batch (${invoiceBatch}) Four-digit years`);
  await ctl(form, '?EnteredCustomer').waitFor();
  await settled(page);
  const number = (await ctl(form, '?ARIB:InvoiceNo').inputValue()).trim();
  await typeKeys(form, '?EnteredCustomer', id);
  assert.equal((await ctl(form, '?LOCALCUSTOMERNAME').locator('input').inputValue()).trim(), customer);
  assert.equal(await typeKeys(form, '?ARIB:InvoiceDate', asTyped(today)), shown(today));
  assert.equal(await typeKeys(form, '?ARIB:DueDate', asTyped(due)), shown(due));
  await typeKeys(form, '?ARIB:Description', 'Dates typed in full');
  await addInvoiceLine(page, form, { description: 'Service call', price: '250', taxable: false });
  await shot('01-invoice');
  await saveAnswering(page, form);
  assert.equal(sql(`SELECT "InvoiceDate", "DueDate" FROM "ARINVB" WHERE "InvoiceNo" = '${number}'`),
    `${stored(today)}|${stored(due)}`, 'saved in the years typed');

  await ctl(list, '?Browse:2').getByText(number).first().waitFor();
  await ctl(list, '?Post').click();
  await settled(page);
  assert.match(await told(), new RegExp(`One invoice totalling [\\d,.]+ was posted from batch ${invoiceBatch}\\.`));
  const posted = sql(`SELECT "InvoiceID", "InvoiceDate", "DueDate", printf('%.2f', "Amount" / 100.0) FROM "ARINV"
                      WHERE "InvoiceNo" = '${number}'`).split('|');
  assert.deepEqual(posted.slice(1, 3), [stored(today), stored(due)], 'posted in the years typed');
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  return { id: posted[0], number, customer: id, amount: posted[3] };
}

test('an invoice dated and due with four-digit years keeps both years, saved and posted', async () => {
  invoice = await postInvoice(typed);
  checkBooks();
});

test('a receipt dated with a four-digit year keeps its year, saved and posted', async () => {
  // The invoice of the test before; else one dated as the entries show dates.
  invoice ??= await postInvoice(shown);
  const account = sql(`SELECT "DefaultAccount" FROM "ARBATCHR" WHERE "BatchID" = 1`);
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARRecpt').click();
  const hub = win('Receipts Entry');
  await hub.waitFor();
  await settled(page);
  await ctl(hub, '?INSERT').click();
  const batchForm = win('Adding an AR Receipt Batch');
  await ctl(batchForm, '?ARBR:BatchID').waitFor();
  await typeKeys(batchForm, '?ARBR:BatchID', receiptBatch);
  await typeKeys(batchForm, '?ARBR:Description', 'Four-digit years');
  await typeKeys(batchForm, '?ARBR:DefaultAccount', account);
  // One receipt: the form does not come back for the next.
  if (await ctl(batchForm, '?ARBR:ReInsert').isChecked()) {
    await ctl(batchForm, '?ARBR:ReInsert').click();
    await settled(page);
  }
  await ctl(batchForm, '?OK').click();
  await batchForm.waitFor({ state: 'detached' });
  await ctl(hub, '?LIST').getByText('Four-digit years').first().click();
  await settled(page);

  await ctl(hub, '?INSERT:2').click();
  const type = win('Receipt Type');
  await type.waitFor();
  await ctl(type, '?InvoiceReceipt').click();
  const form = win(`Adding a Receipt in Batch (${receiptBatch}) Four-digit years`);
  await ctl(form, '?EnteredCustomer').waitFor();
  await settled(page);
  await typeKeys(form, '?EnteredCustomer', invoice.customer);
  assert.equal(await typeKeys(form, '?ARRB:ReceiptDate', typed(today)), shown(today));
  const row = ctl(form, '?InvoiceList').locator('[role=row]', { hasText: invoice.number }).first();
  await row.click();
  await settled(page);
  await ctl(form, '?Reconcile').click();
  await settled(page);
  await typeKeys(form, '?ARRB:Amount', invoice.amount);
  await shot('02-receipt');
  await saveAnswering(page, form);
  await settled(page);
  const receipt = sql(`SELECT "ReceiptNumber", "ReceiptDate" FROM "ARRCPTB" WHERE "BatchID" = ${receiptBatch}`).split('|');
  assert.equal(receipt[1], stored(today), 'saved in the year typed');

  await ctl(hub, '?POSTBUTTON').click();
  assert.match(await told(), new RegExp(`posted from batch ${receiptBatch}\\.`));
  assert.equal(sql(`SELECT "ReceiptDate" FROM "ARRCPT" WHERE "ReceiptNumber" = ${receipt[0]}`), stored(today),
    'posted in the year typed');
  assert.equal(sql(`SELECT trim("PayStatusFlag") FROM "ARINV" WHERE "InvoiceID" = ${invoice.id}`), 'P');
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });
  checkBooks();
});

test("the draw form's dates typed with four-digit years print in those years", async () => {
  const end = new Date(today.getFullYear(), today.getMonth() + 1, 0);
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseAIA').click();
  const jobs = win('Contractor Draw Job Selection');
  await jobs.waitFor();
  await settled(page);
  await jobs.getByText('25-108').first().click();
  await ctl(jobs, '?Change').click();
  const form = page.locator('section.win', { hasText: 'Contractor Draw Request' }).last();
  await form.getByRole('tab', { name: 'Printing Options' }).click();
  await settled(page);
  assert.equal(await typeKeys(form, '?ApplicationDate', typed(today)), shown(today));
  assert.equal(await typeKeys(form, '?JCH:AIAEndDate', typed(end)), shown(end));
  await shot('03-draw');
  await ctl(form, '?PrintApp').click();
  const cover = pdfText(await pdfFromPreview(page, 'yeartyped-draw'));
  assert.match(cover, new RegExp(`Application Date\\s+${shown(today)}`), cover.slice(0, 3000));
  assert.match(cover, new RegExp(`Period To\\s+${shown(end)}`), cover.slice(0, 3000));
  await ctl(form, '?Cancel').click();
  await settled(page);
  const ask = page.getByRole('alertdialog');
  if (await ask.count()) await ask.getByRole('button', { name: 'No' }).click();
  await ctl(jobs, '?Close').click();
  await jobs.waitFor({ state: 'detached' });
});

test('a Statement Date typed with a four-digit year dates the statements in that year', async () => {
  const { list, date } = await monthlyStatementDate(page);
  await settled(page);
  assert.equal(await typeKeys(date, '?STATEMENTPRINTDATE', typed(today)), shown(today));
  await shot('04-statement-date');
  await ctl(date, '?OK').click();
  const printed = pdfText(await pdfFromPreview(page, 'yeartyped-statement'));
  assert.match(printed, new RegExp(`STATEMENT\\n.*\\bDate:\\s+${shown(today)}\\n`), printed.slice(0, 3000));
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});
