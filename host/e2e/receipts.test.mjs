// Cash receipts in the real program: the receipts hub lists the sample company's receipt
// batches and the receipts waiting in them, a new receipt's form opens and cancels without
// leaving anything behind, and the batch's applied receipts post, leaving the batch empty.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.CRV_E2E_PLAYWRIGHT, 'package.json'));
const { chromium } = require('playwright-core');

const url = process.env.CRV_E2E_URL;
const results = path.resolve(process.env.CRV_E2E_RESULTS || 'results');
mkdirSync(results, { recursive: true });
let browser;
let profile;
let page;

const win = (caption) => page.locator('section.win', { has: page.locator('.win-title h2', { hasText: caption }) });
const ctl = (w, id) => w.locator(`[data-id="${id}"]`).first();
const shot = (name) => page.screenshot({ path: path.join(results, `${name}.png`) });

before(async () => {
  profile = mkdtempSync(path.join(os.tmpdir(), 'crv-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CRV_E2E_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 900 },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  page = browser.pages()[0] ?? await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e));
  await page.goto(url);
  await page.getByLabel('User').fill(process.env.CRV_E2E_USER);
  await page.getByLabel('Password').fill(process.env.CRV_E2E_PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await win('Corvane Accounts Receivable').waitFor();
});

after(async () => {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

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

  // Posting the highlighted batch: its receipts leave it.
  await ctl(hub, '?POSTBUTTON').click();
  await hub.getByText('5200').first().waitFor({ state: 'detached' });
  await shot('receipts-03-posted');
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });
});
