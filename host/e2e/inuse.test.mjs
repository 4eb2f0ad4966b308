// Two users at once in the real program, each in a browser of their own: the clerk (KL) works
// in an invoice batch; the administrator, asked to delete that batch, is told it is in use by
// KL and cancels; the clerk then saves the invoice, and nothing of the batch is lost. Once the
// clerk has signed out, the same delete asks no such question: nobody is signed on for ever.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { control as ctl, openBrowser, saveAnswering, screenshot, settled, signOutAndClose, url, windowIn } from './session.mjs';

const database = path.join(process.env.CRV_E2E_COMPANY, 'company.db');
const sql = (query) => {
  const r = spawnSync('sqlite3', [database, query], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
};
const signedOn = (user) => sql(`SELECT count(*) FROM "NETUSER" WHERE upper(trim("UserID")) = '${user}'`) === '1';
const batchInvoices = () => sql(`SELECT count(*) || ' ' || printf('%.2f', coalesce(sum("Amount"), 0)) FROM "ARINVB" WHERE trim("BatchNo") = '1'`);

const sessions = [];
after(async () => {
  for (const s of sessions) await signOutAndClose(s);
});

// A browser of the user's own, signed in, with a batch list open (the menu's entry, the
// window's caption, the batch list and the batch to highlight).
async function batchListAs(user, { entry = 'BrowseARBatch', caption = 'Accounts Receivable Invoices',
  batches = '?Browse:1', batch = 'Service Calls' } = {}) {
  const session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  sessions.push(session);
  const { page } = session;
  await page.goto(url);
  await page.getByLabel('User').fill(user);
  await page.getByLabel('Password').fill(process.env.CRV_E2E_PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
  const menu = windowIn(page, 'Corvane Accounts Receivable');
  await menu.waitFor();
  await ctl(menu, `?Open:${entry}`).click();
  const list = windowIn(page, caption);
  await ctl(list, batches).getByText(batch).first().click();
  await settled(page);
  return { session, page, list };
}

// The list closed and the user signed out, the browser closed.
async function leave(s) {
  await ctl(s.list, s.close ?? '?Close').click();
  await s.list.waitFor({ state: 'detached' });
  await signOutAndClose(s.session);
  sessions.splice(sessions.indexOf(s.session), 1);
}

// The batch delete as far as its first question, which is answered Cancel; the question's text.
async function deleteBatchAndCancel(page, list, button = '?BatchDelete', shot = '') {
  await ctl(list, button).click();
  const ask = page.getByRole('alertdialog');
  await ask.waitFor();
  const text = await ask.textContent();
  if (shot) await screenshot(page, shot);
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await ask.waitFor({ state: 'detached' });
  await settled(page);
  return text;
}

test('a batch another signed-on user works in is not deleted from under them', async () => {
  const before = batchInvoices();
  assert.notEqual(before.split(' ')[0], '0', 'the sample batch holds invoices');

  // The clerk opens an invoice of the batch for a change: the batch is hers while she works.
  const kl = await batchListAs('KL');
  assert.ok(signedOn('KL'), 'signing in signs the clerk on');
  const number = sql(`SELECT trim("InvoiceNo") FROM "ARINVB" WHERE trim("BatchNo") = '1' AND "Type" = 0 ORDER BY "InvoiceID" LIMIT 1`);
  await ctl(kl.list, '?Browse:2').getByText(number).first().click();
  await settled(kl.page);
  await ctl(kl.list, '?Change').click();
  const form = windowIn(kl.page, 'Changing a Trade Invoice in Batch (1) Service Calls');
  await ctl(form, '?ARIB:Description').waitFor();
  await settled(kl.page);
  assert.equal(sql(`SELECT trim("InUseBy") FROM "ARBATCH" WHERE "BatchID" = 1`), 'KL');

  // The administrator is asked, and cancels: nothing goes.
  const adm = await batchListAs('ADM');
  const asked = await deleteBatchAndCancel(adm.page, adm.list, '?BatchDelete', 'inuse-01-asked');
  assert.match(asked, /This invoice batch is flagged as being in use\s*by user KL\./);
  // Read as one text, the question keeps the words of its lines apart.
  assert.match(asked, /If you suspect that user KL\s+is not currently using the batch/);
  assert.match(asked, /you may select Proceed\./);
  assert.equal(batchInvoices(), before, 'the batch keeps its invoices');

  // The clerk saves her change after the refused delete.
  await ctl(form, '?ARIB:Description').click();
  await ctl(form, '?ARIB:Description').fill('Checked while held');
  await kl.page.keyboard.press('Tab');
  await settled(kl.page);
  await saveAnswering(kl.page, form);
  assert.equal(sql(`SELECT count(*) FROM "ARINVB" WHERE trim("BatchNo") = '1' AND trim("Description") = 'Checked while held'`), '1',
    'the holder saved her invoice');
  assert.equal(batchInvoices().split(' ')[0], before.split(' ')[0], 'no invoice lost');

  // Signed out, the clerk holds nothing any more: the delete goes straight to its own question.
  await leave(kl);
  for (let i = 0; i < 50 && signedOn('KL'); i += 1) await sleep(100);
  assert.ok(!signedOn('KL'), 'signing out signs the clerk off');
  const plain = await deleteBatchAndCancel(adm.page, adm.list);
  assert.match(plain, /Do you wish to delete just the invoices, or both the invoices/);
  assert.equal(batchInvoices().split(' ')[0], before.split(' ')[0]);
  await leave(adm);
});

test('a receipt batch another signed-on user enters receipts in is not deleted from under them', async () => {
  const receipts = { entry: 'BrowseARRecpt', caption: 'Receipts Entry', batches: '?LIST', batch: 'Lockbox Receipts' };
  const count = () => sql(`SELECT count(*) FROM "ARRCPTB" WHERE "BatchID" = 2`);
  const before = count();
  const kl = await batchListAs('KL', receipts);
  await ctl(kl.list, '?INSERT:2').click();
  const type = windowIn(kl.page, 'Receipt Type');
  await ctl(type, '?InvoiceReceipt').click();
  const form = windowIn(kl.page, 'Adding a Receipt in Batch (2) Lockbox Receipts');
  await form.waitFor();
  await settled(kl.page);
  assert.equal(sql(`SELECT trim("InUseBy") FROM "ARBATCHR" WHERE "BatchID" = 2`), 'KL');
  // The new receipt keeps its number with a row of its own while it is entered.
  const entering = count();

  const adm = await batchListAs('ADM', receipts);
  const asked = await deleteBatchAndCancel(adm.page, adm.list, '?DELETE', 'inuse-02-receipts-asked');
  assert.match(asked, /This receipt batch is flagged as being in use\s*by user KL\./);
  assert.match(asked, /If you suspect that user KL\s+is not currently using the batch/);
  assert.equal(sql(`SELECT count(*) FROM "ARBATCHR" WHERE "BatchID" = 2`), '1', 'the batch stays');
  assert.equal(count(), entering, 'and so do its receipts');

  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  assert.equal(count(), before, 'a cancelled receipt leaves nothing');
  for (const s of [kl, adm]) await leave({ ...s, close: '?CLOSE' });
});

test('a register another signed-on user has tagged is taken over only when the user says so', async () => {
  const register = { entry: 'BrowseCSBatch', caption: 'Cash Register Transactions', batch: 'Yard counter' };
  const holder = () => sql(`SELECT trim("InUseBy") FROM "CSBATCH" WHERE "BatchID" = 1`);
  const kl = await batchListAs('KL', register);
  await ctl(kl.list, '?Tag').click();
  await settled(kl.page);
  assert.equal(holder(), 'KL');

  const adm = await batchListAs('ADM', register);
  await ctl(adm.list, '?Tag').click();
  const ask = adm.page.getByRole('alertdialog');
  await ask.waitFor();
  const text = await ask.textContent();
  await screenshot(adm.page, 'inuse-03-register-asked');
  assert.match(text, /Register In Use/);
  assert.match(text, /This register is flagged as being in use by user\s+KL\./);
  assert.match(text, /If you suspect that user KL\s+is not currently using this register/);
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await ask.waitFor({ state: 'detached' });
  await settled(adm.page);
  assert.equal(holder(), 'KL', 'Cancel leaves the register hers');
  for (const s of [kl, adm]) await leave(s);
});

test('a user signed in twice stays signed on until the last of the two signs out', async () => {
  const first = await batchListAs('KL');
  const second = await batchListAs('KL');
  assert.ok(signedOn('KL'));
  for (const [s, left] of [[first, true], [second, false]]) {
    await leave(s);
    for (let i = 0; i < 50 && signedOn('KL') !== left; i += 1) await sleep(100);
    assert.equal(signedOn('KL'), left, left ? 'one session of hers still lives' : 'her last session has ended');
    if (left) await sleep(500);  // and stays so
    assert.equal(signedOn('KL'), left);
  }
});
