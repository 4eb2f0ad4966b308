// The draw application of the sample's draw job in the real program, printed from its draw
// request form and from "Draw Standard Form" (a print on a thread of its own): the cover is
// page 1, and its PDF, named in the save dialog and not viewed, reaches the browser as soon as
// it is written, the page left idle meanwhile.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { closeBrowser, control, openBrowser, pdfText, results, screenshot, signIn, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const shot = (name) => screenshot(page, name);

before(async () => {
  session = await openBrowser();
  ({ page } = session);
  await signIn(page);
});

// Signed out, so its worker ends and leaves no session behind for the tests that follow.
after(async () => {
  await page.locator('#sign-out').click();
  await page.getByText('You have signed out.').waitFor();
  await closeBrowser(session);
});

// From the preview on: "Generate PDF File", the proposed name saved, "View PDF?" No, then the
// page is left alone until the file comes by itself. The PDF's text.
async function pdfFromPreview(name) {
  const preview = win('Print Preview');
  await preview.waitFor();
  await ctl(preview, '?Page').locator('img').waitFor();
  await shot(`${name}-preview`);
  await ctl(preview, '?PDF').click();
  const save = page.getByRole('dialog', { name: 'PDF File Name and Location' });
  await save.waitFor();
  assert.equal(await save.getByLabel('File name').inputValue(), 'Draw Application.pdf');
  await save.getByRole('button', { name: 'Save' }).click();
  const view = page.getByRole('alertdialog');
  await view.waitFor();
  assert.match(await view.textContent(), /view the PDF file/);
  const downloading = page.waitForEvent('download', { timeout: 30000 });
  await view.getByRole('button', { name: 'No' }).click();
  const download = await downloading;
  assert.equal(download.suggestedFilename(), 'Draw Application.pdf');
  const saved = path.join(results, `${name}.pdf`);
  await download.saveAs(saved);
  return pdfText(saved);
}

// The draw request form of the sample's draw job, opened from the draw job list.
async function openDrawForm() {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseAIA').click();
  const list = win('Contractor Draw Job Selection');
  await list.waitFor();
  await list.getByText('25-108').first().click();
  await ctl(list, '?Change').click();
  const form = win('Contractor Draw Request');
  await form.waitFor();
  return { list, form };
}

async function closeDrawForm(list, form) {
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
}

// The cover first, then the continuation sheet.
function coverFirst(text, title, sheet) {
  const cover = text.indexOf(title), grid = text.indexOf(sheet);
  assert.ok(cover >= 0 && grid > cover, text.slice(0, 2000));
  assert.ok(text.indexOf('Page 1 of') < text.indexOf('Page 2 of'), text.slice(0, 2000));
}

test('the draw application from the draw form comes to the browser as soon as its PDF is written', async () => {
  const { list, form } = await openDrawForm();
  await ctl(form, '?PrintApp').click();
  coverFirst(await pdfFromPreview('draw-form'), 'Application For Payment', 'Continuation Sheet');
  await closeDrawForm(list, form);
});

// On the draw request form each total ends where its column ends, as the page shows them, and
// shows its figure whole.
test('the draw form\'s totals stand under their columns', async () => {
  const { list, form } = await openDrawForm();
  const phases = ctl(form, '?List');
  await phases.locator('.lr').first().waitFor();
  await shot('draw-form-totals');
  const totals = [['?TotalContractAmount', 6], ['?TotalPriorBilled', 7], ['?TotalCurrentBilled', 8],
    ['?TotalStoredMaterial', 9], ['?TotalBilledToDate', 10], ['?TotalBalance', 12], ['?TotalRetainage', 13]];
  assert.equal((await ctl(form, '?TotalStoredMaterial').textContent()).trim(), '16,330.00');
  for (const [id, col] of totals) {
    const total = ctl(form, id);
    const head = await phases.locator(`.lh[data-col="${col}"]`).boundingBox();
    const box = await total.boundingBox();
    assert.ok(Math.abs(box.x + box.width - (head.x + head.width)) <= 2, `${id}: ${JSON.stringify({ box, head })}`);
    assert.ok(await total.evaluate((e) => e.scrollWidth <= e.clientWidth), `${id} is cut`);
  }
  await closeDrawForm(list, form);
});

test('"Draw Standard Form", a print on a thread of its own, hands its PDF on once written', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:PrintAIADrawFillIn').click();
  const pick = win('Print Draw Application');
  await pick.waitFor();
  const job = ctl(pick, '?JobID');
  await (await job.locator('input').count() ? job.locator('input').first() : job).click();
  await page.keyboard.type('25-108');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await ctl(pick, '?Print').click();
  await pick.waitFor({ state: 'detached' });
  coverFirst(await pdfFromPreview('draw-standard-form'), 'Page 1 of', 'CONTINUATION SHEET');
  await shot('draw-standard-form-done');
});
