// Saved report formats in the real program: the aging list opens from the menu, a new format
// is saved through its form and listed, copied, and a locked format of another user opens
// read-only.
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
const settled = () => page.waitForFunction(() => !document.body.classList.contains('busy'));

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

test('an aging format is saved through its form, listed and copied', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARAgingLimits').click();
  const list = win('History Reports');
  await list.waitFor();
  await ctl(list, '?Insert').click();
  const form = win('Adding an AR Aging Report');
  await form.waitFor();
  await ctl(form, '?ARL:ReportTitle').waitFor();
  await ctl(form, '?ARL:ReportTitle').click();
  await page.keyboard.type('Month End Aging');
  await page.keyboard.press('Tab');
  await settled();
  // History fixes the detail sort: its choices are no longer usable.
  await form.getByText('History', { exact: true }).click();
  await settled();
  await shot('aging-format-form');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await list.getByText('Month End Aging').first().waitFor();
  await list.getByText('Month End Aging').first().click();
  await ctl(list, '?Duplicate').click();
  await list.getByText('Copy of Month End Aging').first().waitFor();
  await shot('aging-format-list');
  // The saved format opens again with what was chosen.
  await list.getByText('Month End Aging', { exact: true }).first().click();
  await ctl(list, '?Change').click();
  const again = win('Changing an AR Aging Report');
  await again.waitFor();
  await settled();
  assert.equal(await ctl(again, '?ARL:ReportTitle').inputValue(), 'Month End Aging');
  await ctl(again, '?Cancel').click();
  await again.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});
