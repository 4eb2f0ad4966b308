// The real program in headless Chromium: the administrator signs in to the sample company and
// gets the receivables menu; each procedure the menu offers opens its window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.CRV_E2E_PLAYWRIGHT, 'package.json'));
const { chromium } = require('playwright-core');

const url = process.env.CRV_E2E_URL;
const user = process.env.CRV_E2E_USER;
const password = process.env.CRV_E2E_PASSWORD;
const results = path.resolve(process.env.CRV_E2E_RESULTS || 'results');
mkdirSync(results, { recursive: true });
let browser;
let profile;
let page;

const win = (caption) => page.locator('section.win', { has: page.locator('.win-title h2', { hasText: caption }) });
const shot = (name) => page.screenshot({ path: path.join(results, `${name}.png`) });

before(async () => {
  profile = mkdtempSync(path.join(os.tmpdir(), 'crv-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CRV_E2E_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  page = browser.pages()[0] ?? await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e));
});

after(async () => {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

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
    await page.waitForFunction((n) => document.querySelectorAll('section.win').length > n, count);
    // The customer list shows the sample company's customers.
    if (id === '?Open:BrowseARCust') await page.locator('section.win').last().getByText('Abbott Street Builders').first().waitFor();
    await shot(`02-${id.slice(6)}`);
    // Close every window the procedure opened, newest first, by its close box.
    for (let open = await page.locator('section.win').count(); open > count; open -= 1) {
      await page.locator('section.win').last().locator('.win-close').click();
      await page.waitForFunction((n) => document.querySelectorAll('section.win').length < n, open);
    }
  }
  assert.equal(await page.locator('section.win').count(), 1);
});

test('Exit ends the session', async () => {
  const menu = win('Corvane Accounts Receivable');
  await menu.locator('[data-id="?Exit"]').click();
  await menu.waitFor({ state: 'detached' });
  await page.getByText('The session has closed.').waitFor();
  await shot('03-closed');
});
