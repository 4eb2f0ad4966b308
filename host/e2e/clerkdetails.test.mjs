// The small things a clerk meets on the way, in the real program, by keys and clicks: a new
// invoice or progress billing opened over another customer's highlighted invoice shows nothing of
// that customer; a batch description stops at its 25 characters and says so; the statement
// e-mail list shows its highlighted row in the list's highlight; "Print Invoices" with nothing to
// print says so; the "Select Print Type" question can be left with Escape.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { control as ctl, openBrowser, screenshot, settled as settledOn, signIn, signOutAndClose, typeInto, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, `clerk-${name}`);
const settled = () => settledOn(page, 250);
const shownIn = async (w, id) => ((await ctl(w, id).textContent()) ?? '').trim();
const titles = () => page.locator('section.win .win-title h2').allTextContents();

function companySet(...args) {
  const r = spawnSync(process.env.CRV_CORVANE, ['company', 'set', process.env.CRV_E2E_COMPANY, ...args], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

// A test that stopped halfway leaves the next one the menu alone: what it left open is left
// with Escape.
afterEach(async () => {
  for (let i = 0; i < 12; i += 1) {
    const open = (await page.locator('section.win').count()) + (await page.getByRole('alertdialog').count());
    if (open <= 1) return;
    await page.keyboard.press('Escape');
    await sleep(400);
    const still = (await page.locator('section.win').count()) + (await page.getByRole('alertdialog').count());
    if (still < open || (await page.getByRole('alertdialog').count())) continue;
    const top = page.locator('section.win').last();
    for (const id of ['?Close', '?CLOSE', '?Cancel']) {
      if (await ctl(top, id).count()) {
        await ctl(top, id).click().catch(() => {});
        break;
      }
    }
    await sleep(400);
  }
  console.log('left open:', await titles());
});

// The invoice batch list with the "Service Calls" batch and its Bayview invoice highlighted.
async function batchesOnBayview() {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARBatch').click();
  const list = win('Accounts Receivable Invoices');
  await ctl(list, '?Browse:1').getByText('Service Calls').first().click();
  await settled();
  await ctl(list, '?Browse:2').getByText('Bayview Property').first().click();
  await settled();
  return list;
}

// Insert on the invoice list, the type chosen by its access key in "Invoice Type".
async function insertOfType(list, key, caption) {
  await ctl(list, '?Insert').click();
  const kind = win('Invoice Type');
  await kind.waitFor();
  await page.keyboard.press(`Alt+${key}`);
  await kind.waitFor({ state: 'detached' });
  const form = win(caption);
  await ctl(form, '?EnteredCustomer').waitFor();
  await settled();
  return form;
}

test('a new invoice or progress billing shows nothing of the customer highlighted behind it', async () => {
  const list = await batchesOnBayview();

  const trade = await insertOfType(list, 'T', 'Adding a Trade Invoice in Batch (1) Service Calls');
  await shot('new-trade');
  for (const id of ['?ARC:Address', '?ARC:Address2', '?CUSTOMERCITYSTATEZIP', '?ARC:Phone'])
    assert.equal(await shownIn(trade, id), '', `${id} of a new invoice`);
  // The customer the clerk names shows whole.
  await typeInto(page, trade, '?EnteredCustomer', 'Abbott');
  assert.equal(await shownIn(trade, '?ARC:Address'), '1418 S Abbott St');
  await ctl(trade, '?Cancel').click();
  await trade.waitFor({ state: 'detached' });
  await settled();

  await ctl(list, '?Browse:2').getByText('Bayview Property').first().click();
  await settled();
  const billing = await insertOfType(list, 'P', 'Adding a Progress Billing in Batch (1) Service Calls');
  await shot('new-billing');
  for (const id of ['?ARC:Address', '?ARC:Address2', '?CustomerCityStateZip', '?ARC:Phone'])
    assert.equal(await shownIn(billing, id), '', `${id} of a new progress billing`);
  await page.keyboard.press('Alt+M');
  const more = page.getByRole('alertdialog', { name: 'Additional Customer Information' });
  await more.waitFor();
  const told = await more.textContent();
  assert.doesNotMatch(told, /Bayview|Ruston|555-0102/, told);
  await page.keyboard.press('Enter');
  await more.waitFor({ state: 'detached' });
  await ctl(billing, '?Cancel').click();
  await billing.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('a batch description typed past its 25 characters stops there and says so', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARBatch').click();
  const list = win('Accounts Receivable Invoices');
  await ctl(list, '?BatchInsert').click();
  const form = win('Adding an AR Invoice Batch');
  const field = ctl(form, '?ARB:Description');
  await field.waitFor();
  await field.click();
  await page.keyboard.type('Westside service calls for May');
  assert.equal(await field.inputValue(), 'Westside service calls fo');
  await page.locator('.field-note', { hasText: 'This field holds at most 25 characters.' }).waitFor();
  await shot('batch-description');
  await page.keyboard.press('Tab');
  await settled();
  assert.equal(await field.inputValue(), 'Westside service calls fo');
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('the statement e-mail list shows its highlighted row in the list\'s highlight', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARStatementLimits').click();
  const list = win('Customer Statements');
  await ctl(list, '?Insert').click();
  await sleep(800);
  const all = await titles();
  const form = win(all[all.length - 1]);
  await ctl(form, '?ARL:ReportTitle').waitFor();
  await typeInto(page, form, '?ARL:ReportTitle', 'Statements by Email');
  await ctl(form, '?ARL:TradeInvoices').click();
  await settled();
  assert.ok(await ctl(form, '?ARL:TradeInvoices').locator('input').isChecked(), 'Send via Email ticked');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await list.getByText('Statements by Email').first().click();
  await ctl(list, '?Print').click();
  const mail = win('Email Statements to Customers');
  for (let i = 0; i < 60 && !(await mail.count()); i += 1) {
    await sleep(500);
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const text = await ask.textContent();
      if (!/will not have a statement/.test(text)) assert.fail(`the statement run asked: ${text}`);
      await ask.getByRole('button', { name: 'Yes' }).click();
    }
    const open = await titles();
    if (open.includes('Statement Date')) await ctl(win('Statement Date'), '?OK').click();
    if (open.includes('Print Preview')) await ctl(win('Print Preview'), '?Close').click();
  }
  const rows = ctl(mail, '?LIST1');
  await rows.locator('.lr').nth(1).waitFor();
  // The first row (no shade of its own) and the second (shaded), each highlighted in turn.
  for (const n of [1, 2]) {
    await rows.locator('.lr').nth(n - 1).click();
    await settled();
    const selected = rows.locator('.lr.selected');
    assert.equal(await selected.getAttribute('data-row'), String(n));
    const seen = await selected.evaluate((row) => {
      const background = getComputedStyle(row).backgroundColor;
      return [...row.querySelectorAll('.lc')].map((cell) => {
        const s = getComputedStyle(cell);
        const own = s.backgroundColor;
        return { text: s.color, back: own === 'rgba(0, 0, 0, 0)' ? background : own, row: background };
      });
    });
    await shot(`email-list-row-${n}`);
    for (const cell of seen) {
      assert.notEqual(cell.text, cell.back, `row ${n}: text and background are one colour`);
      assert.equal(cell.back, cell.row, `row ${n}: a cell leaves the highlight`);
    }
  }
  await ctl(mail, '?CLOSE').click();
  await mail.waitFor({ state: 'detached' });
  // The format goes again.
  await list.getByText('Statements by Email').first().click();
  await ctl(list, '?Delete').click();
  const sure = page.getByRole('alertdialog');
  await sure.waitFor();
  await sure.getByRole('button', { name: 'Yes' }).click();
  await list.getByText('Statements by Email').waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('"Print Invoices" with nothing to print says so', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:LimitPrintInvoices').click();
  const limits = win('Invoice Printing Limits');
  await ctl(limits, '?Print').waitFor();
  await settled();
  await ctl(limits, '?Print').click();
  const told = page.getByRole('alertdialog', { name: 'Invoice Printing' });
  await told.waitFor();
  assert.match(await told.textContent(), /Nothing was printed\./);
  await shot('nothing-to-print');
  await page.keyboard.press('Enter');
  await told.waitFor({ state: 'detached' });
  await limits.waitFor({ state: 'detached' });
});

test('the "Select Print Type" question is left with Escape', async () => {
  companySet('--invoice-format', '13006');
  try {
    const list = await batchesOnBayview();
    await ctl(list, '?Print').click();
    const kind = page.getByRole('alertdialog', { name: 'Select Print Type' });
    await kind.waitFor();
    await page.keyboard.press('Escape');
    await kind.waitFor({ state: 'detached', timeout: 5000 });
    // The choice stays as it was and the invoice prints with it.
    const preview = win('Print Preview');
    await preview.waitFor();
    await ctl(preview, '?Close').click();
    await preview.waitFor({ state: 'detached' });
    await ctl(list, '?Close').click();
    await list.waitFor({ state: 'detached' });
  } finally {
    companySet('--invoice-format', '13006C');
  }
});
