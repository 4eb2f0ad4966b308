// The designed reports in the real program: the menu's "Designed Forms" print the sample's
// aging, customer, job status and receipt forms to the previewer and open the designer on
// them, and with the statement format set to the designer's by `corvane company set`, a saved
// statement format prints on the sample's statement form (the format goes back afterwards).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { control, monthlyStatementDate, openBrowser, screenshot, signIn, windowIn, signOutAndClose } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const shot = (name) => screenshot(page, name);

// `corvane company set` on the served company; its settings lines.
function companySet(...args) {
  const r = spawnSync(process.env.CRV_CORVANE, ['company', 'set', process.env.CRV_E2E_COMPANY, ...args],
    { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

// The previewer's page picture has loaded.
async function expectPage(preview) {
  const img = ctl(preview, '?Page').locator('img');
  await img.waitFor();
  await page.waitForFunction((el) => el.complete && el.naturalWidth > 100, await img.elementHandle());
}

// Closes a window by its close box.
async function closeWindow(w) {
  await w.locator('.win-close').click();
  await w.waitFor({ state: 'detached' });
}

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

test('each designed print of the menu prints its form and opens its designer', async () => {
  const menu = win('Corvane Accounts Receivable');
  await shot('designed-menu');
  const prints = [
    ['PrintARAgingFM', 'Open Invoices with Their Lines'],
    ['PrintARCustFM', 'Customers and Their Notes'],
    ['PrintARJobStatFM', 'Invoices by Job'],
    ['PrintARRcptFM', 'Receipts and What They Paid'],
  ];
  for (const [procedure, formName] of prints) {
    await ctl(menu, `?Open:${procedure}:Print`).click();
    const preview = win('Print Preview');
    await preview.waitFor();
    await expectPage(preview);
    await shot(`designed-${procedure}`);
    await closeWindow(preview);

    await ctl(menu, `?Open:${procedure}`).click();
    const designer = win(`Report Designer - ${formName}`);
    await designer.waitFor();
    await closeWindow(designer);
  }
});

test('with the designed statement format, a saved statement format prints on the sample form', async () => {
  assert.match(companySet('--statement-format', 'ZazaDivov'), /statement format: ZazaDivov \(form Forms\\Statement\.frm\)/);
  try {
    const { list, date } = await monthlyStatementDate(page);
    await ctl(date, '?OK').click();
    const preview = win('Print Preview');
    await preview.waitFor();
    await expectPage(preview);
    await shot('designed-statement');
    await closeWindow(preview);
    await ctl(list, '?Close').click();
    await list.waitFor({ state: 'detached' });
  } finally {
    companySet('--statement-format', '1');
  }
});

test("the draw's designed cover is designed from the menu and the sample's re-roof prints on it", async () => {
  const menu = win('Corvane Accounts Receivable');
  await ctl(menu, '?Open:PrintAIACoverFM').click();
  const designer = win('Report Designer - New report');
  await designer.waitFor();
  await shot('designed-cover-designer');
  await closeWindow(designer);

  await ctl(menu, '?Open:BrowseAIA').click();
  const jobs = win('Contractor Draw Job Selection');
  await jobs.waitFor();
  await jobs.getByText('24-100').first().click();
  await ctl(jobs, '?Change').click();
  const form = win('Contractor Draw Request  (Hilltop Fellowship Hall Re-Roof)');
  await form.waitFor();
  await ctl(form, '?PrintApp').click();
  const ask = page.getByRole('alertdialog');
  const preview = win('Print Preview');
  await Promise.race([preview.waitFor(), ask.waitFor()]);
  if (await ask.count()) await ask.getByRole('button', { name: 'Yes' }).click();
  await preview.waitFor();
  await expectPage(preview);
  await shot('designed-cover-print');
  await closeWindow(preview);
  // The continuation sheets after it.
  const sheets = win('Print Preview');
  await sheets.waitFor();
  await closeWindow(sheets);
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  await ctl(jobs, '?Close').click();
  await jobs.waitFor({ state: 'detached' });
});
