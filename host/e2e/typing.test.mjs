// Keys as a scanner and a clerk type them, in the real program. At the counter two codes are
// scanned into one sale, each a burst of keys ended by Enter, the second before or after the
// program has answered the first: the program clears the code after each look-up, so each
// scan adds its own line. On a new invoice "R", Tab, Tab drops the name list open on the
// first customer so named and leaves it: the invoice takes that customer wholly (terms, due
// date, tax code, sales rep), and is saved so, its taxable line taxed. A contact's activity time
// typed with its seconds or on a 24-hour clock keeps its hour; what is no time is refused with a
// word under the entry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { signOutAndClose, control as ctl, newSale, openBrowser, saveAnswering, screenshot, settled, signIn, taxableLineDone, typeKeys,
  windowIn }
  from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const shot = (name) => screenshot(page, name);
const database = path.join(process.env.CRV_E2E_COMPANY, 'company.db');
const sql = (query) => {
  const r = spawnSync('sqlite3', ['-separator', '|', database, query], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
};

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

// A message box the page shows, if any: its text.
async function anyMessage() {
  const box = page.getByRole('alertdialog');
  return (await box.count()) ? box.first().textContent() : '';
}

test('codes scanned one after another each add their line to the sale', async () => {
  const { registers, sale, code } = await newSale(page);
  const lines = ctl(sale, '?LIST');
  const scan = (text) => page.keyboard.type(text).then(() => page.keyboard.press('Enter'));

  // Two scans at the scanner's pace: the second comes before the first is answered.
  await code.click();
  await scan('PAINT-INT');
  await scan('PLY-34');
  await settled(page);
  assert.equal(await anyMessage(), '');
  await lines.getByText('Interior latex paint, eggshell').first().waitFor();
  await lines.getByText('Plywood 3/4" CDX sheet').first().waitFor();
  assert.equal(await code.inputValue(), '');

  // And one after the sale has shown the last: the field is empty for it too.
  await scan('PLY-34');
  await settled(page);
  assert.equal(await anyMessage(), '');
  assert.equal(await code.inputValue(), '');
  assert.equal(await lines.getByText('Plywood 3/4" CDX sheet').count(), 2);
  await shot('typing-01-sale');

  await ctl(sale, '?EXIT').click();
  const sure = page.getByRole('alertdialog');
  await sure.waitFor();
  assert.match(await sure.textContent(), /Are you sure you want to cancel\?/);
  await sure.getByRole('button', { name: 'Yes' }).click();
  await sale.waitFor({ state: 'detached' });
  await ctl(registers, '?CLOSE').click();
  await registers.waitFor({ state: 'detached' });
});

test('a customer picked from the name list by "R", Tab, Tab is taken whole and saved so', async () => {
  const rainier = sql(`SELECT "CustomerID", "DueTerms", "TaxCode", "SalesRep" FROM "ARCUST"
                       WHERE "CustomerName" = 'Rainier Medical Plaza'`).split('|');
  assert.equal(rainier.length, 4, 'the sample has Rainier Medical Plaza');
  const [id, terms, taxCode, rep] = rainier;
  assert.ok(terms && taxCode && rep, 'with terms, a tax code and a sales rep');

  const menu = win('Corvane Accounts Receivable');
  await ctl(menu, '?Open:BrowseARBatch').click();
  const list = win('Accounts Receivable Invoices');
  await ctl(list, '?Browse:1').waitFor();
  await settled(page);

  // As quick as the clerk's fingers, and with a look at the list dropped open before the
  // second Tab.
  for (const pause of [false, true]) {
    await ctl(list, '?Insert').click();
    const kind = win('Invoice Type');
    await ctl(kind, '?Trade').click();
    await kind.waitFor({ state: 'detached' });
    const form = win('Adding a Trade Invoice');
    const entered = ctl(form, '?EnteredCustomer');
    await entered.waitFor();
    await settled(page);
    const number = (await ctl(form, '?ARIB:InvoiceNo').inputValue()).trim();
    await entered.click();
    await page.keyboard.type('R');
    await page.keyboard.press('Tab');
    if (pause) {
      await form.locator('.combo-list:not([hidden])').waitFor();
      await shot('typing-02-names-dropped');
    }
    await page.keyboard.press('Tab');
    await settled(page);
    assert.equal(await anyMessage(), '');
    assert.equal((await entered.inputValue()).trim(), id);
    assert.equal((await ctl(form, '?LOCALCUSTOMERNAME').locator('input').inputValue()).trim(), 'Rainier Medical Plaza');
    assert.equal((await ctl(form, '?ARIB:Terms').inputValue()).trim(), terms);
    assert.notEqual((await ctl(form, '?ARIB:DueDate').inputValue()).trim(), '');
    assert.equal((await ctl(form, '?ARIB:TaxCode').inputValue()).trim(), taxCode);
    assert.equal((await ctl(form, '?ARIB:SalesRep').inputValue()).trim(), rep);
    assert.equal(await form.locator('.combo-list:not([hidden])').count(), 0, 'the list has closed');

    // A taxable line of 100.00, then saved.
    await ctl(form, '?LineInsert').click();
    const line = win('Adding a Line Item');
    await ctl(line, '?ARDB:Description').waitFor();
    for (const [field, text] of [['?ARDB:Description', 'Service call'], ['?ARDB:Quantity', '1'], ['?ARDB:UnitPrice', '100']]) {
      await ctl(line, field).click();
      await ctl(line, field).fill(text);
      await page.keyboard.press('Tab');
      await settled(page);
    }
    await taxableLineDone(page, line);
    await settled(page);
    await shot(`typing-03-invoice-${pause ? 'paused' : 'quick'}`);
    await saveAnswering(page, form);

    const saved = sql(`SELECT "CustomerID", "Terms", "DueDate", "TaxCode", "SalesRep",
                              "Tax1" + "Tax2" + "Tax3" + "Tax4" + "Tax5"
                       FROM "ARINVB" WHERE "InvoiceNo" = '${number}'`).split('|');
    assert.equal(saved.length, 6, `invoice ${number} is saved`);
    assert.equal(saved[0], id);
    assert.equal(saved[1], terms);
    assert.ok(Number(saved[2]) > 0, 'with a due date');
    assert.equal(saved[3], taxCode);
    assert.equal(saved[4], rep);
    assert.ok(Number(saved[5]) > 0, `its taxable line is taxed (${saved[5]})`);
  }
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('a time typed with its seconds keeps its afternoon, and what is no time is refused with a word', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseCMMasterAct').click();
  const list = win('Contacts / Activities');
  await list.waitFor();
  await settled(page);
  await ctl(list, '?INSERT').click();
  const form = win('Adding an Activity');
  await ctl(form, '?CMA:Time').waitFor();
  await settled(page);
  assert.equal(await typeKeys(page, form, '?CMA:Time', '1:30:00 PM'), '1:30 PM');
  assert.equal(await typeKeys(page, form, '?CMA:Time', '21:05:30'), '9:05 PM');
  await typeKeys(page, form, '?CMA:Time', 'lunch');
  const note = form.locator('.field-note.error');
  await note.waitFor();
  assert.match(await note.textContent(), /"lunch" is not a time\. Enter a time such as 12:30 PM\./);
  await shot('typing-03-time-refused');
  await ctl(form, '?CANCEL').click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?CLOSE').click();
  await list.waitFor({ state: 'detached' });
});
