// Cash receipts in the real program: the receipts hub lists the sample company's receipt
// batches and the receipts waiting in them, a new receipt's form opens and cancels without
// leaving anything behind, and the batch's applied receipts post, leaving the batch empty.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { checkBooks, signOutAndClose, control, openBrowser, screenshot, signIn, windowIn } from './session.mjs';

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

after(() => signOutAndClose(session));

test('the receipts hub shows the batches, opens a new receipt and posts the applied receipts', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARRecpt').click();
  const hub = win('Receipts Entry');
  await hub.waitFor();
  await hub.getByText('Daily Deposits').first().waitFor();
  await hub.getByText('Lockbox Receipts').first().waitFor();
  // The first batch is highlighted: its two cheques are listed.
  await hub.getByText('5200').first().waitFor();
  await hub.getByText('5201').first().waitFor();
  await shot('receipts-01-hub');

  // A new invoice receipt: the type choice, then the form; Cancel leaves nothing behind.
  await ctl(hub, '?INSERT:2').click();
  const type = win('Receipt Type');
  await type.waitFor();
  await ctl(type, '?InvoiceReceipt').click();
  const form = win('Adding a Receipt in Batch (1) Daily Deposits');
  await form.waitFor();
  await shot('receipts-02-form');
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  assert.equal(await hub.getByText('5200').count() > 0, true);

  // Posting the highlighted batch: its receipts leave it, and the clerk is told what went.
  await ctl(hub, '?POSTBUTTON').click();
  const done = page.getByRole('alertdialog');
  await done.waitFor();
  assert.match(await done.textContent(), /2 receipts totalling [\d,.]+ were posted from batch 1\./);
  await done.getByRole('button', { name: 'OK' }).click();
  await hub.getByText('5200').first().waitFor({ state: 'detached' });
  await shot('receipts-03-posted');
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });
  checkBooks();
});
