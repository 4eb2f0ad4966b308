// The real program in headless Chromium: the administrator signs in to the sample company and
// gets the receivables menu; each procedure the menu offers opens its window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { signOutAndClose, openBrowser, pdfText, results, screenshot, url, windowIn } from './session.mjs';

const user = process.env.CRV_E2E_USER;
const password = process.env.CRV_E2E_PASSWORD;
let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = (w, id) => w.locator(`[data-id="${id}"]`);
const mail = process.env.CRV_E2E_MAIL;
const shot = (name) => screenshot(page, name);

before(async () => {
  session = await openBrowser({ viewport: { width: 1280, height: 800 } });
  ({ page } = session);
});

after(() => signOutAndClose(session));

test('a wrong password is refused', async () => {
  await page.goto(url);
  await page.getByLabel('User').fill(user);
  await page.getByLabel('Password').fill(`${password}x`);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.waitForFunction(() => document.getElementById('sign-in-error')?.textContent.trim().length > 0);
});

test('the administrator signs in and gets the receivables menu of the sample company', async () => {
  await page.goto(url);
  await page.getByLabel('User').fill(user);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  const menu = win('Corvane Accounts Receivable - Harbor Ridge Contracting, Inc.');
  await menu.waitFor();
  await shot('01-menu');
  const offered = await menu.locator('[data-id^="?Open:"]').count();
  if (offered === 0) {
    await menu.getByText('No procedure of the receivables module is available').waitFor();
  }
});

test('each procedure the menu offers opens a window, which closes again', async () => {
  const menu = win('Corvane Accounts Receivable');
  const ids = await menu.locator('[data-id^="?Open:"]').evaluateAll((els) => els.map((e) => e.dataset.id));
  for (const id of ids) {
    const count = await page.locator('section.win').count();
    await menu.locator(`[data-id="${id}"]`).click();
    // A report the menu runs without a job prepared answers with a message instead.
    await page.waitForFunction((n) => document.querySelectorAll('section.win').length > n
      || document.querySelector('[role="alertdialog"]'), count);
    const said = page.getByRole('alertdialog');
    if (await said.count()) {
      assert.match(await said.textContent(), /Nothing to Print/, id);
      await said.getByRole('button').first().click();
      await said.waitFor({ state: 'detached' });
      continue;
    }
    // The customer list shows the sample company's customers.
    if (id === '?Open:BrowseARCust') await page.locator('section.win').last().getByText('Abbott Street Builders').first().waitFor();
    // A window's caption is shown as it is: its "&" is no access key.
    if (id === '?Open:BrowseARAgingLimits') {
      assert.equal((await page.locator('section.win').last().locator('.win-title h2').textContent()).trim(),
        'AR Aging & History Reports');
    }
    await shot(`02-${id.slice(6)}`);
    // Close every window the procedure opened, newest first, by its close box.
    for (let open = await page.locator('section.win').count(); open > count; open -= 1) {
      await page.locator('section.win').last().locator('.win-close').click();
      await page.waitForFunction((n) => document.querySelectorAll('section.win').length < n, open);
    }
  }
  assert.equal(await page.locator('section.win').count(), 1);
});

// The previewer's page picture has loaded.
async function expectPage(preview) {
  const img = ctl(preview, '?Page').locator('img');
  await img.waitFor();
  await page.waitForFunction((el) => el.complete && el.naturalWidth > 100, await img.elementHandle());
}

// The text of a PDF file, as pdftotext reads it.
test("a customer's notes print from the form, preview, go out by e-mail and download as PDF", async () => {
  const menu = win('Corvane Accounts Receivable');
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer Entry');
  await list.waitFor();
  await list.getByText('Abbott Street Builders').first().click();
  await ctl(list, '?Change').click();
  const form = win('Changing a Customer');
  await form.waitFor();
  await form.getByRole('tab', { name: /Notes/ }).click();
  await ctl(form, '?PRINTNOTES').click();
  const limits = win('Print Notes');
  await limits.waitFor();
  await ctl(limits, '?OK').click();

  // The report runs in its progress window, then the previewer shows the page.
  const preview = win('Print Preview');
  await preview.waitFor();
  await expectPage(preview);
  await shot('04-notes-preview');
  await ctl(preview, '?Email').click();
  await preview.waitFor({ state: 'detached' });
  await limits.waitFor({ state: 'detached' });

  // The customer's mailbox: one message with the notes as PDF.
  const stored = path.join(mail, '001.json');
  for (let i = 0; i < 300 && !existsSync(stored); i += 1) await new Promise((r) => setTimeout(r, 100));
  const msg = JSON.parse(readFileSync(stored, 'utf8'));
  assert.deepEqual(msg.to, [['Dana Whitfield', 'dana.whitfield@abbottstreet.example.com']]);
  assert.equal(msg.headers.subject, 'Notes for Customer (1) Abbott Street Builders');
  const pdfPart = msg.parts.findIndex((p) => p.content_type === 'application/pdf');
  assert.ok(pdfPart >= 0, JSON.stringify(msg.parts));
  const attached = path.join(mail, `001.part-${pdfPart}.bin`);
  assert.match(pdfText(attached), /Credit approved by Karen/);

  // Again, this time "Generate PDF File": the save dialog downloads the PDF.
  await ctl(form, '?PRINTNOTES').click();
  await limits.waitFor();
  await ctl(limits, '?OK').click();
  await preview.waitFor();
  await ctl(preview, '?PDF').click();
  const save = page.getByRole('dialog', { name: 'PDF File Name and Location' });
  await save.waitFor();
  // The file goes to the browser once the PDF is written, after the view question.
  const downloading = page.waitForEvent('download', { timeout: 60000 });
  await save.getByRole('button', { name: 'Save' }).click();
  const view = page.getByRole('alertdialog');
  await view.waitFor();
  assert.match(await view.textContent(), /view the PDF file/);
  await view.getByRole('button', { name: 'No' }).click();
  const download = await downloading;
  assert.match(download.suggestedFilename(), /\.pdf$/);
  const saved = path.join(results, 'notes.pdf');
  await download.saveAs(saved);
  assert.match(pdfText(saved), /payment promised within two weeks/);
  await limits.waitFor({ state: 'detached' });

  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('Exit ends the session', async () => {
  const menu = win('Corvane Accounts Receivable');
  // The list of the PDFs downloaded before lies over the menu's foot until it is closed.
  const downloads = page.locator('#downloads-close');
  if (await downloads.isVisible()) await downloads.click();
  await menu.locator('[data-id="?Exit"]').click();
  await menu.waitFor({ state: 'detached' });
  await page.getByText('The session has closed.').waitFor();
  await shot('03-closed');
});
